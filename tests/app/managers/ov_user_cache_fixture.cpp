/*
 * Builds the sample users, holds back stored loads until a gate opens, and reads stored copies
 * directly from the test engine's preferences.
 */
#include "ov_user_cache_fixture.h"

namespace orvat::test {

OVUser cachedUser(const QString &id, qint64 version, const QString &nickname)
{
    return OVUser({
        .id = id,
        .status = "normal",
        .nickname = nickname,
        .avatarUrl = "https://cdn.example/" + id + ".png",
        .profileVersion = version,
    });
}

void Gate::release()
{
    m_released = true;
    // Emptied before resuming, so a resumed coroutine cannot disturb the loop; m_released is
    // already set, so a new await passes straight through.
    const auto waiters = std::exchange(m_waiters, {});
    for (const std::coroutine_handle<> h : waiters)
        h.resume();
}

QCoro::Task<std::optional<OVUser>> GatedLoadPersistence::load(QString userId)
{
    // After the gate opens only this local copy is used, not the object itself.
    std::shared_ptr<OVUserPersistence> inner = m_inner;
    co_await loads;
    co_return co_await inner->load(std::move(userId));
}

OVUserCacheTest::OVUserCacheTest()
{
    runTask(preferences.open());
}

std::optional<QString> OVUserCacheTest::storedText(const QString &userId)
{
    const std::optional<QVariant> value = engine.preferences().value(keyOf(userId));
    if (!value)
        return std::nullopt;
    return value->toString();
}

std::optional<OVUser> OVUserCacheTest::storedUser(const QString &userId)
{
    const std::optional<QString> text = storedText(userId);
    if (!text)
        return std::nullopt;
    return OVUser::fromJson(parseJson(text->toUtf8()));
}

} // namespace orvat::test

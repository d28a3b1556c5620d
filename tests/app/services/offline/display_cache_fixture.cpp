/*
 * Supplies display cache tests with scripted fetch results and wraps the cache calls they repeat.
 * A ScriptedSource hands the cache a fetch action that shares its state, so outcomes queued after
 * fetch() was called still reach later fetches. run() builds a configured cache over the fixture's
 * engine, startLoad() begins a load and lets pending work settle, and loadNow() adds the demand
 * that the load has ended by then.
 */
#include "display_cache_fixture.h"

#include <gtest/gtest.h>

namespace orvat::test {

ScriptedSource::ScriptedSource(VirtualClock &clock)
{
    m_state->clock = &clock;
}

void ScriptedSource::then(Json data, std::chrono::milliseconds delay)
{
    m_state->script.push_back({std::move(data), nullptr, delay});
}

void ScriptedSource::thenFail(ApiException error, std::chrono::milliseconds delay)
{
    m_state->script.push_back({Json(), std::make_exception_ptr(std::move(error)), delay});
}

void ScriptedSource::standing(Json data, std::chrono::milliseconds delay)
{
    m_state->standing = {std::move(data), nullptr, delay};
}

DisplayCacheLoader::Fetch ScriptedSource::fetch() const
{
    // The closure holds the shared state rather than this object, so a fetch may outlive its
    // ScriptedSource. The clock inside is a plain pointer and must outlive both.
    auto state = m_state;
    return [state] { return answer(state); };
}

QCoro::Task<Json> ScriptedSource::answer(std::shared_ptr<State> state)
{
    ++state->calls;
    // The outcome is taken before the delay, so overlapping calls use up the script in call order
    // and calls() counts those still waiting.
    Outcome outcome = state->standing;
    if (!state->script.empty()) {
        outcome = state->script.front();
        state->script.pop_front();
    }
    if (outcome.delay.count() > 0)
        co_await state->clock->sleep(outcome.delay);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.data;
}

ApiException timeoutFailure()
{
    return ApiException(ApiExceptionType::timeout, QStringLiteral("网络请求超时，请稍后重试"));
}

ApiException businessFailure()
{
    return ApiException(ApiExceptionType::business, QStringLiteral("内容已删除"),
                        {40400, std::nullopt, 200, std::nullopt, nullptr});
}

std::shared_ptr<PrimaryPageCache> DisplayCacheTest::run(const QString &account, qint64 epoch,
                                                        DisplayCacheMode mode)
{
    // A new Preferences over the same messenger sees what earlier runs stored, which is what makes
    // a second run() act as a restart.
    Preferences preferences(engine.messenger());
    runTask(preferences.open());
    auto cache = PrimaryPageCache::create(mode, {preferences, SecureStore(engine.messenger()),
                                                 sharedClock(), engine.logger(), environment()});
    cache->configure(account, epoch);
    return cache;
}

TaskProbe<Json> DisplayCacheTest::startLoad(const std::shared_ptr<PrimaryPageCache> &cache,
                                            const QString &key, const ScriptedSource &source,
                                            const QString &section, const QString &view,
                                            FailureNotice notice, DisplayCacheLoader::Check check)
{
    TaskProbe<Json> probe(cache->load(key, section, source.fetch(), std::move(check), view, notice,
                                      StoredCopies::Serve));
    settle();
    return probe;
}

Json DisplayCacheTest::loadNow(const std::shared_ptr<PrimaryPageCache> &cache, const QString &key,
                               const ScriptedSource &source, const QString &section,
                               const QString &view)
{
    auto probe = startLoad(cache, key, source, section, view);
    if (!probe.done()) {
        // An ASSERT can only leave a void function, so this records the failure and returns a null
        // Json instead of reading a probe that has no value.
        ADD_FAILURE() << "the load waits";
        return Json();
    }
    return probe.value();
}

QStringList DisplayCacheTest::storedKeys(const QString &account)
{
    const QString prefix = DisplayCacheNames::entryPrefix(accountScope(account));
    QStringList keys;
    for (const QString &key : engine.preferences().keys()) {
        if (key.startsWith(prefix))
            keys.append(key);
    }
    return keys;
}

} // namespace orvat::test

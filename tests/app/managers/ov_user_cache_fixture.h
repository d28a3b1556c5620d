#pragma once

#include "app/managers/shared_preferences_ov_user_persistence.h"
#include "app/models/user/ov_user.h"
#include "tests/app/models/user/ov_user_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <coroutine>
#include <memory>
#include <vector>

namespace orvat::test {

// A small user; `version` and `nickname` tell copies apart.
OVUser cachedUser(const QString &id, qint64 version = 1, const QString &nickname = "昵称");

// Holds coroutines that await it until released.
class Gate
{
public:
    void release();
    bool isReleased() const { return m_released; }

    auto operator co_await()
    {
        struct Awaiter
        {
            Gate *gate;
            bool await_ready() const noexcept { return gate->m_released; }
            void await_suspend(std::coroutine_handle<> h) { gate->m_waiters.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool m_released = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// The real persistence, with loads held until the test releases them, so a
// test can change the manager while a stored copy is on its way.
class GatedLoadPersistence final : public OVUserPersistence
{
public:
    explicit GatedLoadPersistence(std::shared_ptr<OVUserPersistence> inner)
        : m_inner(std::move(inner))
    {}

    QCoro::Task<> save(OVUser user) override { return m_inner->save(std::move(user)); }
    QCoro::Task<std::optional<OVUser>> load(QString userId) override;
    QCoro::Task<> remove(QString userId) override { return m_inner->remove(std::move(userId)); }

    Gate loads;

private:
    std::shared_ptr<OVUserPersistence> m_inner;
};

// In-memory preferences (opened), a virtual clock and the platform log.
class OVUserCacheTest : public VirtualClockTest
{
protected:
    OVUserCacheTest();

    std::shared_ptr<Clock> sharedClock() { return {std::shared_ptr<Clock>(), &clock}; }
    std::shared_ptr<SharedPreferencesOVUserPersistence> makePersistence()
    {
        return std::make_shared<SharedPreferencesOVUserPersistence>(preferences, sharedClock(),
                                                                    engine.logger());
    }
    static QString keyOf(const QString &userId)
    {
        return SharedPreferencesOVUserPersistence::storageKey(userId);
    }
    // The stored text under the user's key; nothing when absent.
    std::optional<QString> storedText(const QString &userId);
    // The user's stored copy without its save time, or nothing.
    std::optional<OVUser> storedUser(const QString &userId);

    TestEngine engine;
    Preferences preferences{engine.messenger()};
};

} // namespace orvat::test

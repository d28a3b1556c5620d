#pragma once

#include "app/core/errors/api_exception.h"
#include "app/services/offline/display_cache_names.h"
#include "app/services/offline/primary_page_cache.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <deque>
#include <memory>

namespace orvat::test {

// A fetch action that answers from a script: each call takes the next
// scripted outcome, then the standing one, after a delay on the virtual clock.
class ScriptedSource
{
public:
    explicit ScriptedSource(VirtualClock &clock);

    void then(Json data, std::chrono::milliseconds delay = {});
    void thenFail(ApiException error, std::chrono::milliseconds delay = {});
    void standing(Json data, std::chrono::milliseconds delay = {});

    int calls() const { return m_state->calls; }
    DisplayCacheLoader::Fetch fetch() const;

private:
    struct Outcome
    {
        Json data;
        std::exception_ptr error;
        std::chrono::milliseconds delay{0};
    };
    struct State
    {
        VirtualClock *clock = nullptr;
        int calls = 0;
        std::deque<Outcome> script;
        Outcome standing;
    };
    static QCoro::Task<Json> answer(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Accepts anything, as a lenient page decoder does.
inline const DisplayCacheLoader::Check acceptAny = [](const Json &) {};

ApiException timeoutFailure();
ApiException businessFailure();

// One account's display cache on in-memory plug-ins. Each run() is the cache
// of a new process: fresh memory, the same stored entries.
class DisplayCacheTest : public VirtualClockTest
{
protected:
    static QString environment() { return QStringLiteral("prod:https://api.example.test/api/v1"); }
    static QString accountScope(const QString &account = QStringLiteral("42"))
    {
        return DisplayCacheNames::accountScope(environment(), account);
    }

    std::shared_ptr<PrimaryPageCache> run(const QString &account = QStringLiteral("42"),
                                          qint64 epoch = 1,
                                          DisplayCacheMode mode = DisplayCacheMode::Enabled);
    std::shared_ptr<Clock> sharedClock() { return {std::shared_ptr<Clock>(), &clock}; }

    // Starts a load of `key` in `section` and lets storage work run.
    TaskProbe<Json> startLoad(const std::shared_ptr<PrimaryPageCache> &cache, const QString &key,
                              const ScriptedSource &source, const QString &section = home,
                              const QString &view = {},
                              FailureNotice notice = FailureNotice::Notify,
                              DisplayCacheLoader::Check check = acceptAny);
    // A load that must end without time passing.
    Json loadNow(const std::shared_ptr<PrimaryPageCache> &cache, const QString &key,
                 const ScriptedSource &source, const QString &section = home,
                 const QString &view = {});

    // Stored entry keys of the account's scope, oldest first.
    QStringList storedKeys(const QString &account = QStringLiteral("42"));
    bool hasScopeKey(const QString &account = QStringLiteral("42"))
    {
        return engine.secureStore()
            .value(DisplayCacheNames::scopeKeyName(accountScope(account)))
            .has_value();
    }

    static inline const QString home = QStringLiteral("home");

    TestEngine engine;
};

} // namespace orvat::test

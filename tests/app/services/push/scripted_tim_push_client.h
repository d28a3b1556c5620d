#pragma once

#include "app/services/push/tim_push_client.h"
#include "framework/async/virtual_clock.h"

#include <QStringList>
#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>

namespace orvat::test {

// A push client as a script, on a virtual clock. Each call is written to
// `journal` as it starts ("ready", "unregister") and as it ends ("ready
// done", "unregister done", or "... failed"); each takes the time set and
// ends as the next scripted ending says (succeed when none is left).
class ScriptedTimPushClient final : public TimPushClient
{
public:
    enum class Ending { succeed, fail, defer };

    ScriptedTimPushClient(std::shared_ptr<VirtualClock> clock, QStringList *journal)
        : m_clock(std::move(clock))
        , m_journal(journal)
    {}

    std::chrono::milliseconds readyTakes{0};
    std::deque<Ending> readyEndings;
    std::chrono::milliseconds unregisterTakes{0};
    std::deque<Ending> unregisterEndings;
    StreamController<nlohmann::json> taps;
    int disposals = 0;

    int count(const QString &entry) const { return m_journal->count(entry); }

    QCoro::Task<> ready() override
    {
        return run(this, QStringLiteral("ready"), readyTakes, next(readyEndings));
    }
    Stream<nlohmann::json> notificationTaps() const override { return taps.stream(); }
    QCoro::Task<> unregisterPush() override
    {
        return run(this, QStringLiteral("unregister"), unregisterTakes, next(unregisterEndings));
    }
    void dispose() override { ++disposals; }

private:
    static Ending next(std::deque<Ending> &endings)
    {
        if (endings.empty())
            return Ending::succeed;
        const Ending ending = endings.front();
        endings.pop_front();
        return ending;
    }
    static QCoro::Task<> run(ScriptedTimPushClient *self, QString name,
                             std::chrono::milliseconds takes, Ending ending)
    {
        QStringList *journal = self->m_journal;
        journal->append(name);
        if (takes.count() > 0)
            co_await self->m_clock->sleep(takes);
        if (ending == Ending::succeed) {
            journal->append(name + QStringLiteral(" done"));
            co_return;
        }
        journal->append(name + QStringLiteral(" failed"));
        if (ending == Ending::defer)
            throw TimPushCleanupDeferred(6013);
        throw std::runtime_error("push client failed");
    }

    std::shared_ptr<VirtualClock> m_clock;
    QStringList *m_journal;
};

} // namespace orvat::test

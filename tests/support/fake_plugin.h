#pragma once

#include "engine/binary_messenger.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <utility>

namespace orvat::test {

// The common part of the in-memory plug-ins: one method channel, a record of
// the calls, and the failures and delays a test can inject. A subclass answers
// each call in handle(); everything else is here.
class FakePlugin
{
public:
    struct Call
    {
        QString method;
        QVariant arguments;
        // The argument map's entry `name` (arguments are maps on every channel).
        QVariant argument(const QString &name) const { return arguments.toMap().value(name); }
    };

    explicit FakePlugin(QString channel);
    virtual ~FakePlugin();
    FakePlugin(const FakePlugin &) = delete;
    FakePlugin &operator=(const FakePlugin &) = delete;

    const QString &channel() const { return m_channel; }
    virtual void install(BinaryMessenger *messenger);

    // Every call that reached the plug-in, oldest first, failed ones included.
    const QList<Call> &calls() const { return m_calls; }
    QStringList methodsCalled() const;
    QList<Call> callsOf(const QString &method) const;
    void clearCalls() { m_calls.clear(); }

    // Every call answers the error "unavailable" (the desktop service is
    // missing) until makeAvailable().
    void makeUnavailable() { m_unavailable = true; }
    void makeAvailable() { m_unavailable = false; }

    // The next call of `method` ("" = of any method) answers `error` and changes
    // nothing. Several injections are used up in the order they were made.
    void failNext(const QString &method, PlatformError error = injectedFailure());
    static PlatformError injectedFailure();

    // While held, a call takes effect at once but its answer waits for a release.
    void holdReplies() { m_holding = true; }
    int heldReplyCount() const { return static_cast<int>(m_held.size()); }
    // Answers the oldest held call; holding goes on.
    void releaseNextReply();
    // Answers every held call, oldest first, and stops holding.
    void releaseReplies();

protected:
    virtual MethodResult handle(const MethodCall &call) = 0;
    BinaryMessenger *messenger() const { return m_messenger; }

private:
    void receive(const MethodCall &call, const MethodReply &reply);

    QString m_channel;
    QPointer<BinaryMessenger> m_messenger;
    QList<Call> m_calls;
    bool m_unavailable = false;
    QList<std::pair<QString, PlatformError>> m_failures;
    bool m_holding = false;
    std::deque<std::pair<MethodReply, MethodResult>> m_held;
};

} // namespace orvat::test

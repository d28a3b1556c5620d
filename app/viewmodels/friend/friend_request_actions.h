#pragma once

#include "app/api/friend/friend_repository.h"
#include "app/session/session_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <memory>

namespace orvat {

class ActionGuard;
class ProviderContainer;

enum class FriendRequestAction { accept, reject, withdraw };

// What a failed action says: a request that is gone on the service (403, 404
// or 409 with a service code) reloads both lists and says so; other service
// errors say their own message.
QString friendRequestFailureText(FriendRequestAction action, std::exception_ptr error,
                                 bool *stale = nullptr);

// The actions of the new-friends page: accepting, rejecting and withdrawing,
// each behind a 500 ms guard per request ("_decide:<id>" shared by accept and
// reject, "_cancel:<id>" for withdrawing), with a fresh idempotency key per
// action. Requests in flight are cancelled when the actions are destroyed.
class FriendRequestActions : public QObject
{
    Q_OBJECT
public:
    explicit FriendRequestActions(ProviderContainer &container, QObject *parent = nullptr);
    ~FriendRequestActions() override;

    // Ends when the action has finished, at once when it is ignored (not
    // pending, already running, or within the guard's interval).
    QCoro::Task<> run(FriendRequestSummary request, FriendRequestAction action);
    bool isBusy(qint64 requestId) const { return m_busy.contains(requestId); }

signals:
    void busyChanged(qint64 requestId);
    // A text for a toast.
    void notice(const QString &text);

private:
    static QCoro::Task<> perform(QPointer<FriendRequestActions> self, FriendRequestSummary request,
                                 FriendRequestAction action);
    ActionGuard &guardFor(const QString &key);
    bool stillServes(const SessionIdentity &identity) const;
    void setBusy(qint64 requestId, bool busy);

    ProviderContainer &m_container;
    CancellationToken m_token;
    QHash<QString, std::shared_ptr<ActionGuard>> m_guards;
    QSet<qint64> m_busy;
};

} // namespace orvat

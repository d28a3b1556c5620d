/*
 * Carries out accept, reject or withdraw on a friend request and turns the outcome into provider
 * reloads and a text to show. run() picks a guard by key and hands it perform(), the coroutine
 * that marks the request busy, calls the repository and then goes on only if the object still
 * exists and still serves the same session. A success invalidates the providers that the action
 * affects, a stale failure those of both directions. friendRequestFailureText() decides which
 * failures count as stale.
 */
#include "friend_request_actions.h"

#include "app/api/friend/friend_providers.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/im/conversations/im_conversations_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/utils/action_guard.h"
#include "friend_request_providers.h"

#include <QUuid>
#include <functional>

namespace orvat {

namespace {

QString fallbackText(FriendRequestAction action)
{
    // There is no default label, so a compiler can warn when an enumerator is added; withdraw
    // leaves the switch and shares the final return.
    switch (action) {
    case FriendRequestAction::accept:
        return QStringLiteral("同意失败，请稍后重试");
    case FriendRequestAction::reject:
        return QStringLiteral("拒绝失败，请稍后重试");
    case FriendRequestAction::withdraw:
        break;
    }
    return QStringLiteral("撤回失败，请稍后重试");
}

bool isServiceError(const ApiException &e)
{
    // A missing code counts as 0, so both "no code" and "code 0" mean the service did not explain
    // the failure, and the caller falls back to its own text.
    return e.code().value_or(0) != 0 &&
           (e.type() == ApiExceptionType::business || e.type() == ApiExceptionType::unauthorized);
}

QString freshKey()
{
    // A random UUID in its 36-character form, hyphens kept, so two attempts at the same action
    // never share a key.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QCoro::Task<> refreshCountersOf(ProviderContainer *container)
{
    co_await container->read(messageCenterSummaryProvider.notifier()).refreshSilently();
}

} // namespace

// The error must not be null, because it is rethrown here to find its type. For example, a 409 of
// type business with code 5 sets stale, while a 409 without a code gives only the fallback text.
QString friendRequestFailureText(FriendRequestAction action, std::exception_ptr error, bool *stale)
{
    // Written before any return, so the caller's flag is defined on each path.
    if (stale)
        *stale = false;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        if (!isServiceError(e))
            return fallbackText(action);
        const int status = e.statusCode().value_or(0);
        if (status == 403 || status == 404 || status == 409) {
            if (stale)
                *stale = true;
            return QStringLiteral("申请已取消或已失效");
        }
        // Trimming serves only the emptiness test: a message of blanks gives the fallback, any
        // other is returned with its spacing as received.
        return e.message().trimmed().isEmpty() ? fallbackText(action) : e.message();
    } catch (...) {
        return fallbackText(action);
    }
}

FriendRequestActions::FriendRequestActions(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{}

FriendRequestActions::~FriendRequestActions()
{
    m_token.cancel(); // page disposed
}

QCoro::Task<> FriendRequestActions::run(FriendRequestSummary request, FriendRequestAction action)
{
    // Accept and reject share a key so that they also hold each other back: for request 42 both
    // use "_decide:42", while withdrawing uses "_cancel:42".
    const QString key = (action == FriendRequestAction::withdraw ? QStringLiteral("_cancel:")
                                                                 : QStringLiteral("_decide:")) +
                        QString::number(request.id);
    ActionGuard &guard = guardFor(key);
    QPointer<FriendRequestActions> self(this);
    // perform() is static and gets a QPointer, so the bound call does not depend on this object
    // still being there when it runs.
    return guard.run(std::bind(perform, self, request, action));
}

// Creates the guard on first use and keeps it as long as this object lives, because a guard made
// anew for each call could not know of the previous one. The returned reference is to the shared
// object, not to the hash's slot, so a later rehash does not move it.
ActionGuard &FriendRequestActions::guardFor(const QString &key)
{
    auto it = m_guards.find(key);
    if (it == m_guards.end())
        it = m_guards.insert(key, std::make_shared<ActionGuard>(*m_container.read(clockProvider)));
    return **it;
}

// Checked after each wait before the object is used again: a result that arrives after disposal,
// under another session identity or while the termination barrier is up must not change the page.
bool FriendRequestActions::stillServes(const SessionIdentity &identity) const
{
    return !m_token.isCancelled() && m_container.read(sessionIdentityProvider) == identity &&
           !m_container.read(sessionTerminationBarrierProvider);
}

void FriendRequestActions::setBusy(qint64 requestId, bool busy)
{
    // Both sides being equal means the set already says so, and busyChanged is emitted only for a
    // real change.
    if (busy == m_busy.contains(requestId))
        return;
    if (busy)
        m_busy.insert(requestId);
    else
        m_busy.remove(requestId);
    emit busyChanged(requestId);
}

// The parameters are taken by value so that they live in the coroutine frame across the waits. The
// container is only pointed to and has to outlive the task.
QCoro::Task<> FriendRequestActions::perform(QPointer<FriendRequestActions> self,
                                            FriendRequestSummary request,
                                            FriendRequestAction action)
{
    if (!self || !request.isPending() || self->isBusy(request.id))
        co_return;
    ProviderContainer *container = &self->m_container;
    // The identity is remembered before the request goes out, so that stillServes() can tell
    // whether the answer belongs to the session that asked.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const std::shared_ptr<FriendRepository> repository = container->read(friendRepositoryProvider);
    const CancellationToken token = self->m_token;
    // Set before the first wait, so a second call for the same request stops at isBusy() above,
    // even if it came through the other guard key.
    self->setBusy(request.id, true);
    // The failure is kept and handled after the try block because co_await is not allowed inside a
    // catch handler, and the stale path below has to wait.
    std::exception_ptr failure;
    try {
        if (action == FriendRequestAction::withdraw) {
            co_await repository->cancelFriendRequest(request.id, freshKey());
        } else {
            co_await repository->decideFriendRequest(request.id,
                                                     action == FriendRequestAction::accept
                                                         ? FriendRequestDecision::accept
                                                         : FriendRequestDecision::reject,
                                                     freshKey(), token);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->stillServes(identity))
        co_return;
    self->setBusy(request.id, false);

    if (failure) {
        bool stale = false;
        const QString text = friendRequestFailureText(action, failure, &stale);
        // Stale means the lists shown here are out of date, so both directions and the count are
        // reloaded; other failures leave them alone.
        if (stale) {
            container->invalidate(incomingFriendRequestsProvider);
            container->invalidate(outgoingFriendRequestsProvider);
            container->invalidate(incomingFriendRequestCountProvider);
        }
        emit self->notice(text);
        if (stale)
            co_await refreshCountersOf(container);
        co_return;
    }
    // Withdrawing changes only the sent list, so it ends here without touching the received list,
    // its count or the message centre.
    if (action == FriendRequestAction::withdraw) {
        container->invalidate(outgoingFriendRequestsProvider);
        co_return;
    }
    container->invalidate(incomingFriendRequestsProvider);
    container->invalidate(incomingFriendRequestCountProvider);
    co_await refreshCountersOf(container);
    // The counter refresh was another wait, so self and the session are checked again. Only
    // accepting goes on to the relationship synchronisation.
    if (action == FriendRequestAction::accept && self && self->stillServes(identity)) {
        const FriendRelationshipSynchronize synchronize =
            container->read(friendRelationshipSynchronizeProvider);
        // The provider may hold an empty function, and calling that would throw.
        if (synchronize)
            co_await synchronize(LocalTermination::Keep);
    }
}

} // namespace orvat

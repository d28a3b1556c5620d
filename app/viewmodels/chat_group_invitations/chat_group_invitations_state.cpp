/*
 * Carries out the viewer's answers to group invitations, withdraws sent ones and follows an accept
 * until the chat can be entered. The public methods only start static coroutines, which hold the
 * state through a QPointer because it may be destroyed while a request runs. After their await
 * they test that pointer, then compare the session identity with the one read before the request.
 * Accepting starts the membership wait on its own; its progress lives in one slot, so one wait
 * runs at a time for the whole state.
 */
#include "chat_group_invitations_state.h"

#include "app/api/client/request_ids.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/utils/action_guard.h"
#include "chat_group_invitation_page_provider.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <functional>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("chat_group.invitations");

// The word goes to the service and also into the idempotency key, so changing it changes the key
// of a retry.
QString decisionText(ChatGroupInvitationDecision decision)
{
    return decision == ChatGroupInvitationDecision::accept ? QStringLiteral("accept")
                                                           : QStringLiteral("reject");
}

// An ApiException speaks for itself (unless it says nothing); anything else
// gets `fallback`.
QString failureText(std::exception_ptr failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message().trimmed().isEmpty() ? fallback : e.message();
    } catch (...) {
        return fallback;
    }
}

// Takes the container, not the state, so the refresh needs nothing from a state destroyed in the
// meantime. The container itself must outlive it.
QCoro::Task<> refreshCounters(ProviderContainer *container)
{
    co_await container->read(messageCenterSummaryProvider.notifier()).refreshSilently();
}

} // namespace

QString chatGroupInvitationStatusLabel(const QString &status)
{
    // The table is built once, on the first call; a status it lacks gets the text for an unknown
    // one.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("pending"), QStringLiteral("待接受")},
        {QStringLiteral("accepted"), QStringLiteral("已接受")},
        // What the service says of an invitation whose invitee has joined.
        {QStringLiteral("active"), QStringLiteral("已接受")},
        {QStringLiteral("rejected"), QStringLiteral("已拒绝")},
        {QStringLiteral("canceled"), QStringLiteral("已撤回")},
        {QStringLiteral("expired"), QStringLiteral("已过期")},
        {QStringLiteral("superseded"), QStringLiteral("历史记录（已迁移）")},
    };
    return labels.value(status, QStringLiteral("状态未知"));
}

QString chatGroupInvitationBadgeText(qsizetype count)
{
    if (count <= 0)
        return {};
    // 99 still reads "99", while 100 is the first count to read "99+".
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

QString chatGroupInvitationJoinProgressText(const ChatGroupInvitationJoinProgress &progress)
{
    // The order of the tests decides the text: a running wait hides any error, and an error hides
    // any result.
    if (progress.waiting)
        return QStringLiteral("邀请已接受，正在等待成员身份同步…");
    if (progress.error)
        return *progress.error;
    if (progress.result) {
        switch (progress.result->state) {
        case ChatGroupReadinessState::ready:
            return QStringLiteral("成员身份已同步，可以进入群聊");
        case ChatGroupReadinessState::failed:
            return QStringLiteral("成员身份同步失败，尚不能进入群聊");
        case ChatGroupReadinessState::timedOut:
            return QStringLiteral("同步已超过 1 分钟，尚未确认完成");
        // A result that is still syncing shares the text below with progress that has neither an
        // error nor a result.
        case ChatGroupReadinessState::syncing:
            break;
        }
    }
    return QStringLiteral("成员身份仍在同步中");
}

QString chatGroupInvitationActionKey(qint64 invitationId, const QString &action)
{
    // For invitation 42 and "accept" the text is "chat-group-invitation:42:accept". It holds
    // nothing that varies between tries, and the action in it keeps an accept and a reject of one
    // invitation apart.
    return RequestIds::stable(QStringLiteral("chat-group-invitation:") +
                              QString::number(invitationId) + QLatin1Char(':') + action);
}

ChatGroupInvitationsState::ChatGroupInvitationsState(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{}

// A wait may still be running; cancelling its token lets it end early rather than go on for a
// state that is gone.
ChatGroupInvitationsState::~ChatGroupInvitationsState()
{
    if (m_readinessToken)
        m_readinessToken->cancel();
}

QCoro::Task<> ChatGroupInvitationsState::decide(ChatGroupInvitationSummary invitation,
                                                ChatGroupInvitationDecision decision)
{
    // The bound call keeps its own copies of the arguments and a QPointer, so it doesn't depend on
    // this function's locals when the guard runs it.
    QPointer<ChatGroupInvitationsState> self(this);
    return guardFor(invitation.id).run(std::bind(decideOnce, self, invitation, decision));
}

QCoro::Task<> ChatGroupInvitationsState::withdraw(ChatGroupInvitationSummary invitation)
{
    // This function is no coroutine itself, so an ignored call needs a task to return: the empty
    // lambda makes one that does nothing. It captures nothing, so it may vanish before the task
    // ends.
    if (!invitation.canCancelLegacy())
        return []() -> QCoro::Task<> { co_return; }();
    QPointer<ChatGroupInvitationsState> self(this);
    return guardFor(invitation.id).run(std::bind(withdrawOnce, self, invitation));
}

QCoro::Task<> ChatGroupInvitationsState::waitForMembership(ChatGroupInvitationSummary invitation)
{
    // No guard is used here; the waiting flag tested at the start of runWait() turns away a second
    // call.
    return runWait(QPointer<ChatGroupInvitationsState>(this), std::move(invitation));
}

std::optional<QString> ChatGroupInvitationsState::readyGroupLocation() const
{
    // canEnterChat() is true only when there is a result, which the dereference below relies on.
    if (!m_progress || !m_progress->canEnterChat())
        return std::nullopt;
    const ChatGroupDetail &detail = m_progress->result->detail;
    const QString imGroupId = detail.providerGroupId.value_or(QString()).trimmed();
    if (imGroupId.isEmpty())
        return std::nullopt;
    // The invitation's group id stands in when the detail carries none: with a detail id of 0 and
    // an invitation for group 7, the path gets 7.
    const qint64 groupId = detail.id > 0 ? detail.id : m_progress->invitation.chatGroupId;
    return AppRoutes::groupConversationPath(imGroupId, groupId, detail.name);
}

ActionGuard &ChatGroupInvitationsState::guardFor(qint64 invitationId)
{
    // The guard is made at the first action on an invitation and kept as long as the state, so
    // later actions on that id meet the same one. It sits behind a shared_ptr, so the returned
    // reference stays valid when the hash grows.
    auto it = m_guards.find(invitationId);
    if (it == m_guards.end())
        it = m_guards.insert(invitationId,
                             std::make_shared<ActionGuard>(*m_container.read(clockProvider)));
    return **it;
}

bool ChatGroupInvitationsState::stillServes(const SessionIdentity &identity) const
{
    return m_container.read(sessionIdentityProvider) == identity;
}

void ChatGroupInvitationsState::invalidateLists()
{
    m_container.invalidate(chatGroupInvitationPageProvider);
}

void ChatGroupInvitationsState::dropToken(const ChatGroupReadinessCancellationToken &token)
{
    // The slot is cleared only if it still holds this wait's token; a token put there by another
    // wait stays.
    if (m_readinessToken && m_readinessToken->token() == token.token())
        m_readinessToken.reset();
}

QCoro::Task<> ChatGroupInvitationsState::decideOnce(QPointer<ChatGroupInvitationsState> self,
                                                    ChatGroupInvitationSummary invitation,
                                                    ChatGroupInvitationDecision decision)
{
    if (!self || self->m_deciding.contains(invitation.id))
        co_return;
    // Marked before the first await, so a second call for the same invitation finds the mark and
    // returns.
    self->m_deciding.insert(invitation.id);
    emit self->changed();
    ProviderContainer *container = &self->m_container;
    // Read before the request, so the answer can later be matched against the session that asked
    // for it.
    const SessionIdentity identity = container->read(sessionIdentityProvider);
    const std::shared_ptr<ChatGroupRepository> repository =
        container->read(chatGroupRepositoryProvider);
    const QString action = decisionText(decision);
    std::exception_ptr failure;
    try {
        co_await repository->decideInvitation(invitation.id, action,
                                              chatGroupInvitationActionKey(invitation.id, action));
    } catch (...) {
        // The exception is kept rather than handled here because the state may have gone during
        // the request, and that must be tested before a signal is emitted.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!self->stillServes(identity)) {
        self->m_deciding.remove(invitation.id);
        co_return;
    }
    if (failure) {
        emit self->toast(failureText(failure, QStringLiteral("操作失败，请稍后重试")));
    } else if (decision == ChatGroupInvitationDecision::reject) {
        emit self->toast(QStringLiteral("已拒绝群聊邀请"));
    } else {
        self->invalidateLists();
        // The wait may take a minute; the counters and the card follow now.
        spawn(runWait(self, invitation), kTag);
    }
    // This also runs after a failure, so an invitation that changed on the server in the meantime
    // is read again.
    self->invalidateLists();
    spawn(refreshCounters(container), kTag);
    self->m_deciding.remove(invitation.id);
    emit self->changed();
}

QCoro::Task<> ChatGroupInvitationsState::withdrawOnce(QPointer<ChatGroupInvitationsState> self,
                                                      ChatGroupInvitationSummary invitation)
{
    if (!self || self->m_cancelling.contains(invitation.id))
        co_return;
    self->m_cancelling.insert(invitation.id);
    emit self->changed();
    const SessionIdentity identity = self->m_container.read(sessionIdentityProvider);
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    std::exception_ptr failure;
    try {
        co_await repository->cancelInvitation(
            invitation.id, chatGroupInvitationActionKey(invitation.id, QStringLiteral("cancel")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Only a successful withdrawal reloads the lists. The mark below comes off in every case, a
    // changed session included, or the invitation would keep showing as being withdrawn.
    if (self->stillServes(identity)) {
        if (failure) {
            emit self->toast(failureText(failure, QStringLiteral("撤回失败，请稍后重试")));
        } else {
            self->invalidateLists();
            emit self->toast(QStringLiteral("已撤回群聊邀请"));
        }
    }
    self->m_cancelling.remove(invitation.id);
    emit self->changed();
}

QCoro::Task<> ChatGroupInvitationsState::runWait(QPointer<ChatGroupInvitationsState> self,
                                                 ChatGroupInvitationSummary invitation)
{
    // The test covers the whole state, not one invitation: while the wait for one group runs, a
    // wait for another is dropped.
    if (!self || (self->m_progress && self->m_progress->waiting))
        co_return;
    const ChatGroupReadinessCancellationToken token;
    if (self->m_readinessToken)
        self->m_readinessToken->cancel();
    // The slot keeps a copy of the token handed to the service, which is how the destructor
    // reaches a running wait.
    self->m_readinessToken = token;
    // Set before the first await, since this waiting flag is what turns away further calls. It
    // also wipes the result and error of an earlier wait.
    self->m_progress =
        ChatGroupInvitationJoinProgress{invitation, true, std::nullopt, std::nullopt};
    emit self->changed();

    const SessionIdentity identity = self->m_container.read(sessionIdentityProvider);
    const std::shared_ptr<ChatGroupReadinessService> readiness =
        self->m_container.read(chatGroupReadinessServiceProvider);
    std::optional<ChatGroupReadinessResult> result;
    std::exception_ptr failure;
    try {
        result = co_await readiness->waitUntilReady(invitation.chatGroupId, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    self->dropToken(token);
    if (!self->stillServes(identity))
        co_return;

    ChatGroupInvitationJoinProgress progress{invitation, false, result, std::nullopt};
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ChatGroupReadinessCancelledException &) {
            co_return;
        } catch (const ApiException &e) {
            progress.error = e.message();
        } catch (...) {
            progress.error = QStringLiteral("加入状态检查失败，请手动刷新");
        }
    }
    self->m_progress = progress;
    emit self->changed();
    // A result that timed out or failed gives no toast; the progress text tells of it.
    if (progress.canEnterChat())
        emit self->toast(QStringLiteral("已加入群聊，可以进入聊天"));
}

} // namespace orvat

/*
 * Runs the group settings actions that ask a question, open something else or end the membership.
 * A public method first decides, without waiting, whether it may start and returns a finished task
 * if not; otherwise a static coroutine carries on. That coroutine holds QPointers to this object
 * and to the state, and looks at them again after a wait, because either may be gone by then.
 * Repository and membership calls go through state->guard, which returns only a bool, so their
 * results come back through shared pointers. Flows begun in the state must be ended on the way
 * out, and changed() tells listeners to read the flags again.
 */
#include "chat_group_settings_actions.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/services/im/conversations/im_conversations_controller.h"
#include "chat_group_settings_state.h"
#include "framework/crypto/uuid.h"

#include <memory>

namespace orvat {

namespace {

using Kind = ChatGroupSettingsToastKind;
using Flow = ChatGroupSettingsState::Flow;

constexpr qint64 kMillisPerMinute = 60 * 1000;
constexpr qint64 kMinutesPerDay = 1440;

// A guarded action returns no value, so the code leaves through `into`, which both this coroutine
// and the caller own. It stays empty if the call throws.
QCoro::Task<> createCode(std::shared_ptr<ChatGroupRepository> repository, qint64 groupId,
                         std::shared_ptr<std::optional<ChatGroupInviteCode>> into)
{
    auto creating = repository->createInviteCode(groupId, Uuid::v4());
    *into = co_await std::move(creating);
}

// leaveGroup gives no answer to look at, so reaching the line after the wait is the yes. An
// exception skips it and leaves `answered` false.
QCoro::Task<> leave(ProviderContainer *container, ChatGroupDetail detail,
                    std::shared_ptr<bool> answered)
{
    auto leaving =
        container->read(imConversationsProvider.notifier()).leaveGroup(std::move(detail));
    co_await std::move(leaving);
    *answered = true;
}

// Unlike leave(), this stores the bool the call returns: a call that ends normally can still
// answer false, and the page then stays where it is.
QCoro::Task<> dissolve(ProviderContainer *container, ChatGroupDetail detail, QString token,
                       std::shared_ptr<bool> answered)
{
    auto dissolving = container->read(imConversationsProvider.notifier())
                          .dissolveGroup(std::move(detail), token, Uuid::v4());
    *answered = co_await std::move(dissolving);
}

// A finished task for the public methods, which are not coroutines themselves and still have to
// return one when they refuse to start.
QCoro::Task<> nothing()
{
    co_return;
}

// Used when no clear-history question is set; it counts as declined.
QCoro::Task<bool> no()
{
    co_return false;
}

} // namespace

// Works in two rounding steps, milliseconds to minutes and minutes to days. With 24 hours and 1 ms
// left, that is 1441 minutes, then (1441 + 1439) / 1440 = 2 days.
QString inviteExpiryText(const std::optional<QDateTime> &expiresAt, const QDateTime &now)
{
    if (!expiresAt || !expiresAt->isValid())
        return QStringLiteral("二维码有效期以服务端校验为准");
    const qint64 remainingMs = now.msecsTo(*expiresAt);
    // Zero counts as expired. What passes is at least 1 ms, so the rounding below gives at least
    // one day.
    if (remainingMs <= 0)
        return QStringLiteral("该二维码已过期");
    // A part of a minute or of a day still counts as a whole one.
    const qint64 minutes = (remainingMs + kMillisPerMinute - 1) / kMillisPerMinute;
    const qint64 days = (minutes + kMinutesPerDay - 1) / kMinutesPerDay;
    return QStringLiteral("该二维码%1天内（%2前）有效")
        .arg(days)
        .arg(expiresAt->toLocalTime().toString(QStringLiteral("M月d日")));
}

ChatGroupSettingsActions::ChatGroupSettingsActions(ChatGroupSettingsState *state,
                                                   ChatGroupSettingsActionsUi ui, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_ui(std::move(ui))
{}

ChatGroupSettingsActions::~ChatGroupSettingsActions() = default;

void ChatGroupSettingsActions::setUi(ChatGroupSettingsActionsUi ui)
{
    m_ui = std::move(ui);
}

// Comes first in the guards below because it also covers a destroyed state; m_state may be
// dereferenced only after it.
bool ChatGroupSettingsActions::current() const
{
    return m_state && m_state->isCurrent();
}

void ChatGroupSettingsActions::setFlag(bool &flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

// Emits even when the state is gone, since the flow getters then read false and listeners have to
// learn of it.
void ChatGroupSettingsActions::endFlow(Flow flow)
{
    if (m_state)
        m_state->endFlow(flow);
    emit changed();
}

bool ChatGroupSettingsActions::subPageOpen() const
{
    return m_state && m_state->flowRunning(Flow::subPage);
}

bool ChatGroupSettingsActions::clearing() const
{
    return m_state && m_state->flowRunning(Flow::clearHistory);
}

bool ChatGroupSettingsActions::leaving() const
{
    return m_state && m_state->flowRunning(Flow::leaveOrDissolve);
}

QCoro::Task<> ChatGroupSettingsActions::showInviteCode()
{
    if (!current() || !m_state->detail())
        return nothing();
    return runInviteCode(this);
}

// Static, so no bare `this` is kept across a wait. QCoro tasks start running when called, so
// `self` is still the object the caller just checked until the first wait.
QCoro::Task<> ChatGroupSettingsActions::runInviteCode(QPointer<ChatGroupSettingsActions> self)
{
    QPointer<ChatGroupSettingsState> state = self->m_state;
    auto code = std::make_shared<std::optional<ChatGroupInviteCode>>();
    const std::shared_ptr<ChatGroupRepository> repository =
        state->container().read(chatGroupRepositoryProvider);
    // Copied out so that the guarded action depends on neither the state nor this object.
    const qint64 groupId = state->groupId();
    auto guarded =
        state->guard([repository, groupId, code] { return createCode(repository, groupId, code); });
    const bool created = co_await std::move(guarded);
    // The guard's yes is not enough by itself: the code must also have been stored.
    if (!self || !state || !created || !*code)
        co_return;
    if (!(*code)->canDisplay()) {
        state->showToast(QStringLiteral("邀请码无法再次显示，请撤销后重新创建"), Kind::error);
        co_return;
    }
    // The detail is read anew, as it may have changed or gone while the code was being made.
    if (self->m_ui.showInviteCode && state->detail())
        self->m_ui.showInviteCode(*state->detail(), **code);
}

QCoro::Task<> ChatGroupSettingsActions::openGroupManagement()
{
    // The callback is tested here because runManagement calls it unchecked, and calling an empty
    // std::function throws.
    if (!current() || m_managementOpen || m_state->busy() || !m_state->detail() ||
        !m_state->detail()->canManageMembers() || !m_ui.openManagement)
        return nothing();
    return runManagement(this);
}

QCoro::Task<> ChatGroupSettingsActions::runManagement(QPointer<ChatGroupSettingsActions> self)
{
    QPointer<ChatGroupSettingsState> state = self->m_state;
    self->setFlag(self->m_managementOpen, true);
    auto opening = self->m_ui.openManagement(state->groupId());
    co_await std::move(opening);
    // Needs only the state, so the reload happens even if this object was destroyed while the page
    // was open. The flag drops after the reload, so managementOpen() covers both.
    if (state && state->isCurrent()) {
        auto reloading = state->reload();
        co_await std::move(reloading);
    }
    if (self)
        self->setFlag(self->m_managementOpen, false);
}

QCoro::Task<> ChatGroupSettingsActions::searchMessages()
{
    // The sub-page flow is only looked at here, not begun; the callback returns no task, so there
    // is nothing to wait for.
    if (!current() || m_state->flowRunning(Flow::subPage))
        return nothing();
    const QString imGroupId = m_state->imGroupId();
    if (imGroupId.isEmpty()) {
        m_state->showToast(QStringLiteral("聊天服务尚未就绪"), Kind::error);
        return nothing();
    }
    if (m_ui.openMessageSearch)
        m_ui.openMessageSearch(ImConversationKey{ImConversationKind::group, imGroupId});
    return nothing();
}

QCoro::Task<> ChatGroupSettingsActions::clearHistory()
{
    if (!current() || m_state->flowRunning(Flow::clearHistory) || m_state->busy())
        return nothing();
    if (m_state->imGroupId().isEmpty()) {
        m_state->showToast(QStringLiteral("聊天服务尚未就绪"), Kind::error);
        return nothing();
    }
    // Begun before the question is shown, so a second tap meanwhile is refused by the check above.
    m_state->beginFlow(Flow::clearHistory);
    emit changed();
    return runClear(this);
}

QCoro::Task<> ChatGroupSettingsActions::runClear(QPointer<ChatGroupSettingsActions> self)
{
    QPointer<ChatGroupSettingsState> state = self->m_state;
    auto asking = self->m_ui.confirmClearHistory ? self->m_ui.confirmClearHistory() : no();
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    self->endFlow(Flow::clearHistory);
    // Nothing to clear here: the IM client offers no way to clear a group's history.
    if (confirmed && state && state->isCurrent())
        state->showToast(QStringLiteral("腾讯 IM Web SDK 暂不支持清空群聊天记录"));
}

QCoro::Task<> ChatGroupSettingsActions::reportGroup()
{
    // beginFlow stands last on purpose: it runs only when the other checks pass, so a refusal
    // never leaves the flow running. Its false means that the flow could not be begun.
    if (!current() || !m_ui.openReport || !m_state->beginFlow(Flow::subPage))
        return nothing();
    emit changed();
    return runReport(this);
}

QCoro::Task<> ChatGroupSettingsActions::runReport(QPointer<ChatGroupSettingsActions> self)
{
    QPointer<ChatGroupSettingsState> state = self->m_state;
    auto opening = self->m_ui.openReport(state->groupId());
    const bool reported = co_await std::move(opening);
    if (!self)
        co_return;
    self->endFlow(Flow::subPage);
    if (reported && state && state->isCurrent())
        state->showToast(QStringLiteral("举报已提交"), Kind::success);
}

QCoro::Task<> ChatGroupSettingsActions::leaveGroup()
{
    if (!current() || m_state->busy() || !m_state->detail() ||
        m_state->flowRunning(Flow::leaveOrDissolve))
        return nothing();
    return runLeave(this, false);
}

QCoro::Task<> ChatGroupSettingsActions::dissolveGroup()
{
    if (!current() || m_state->busy() || !m_state->detail() ||
        m_state->flowRunning(Flow::leaveOrDissolve))
        return nothing();
    // The token is tested before asking, so the viewer is not asked to confirm something that
    // cannot be sent. runLeave reads it again afterwards.
    const std::optional<QString> &token = m_state->detail()->dissolutionConfirmationToken;
    if (!token || token->trimmed().isEmpty()) {
        m_state->showToast(QStringLiteral("群聊同步尚未完成，暂不能解散"), Kind::error);
        return nothing();
    }
    return runLeave(this, true);
}

// Shared by leaving and dissolving: begins the flow, asks, runs the matching call under the guard,
// ends the flow and then leaves the page. The callers have checked the state and its detail.
QCoro::Task<> ChatGroupSettingsActions::runLeave(QPointer<ChatGroupSettingsActions> self,
                                                 bool dissolving)
{
    QPointer<ChatGroupSettingsState> state = self->m_state;
    state->beginFlow(Flow::leaveOrDissolve);
    emit self->changed();
    ChatGroupSettingsQuestion question;
    question.destructive = true;
    if (dissolving) {
        question.title = QStringLiteral("解散群聊");
        question.text = QStringLiteral("解散后所有成员都将退出，且操作无法恢复。确定解散吗？");
    } else {
        question.title = QStringLiteral("退出群聊");
        question.text = QStringLiteral("退出后将无法继续查看和发送群消息，确定退出吗？");
    }
    auto asking = state->ask(question);
    const bool confirmed = co_await std::move(asking);
    if (!self)
        co_return;
    if (!confirmed || !state || !state->isCurrent() || !state->detail()) {
        self->endFlow(Flow::leaveOrDissolve);
        co_return;
    }
    // Copied after the question, so the write uses the detail as it stands at the confirmation and
    // keeps it if the state changes later.
    const ChatGroupDetail detail = *state->detail();
    // A bare pointer held by the action, so the container has to outlive the write.
    ProviderContainer *container = &state->container();
    auto answered = std::make_shared<bool>(false);
    ChatGroupSettingsState::Action action;
    if (dissolving) {
        const QString token = detail.dissolutionConfirmationToken.value_or(QString()).trimmed();
        action = [container, detail, token, answered] {
            return dissolve(container, detail, token, answered);
        };
    } else {
        action = [container, detail, answered] { return leave(container, detail, answered); };
    }
    auto guarded = state->guard(std::move(action));
    const bool done = co_await std::move(guarded);
    if (!self)
        co_return;
    self->endFlow(Flow::leaveOrDissolve);
    // `done` says that the guard let the action through, `*answered` that the membership really
    // ended; both are needed. The state only has to exist here, it need not be current.
    if (done && *answered && state && self->m_ui.returnAfterMembershipEnded)
        self->m_ui.returnAfterMembershipEnded();
}

} // namespace orvat

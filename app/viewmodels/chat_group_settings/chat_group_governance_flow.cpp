/*
 * Runs a group's management changes: appointing and dismissing administrators, handing over
 * ownership, and resuming a change left open. The dialogs collect a choice, the page's guard runs
 * the action, and runChange() submits it, waits for it and has the views that show roles
 * refreshed. The page keeps the open change, which is reread whenever the page says it has
 * refreshed. Each step is a static coroutine holding a QPointer and a shared alive flag, because
 * the flow, the page or the session can end during an await; what follows an await must test them
 * again.
 */
#include "chat_group_governance_flow.h"

#include "app/api/chat_group/chat_group_conversation_profiles.h"
#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/chat_group/group_governance_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/stores/friend/user_display_names_provider.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "app/viewmodels/chat_group/group_management_member_profile.h"
#include "chat_group_settings_state.h"
#include "framework/async/spawn.h"

#include <QHash>

namespace orvat {

namespace {

const QString kOwner = QStringLiteral("owner");
const QString kAdmin = QStringLiteral("admin");
const QString kMember = QStringLiteral("member");

QString statusOf(const Json &change)
{
    if (!change.is_object())
        return {};
    const auto status = change.find("status");
    // A status that is missing or not a string reads as empty text.
    return status != change.end() && status->is_string()
               ? QString::fromStdString(status->get<std::string>()).trimmed()
               : QString();
}

// The change id as text, whichever way the server wrote it.
QString idOf(const Json &change)
{
    if (!change.is_object())
        return {};
    const auto id = change.find("id");
    if (id == change.end())
        return {};
    if (id->is_string())
        return QString::fromStdString(id->get<std::string>());
    // The number 7 and the string "7" both give "7"; any other kind of value gives an empty id.
    if (id->is_number_integer())
        return QString::number(id->get<qint64>());
    return {};
}

// No open change reads as nothing at all, or as "idle".
bool isIdle(const Json &change)
{
    // An object without a readable status is not idle, so it counts as an open change.
    return !change.is_object() || statusOf(change) == QLatin1String("idle");
}

std::optional<Json> storedChange(const Json &change)
{
    // Only something that is not an object clears the stored change; an object whose status is
    // "idle" is stored as it is.
    return change.is_object() ? std::optional<Json>(change) : std::nullopt;
}

// Marks one of the page's modal flows as running for the life of a flow;
// unmarks it at the end unless the page went first.
class FlowMark
{
public:
    // When beginFlow() refuses, the mark stays inert and its destructor won't end a flow it did
    // not begin. Callers must test marked() before going on.
    FlowMark(ChatGroupSettingsState *state, ChatGroupSettingsState::Flow flow)
        : m_state(state)
        , m_flow(flow)
        , m_marked(state && state->beginFlow(flow))
    {}
    ~FlowMark()
    {
        if (m_marked && m_state)
            m_state->endFlow(m_flow);
    }
    // A copy would end the same flow a second time.
    FlowMark(const FlowMark &) = delete;
    FlowMark &operator=(const FlowMark &) = delete;

    bool marked() const { return m_marked; }

private:
    QPointer<ChatGroupSettingsState> m_state;
    ChatGroupSettingsState::Flow m_flow;
    bool m_marked;
};

} // namespace

ChatGroupGovernanceFlow::ChatGroupGovernanceFlow(ChatGroupSettingsState *state,
                                                 ChatGroupGovernanceUi ui, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_ui(std::move(ui))
{
    if (m_state) {
        // With this object as its context, the connection ends when the flow is destroyed.
        connect(m_state, &ChatGroupSettingsState::refreshed, this,
                [this] { spawn(loadGovernance(), QStringLiteral("group_settings.governance")); });
    }
}

// Coroutines still suspended share this flag and stop when they find it false.
ChatGroupGovernanceFlow::~ChatGroupGovernanceFlow()
{
    *m_alive = false;
}

QString ChatGroupGovernanceFlow::transferQuestionText(const QString &name)
{
    return QStringLiteral("确认将群主转让给“") + name +
           QStringLiteral("”？\n转让完成后，你将成为普通成员并保留在群内。");
}

bool ChatGroupGovernanceFlow::isEditingAdmins() const
{
    return m_state && m_state->flowRunning(ChatGroupSettingsState::Flow::administrators);
}

bool ChatGroupGovernanceFlow::isTransferringOwner() const
{
    return m_state && m_state->flowRunning(ChatGroupSettingsState::Flow::ownerTransfer);
}

bool ChatGroupGovernanceFlow::isCurrent() const
{
    return m_state && m_state->isCurrent();
}

std::function<bool()> ChatGroupGovernanceFlow::currentTest() const
{
    // The test can be called after the flow has gone, when it answers false: it holds only a weak
    // pointer and the shared flag, and owns neither flow nor page. The cast is needed because the
    // method is const while the pointer type is not.
    Self self(const_cast<ChatGroupGovernanceFlow *>(this));
    Alive alive = m_alive;
    return [self, alive] { return *alive && self && self->isCurrent(); };
}

// --- the open change

QCoro::Task<> ChatGroupGovernanceFlow::loadGovernance()
{
    return runLoad(Self(this), m_alive);
}

QCoro::Task<> ChatGroupGovernanceFlow::runLoad(Self self, Alive alive)
{
    if (!*alive || !self || !self->isCurrent())
        co_return;
    ChatGroupSettingsState *state = self->m_state;
    auto repository = state->container().read(groupGovernanceRepositoryProvider);
    std::optional<Json> change;
    try {
        change = co_await repository->pending(state->groupId());
    } catch (...) {
        // The row keeps what it showed.
    }
    // The await may have outlived the flow, the page or the session, so all are tested before the
    // page is written to.
    if (!change || !*alive || !self || !self->isCurrent())
        co_return;
    self->m_state->setPendingChange(storedChange(*change));
}

// --- one change

QCoro::Task<> ChatGroupGovernanceFlow::changeGovernance(QString action, ChatGroupMember member)
{
    return runChange(Self(this), m_alive, std::move(action), std::move(member));
}

QCoro::Task<> ChatGroupGovernanceFlow::runChange(Self self, Alive alive, QString action,
                                                 ChatGroupMember member)
{
    if (!*alive || !self || !self->isCurrent())
        co_return;
    ChatGroupSettingsState *state = self->m_state;
    const qint64 groupId = state->groupId();
    auto repository = state->container().read(groupGovernanceRepositoryProvider);
    // Also handed to waitFor(), so the wait can learn that the page or the session has ended.
    const std::function<bool()> current = self->currentTest();

    std::exception_ptr failure;
    // Becomes true only once the refresh has finished; if the wait or the refresh throws, the
    // second half below may still refresh.
    bool refreshed = false;
    try {
        Json change = co_await repository->submit(groupId, member, action);
        if (current()) {
            // Stored before the wait, so the page shows the open change while the wait is running.
            self->m_state->setPendingChange(storedChange(change));
            Json done = co_await repository->waitFor(groupId, std::move(change), current);
            Q_UNUSED(done);
            if (current()) {
                co_await runRefresh(self, alive);
                refreshed = true;
            }
        }
    } catch (...) {
        // C++ allows no co_await inside a catch handler, so the failure is kept here, the
        // follow-up reads run outside, and it is thrown again at the end.
        failure = std::current_exception();
    }

    // Whatever happened: the row follows the server, and a change that has
    // completed meanwhile still refreshes what shows roles.
    if (current()) {
        std::optional<Json> open;
        try {
            open = co_await repository->pending(groupId);
        } catch (...) {
            // The row keeps what it showed; the first failure is rethrown below.
        }
        if (open && current()) {
            self->m_state->setPendingChange(storedChange(*open));
            // If the wait failed but the server now answers "idle", nothing is open any more and
            // the views are refreshed here. After a normal run refreshed is true and this is
            // skipped.
            if (isIdle(*open) && !refreshed)
                co_await runRefresh(self, alive);
        }
    }
    // Callers must see the failure: in runAdminChanges() it ends the loop, so the remaining
    // changes are not submitted.
    if (failure)
        std::rethrow_exception(failure);
}

// --- the "群管理变更" row

QCoro::Task<> ChatGroupGovernanceFlow::resumeGovernance()
{
    return runGuardedResume(Self(this), m_alive);
}

QCoro::Task<> ChatGroupGovernanceFlow::runGuardedResume(Self self, Alive alive)
{
    if (!*alive || !self || !self->m_state)
        co_return;
    // The action owns copies of both handles, and runResume() takes them by value, so the started
    // coroutine doesn't lean on the lambda's lifetime.
    ChatGroupSettingsState::Action action = [self, alive] { return runResume(self, alive); };
    auto guarded = self->m_state->guard(std::move(action));
    const bool ran = co_await std::move(guarded);
    Q_UNUSED(ran);
}

QCoro::Task<> ChatGroupGovernanceFlow::runResume(Self self, Alive alive)
{
    if (!*alive || !self || !self->isCurrent())
        co_return;
    ChatGroupSettingsState *state = self->m_state;
    const qint64 groupId = state->groupId();
    auto repository = state->container().read(groupGovernanceRepositoryProvider);
    const std::function<bool()> current = self->currentTest();

    std::exception_ptr failure;
    try {
        Json change = co_await repository->pending(groupId);
        if (!current())
            co_return;
        self->m_state->setPendingChange(storedChange(change));
        // Only an owner's page retries a stuck change; for other viewers it goes on to the wait as
        // it is. The answer to the retry replaces the change, so the wait below follows the new
        // state.
        if (statusOf(change) == QLatin1String("needs_attention") && self->m_state->isOwnerView()) {
            change = co_await repository->retry(groupId, idOf(change));
            if (!current())
                co_return;
            self->m_state->setPendingChange(storedChange(change));
        }
        // With nothing open there is nothing to wait for, but the views are still refreshed, as
        // the change may have completed since the page last looked.
        if (!isIdle(change)) {
            Json done = co_await repository->waitFor(groupId, std::move(change), current);
            Q_UNUSED(done);
        }
        if (current())
            co_await runRefresh(self, alive);
    } catch (...) {
        failure = std::current_exception();
    }
    // The open change is read again after success and failure alike. runLoad() swallows errors
    // from its own request, so such an error can't replace the failure thrown below.
    if (current())
        co_await runLoad(self, alive);
    if (failure)
        std::rethrow_exception(failure);
}

// --- what shows roles

QCoro::Task<> ChatGroupGovernanceFlow::refreshGovernanceViews()
{
    return runRefresh(Self(this), m_alive);
}

QCoro::Task<> ChatGroupGovernanceFlow::runRefresh(Self self, Alive alive)
{
    if (!*alive || !self || !self->m_state)
        co_return;
    ChatGroupSettingsState *state = self->m_state;
    ProviderContainer &container = state->container();
    // Without a loaded detail the membership refresh is skipped, and the remaining steps still
    // run.
    if (const std::optional<ChatGroupDetail> &detail = state->detail()) {
        auto refreshing = container.read(chatGroupMembershipRefreshProvider.notifier())
                              .refreshAfterGovernanceChange(*detail);
        co_await std::move(refreshing);
    }
    // The refresh above may have suspended for a while, so page and session are tested again
    // before the shared providers are touched.
    if (!*alive || !self || !self->isCurrent())
        co_return;
    container.invalidate(chatGroupConversationProfilesProvider);
    container.invalidate(messageCenterSummaryProvider);
    auto &notices = container.read(groupManagementNoticeRefreshProvider.notifier());
    // The state is a counter: going from 4 to 5, say, gives whoever watches it a new value to
    // react to.
    notices.setState(notices.state() + 1);
    // Awaited, not just started: runAdminChanges() takes its next member from the list this reload
    // leaves behind.
    co_await self->m_state->reload();
}

// --- administrators

QCoro::Task<bool> ChatGroupGovernanceFlow::loadAllMembers()
{
    return runLoadAllMembers(Self(this), m_alive);
}

// True means the caller may go on with the page's members, which includes the cases where nothing
// had to be read. False means the flow or session has ended, or that a read failed and a toast has
// been shown.
QCoro::Task<bool> ChatGroupGovernanceFlow::runLoadAllMembers(Self self, Alive alive)
{
    if (!*alive || !self || !self->isCurrent())
        co_return false;
    ChatGroupSettingsState *state = self->m_state;
    // A group that is not loaded, not active or not joined is left alone, and so is a list that is
    // already complete: 50 members held of a count of 50 reads nothing.
    const std::optional<ChatGroupDetail> &detail = state->detail();
    if (!detail || !detail->isActive() || !detail->isJoined() ||
        state->members().size() >= detail->memberCount)
        co_return true;
    const qint64 groupId = state->groupId();
    auto repository = state->container().read(chatGroupRepositoryProvider);
    const std::function<bool()> current = self->currentTest();

    const QStringList roles{kOwner, kAdmin, kMember};
    QList<ChatGroupMember> all;
    // Maps a user id to its index in the list. Someone met again under a later role replaces the
    // earlier entry in place, so the latest answer wins and nobody appears twice.
    QHash<qint64, qsizetype> positions;
    std::optional<QString> failureText;
    try {
        for (const QString &role : roles) {
            QSet<QString> used;
            std::optional<QString> cursor;
            while (true) {
                ChatGroupMembersQuery query;
                query.role = role;
                query.cursor = cursor;
                const CursorPage<ChatGroupMember> page =
                    co_await repository->fetchMembers(groupId, std::move(query));
                // Tested after every page, so a long read stops soon after the page closes or the
                // session ends.
                if (!current())
                    co_return false;
                for (const ChatGroupMember &member : page.items) {
                    if (const auto at = positions.constFind(member.userId);
                        at != positions.constEnd()) {
                        all[*at] = member;
                    } else {
                        positions.insert(member.userId, all.size());
                        all.append(member);
                    }
                }
                const QString next = page.nextCursor.value_or(QString()).trimmed();
                // A role ends when the server says so, or when the next cursor is empty or was
                // used before; without that last test a repeated cursor would keep the loop going
                // forever.
                if (!page.hasMore || next.isEmpty() || used.contains(next))
                    break;
                used.insert(next);
                cursor = next;
            }
        }
    } catch (const ApiException &error) {
        failureText = error.message();
    } catch (...) {
        failureText = QStringLiteral("群成员加载失败，请稍后重试");
    }
    if (!*alive || !self || !self->isCurrent())
        co_return false;
    if (failureText) {
        self->m_state->showToast(*failureText, ChatGroupSettingsToastKind::error);
        co_return false;
    }
    // The page's list is replaced only now, in one step, so a read that fails halfway leaves the
    // old members in place.
    self->m_state->replaceMembers(std::move(all));
    co_return true;
}

QCoro::Task<> ChatGroupGovernanceFlow::editGroupAdmins()
{
    return runEditAdmins(Self(this), m_alive);
}

QCoro::Task<> ChatGroupGovernanceFlow::runEditAdmins(Self self, Alive alive)
{
    // Nothing starts unless the viewer is the owner, the page is idle with no management change
    // pending, and the page supplied a dialog.
    if (!*alive || !self || !self->isCurrent() || !self->m_state->isOwnerView() ||
        self->m_state->busy() || self->m_state->managementChangePending() ||
        !self->m_ui.selectAdmins)
        co_return;
    // The mark lives in the coroutine's frame through loading, dialog and changes, so every return
    // below takes it off.
    const FlowMark editing(self->m_state, ChatGroupSettingsState::Flow::administrators);
    if (!editing.marked())
        co_return;

    // The choice needs the complete list, or administrators not yet loaded would be missing from
    // the dialog.
    const bool loaded = co_await runLoadAllMembers(self, alive);
    if (!loaded || !*alive || !self || !self->isCurrent())
        co_return;

    QList<ChatGroupMember> candidates;
    QSet<qint64> initial;
    for (const ChatGroupMember &member : self->m_state->members()) {
        // The owner is left out, since that role changes only through a transfer; members who are
        // not active can't be chosen either.
        if (member.status != QLatin1String("active") || member.role == kOwner)
            continue;
        candidates.append(member);
        if (member.role == kAdmin)
            initial.insert(member.userId);
    }
    auto choosing = self->m_ui.selectAdmins(candidates, initial);
    const std::optional<QSet<qint64>> chosen = co_await std::move(choosing);
    // No value means the dialog gave no choice, and an unchanged set leaves nothing to do.
    if (!chosen || *chosen == initial || !*alive || !self || !self->isCurrent())
        co_return;

    QList<ChatGroupMember> appoint;
    QList<ChatGroupMember> dismiss;
    // Only differences become changes: with administrators 2 and 3 and a choice of 3 and 5, member
    // 5 is appointed, 2 is dismissed and 3 is left alone.
    for (const ChatGroupMember &member : candidates) {
        const bool selected = chosen->contains(member.userId);
        if (selected && member.role != kAdmin)
            appoint.append(member);
        else if (!selected && member.role == kAdmin)
            dismiss.append(member);
    }
    // Can still be empty although the sets differ, when the chosen ids that differ belong to no
    // candidate.
    if (appoint.isEmpty() && dismiss.isEmpty())
        co_return;
    // The lists are copied into the action, so it doesn't depend on this coroutine's locals.
    ChatGroupSettingsState::Action action = [self, alive, appoint, dismiss] {
        return runAdminChanges(self, alive, appoint, dismiss);
    };
    auto guarded = self->m_state->guard(std::move(action), QStringLiteral("群管理员已更新"));
    const bool ran = co_await std::move(guarded);
    Q_UNUSED(ran);
}

QCoro::Task<> ChatGroupGovernanceFlow::runAdminChanges(Self self, Alive alive,
                                                       QList<ChatGroupMember> appoint,
                                                       QList<ChatGroupMember> dismiss)
{
    // Appointments come before dismissals. The action of each entry is the role the member is to
    // have afterwards.
    QList<std::pair<QString, ChatGroupMember>> changes;
    for (const ChatGroupMember &member : appoint)
        changes.append({kAdmin, member});
    for (const ChatGroupMember &member : dismiss)
        changes.append({kMember, member});
    for (const auto &[action, member] : changes) {
        if (!*alive || !self || !self->isCurrent())
            co_return;
        // The page reloaded after the last change: take the member as it
        // stands now, so its version is the server's.
        ChatGroupMember target = member;
        // A member no longer on the page keeps the data it was chosen with.
        for (const ChatGroupMember &shown : self->m_state->members()) {
            if (shown.userId == member.userId) {
                target = shown;
                break;
            }
        }
        // Awaited one by one, so each change has been waited for and the page reloaded before the
        // next is submitted.
        co_await runChange(self, alive, action, target);
    }
}

// --- owner transfer

QCoro::Task<> ChatGroupGovernanceFlow::transferOwner()
{
    return runTransfer(Self(this), m_alive);
}

QCoro::Task<> ChatGroupGovernanceFlow::runTransfer(Self self, Alive alive)
{
    if (!*alive || !self || !self->isCurrent() || !self->m_state->isOwnerView() ||
        self->m_state->busy() || self->m_state->managementChangePending() ||
        !self->m_ui.pickNewOwner)
        co_return;
    // Held until the coroutine ends, so the flow counts as running while the picker and the
    // question are open.
    const FlowMark transferring(self->m_state, ChatGroupSettingsState::Flow::ownerTransfer);
    if (!transferring.marked())
        co_return;

    auto picking = self->m_ui.pickNewOwner(self->m_state->groupId());
    const std::optional<ChatGroupMember> picked = co_await std::move(picking);
    if (!picked || !*alive || !self || !self->isCurrent())
        co_return;

    ProviderContainer &container = self->m_state->container();
    // The profile serves only to name the person in the question; the transfer itself uses the
    // member as picked.
    const ChatGroupMember shown = container.read(chatMemberProfileProvider(*picked));
    const QString name =
        container.read(userDisplayNamesProvider)
            ->resolve(shown.nickname,
                      UserNameQuery{.userId = QString::number(shown.userId),
                                    .imUserId = shown.imUserId.isEmpty()
                                                    ? std::nullopt
                                                    : std::optional<QString>(shown.imUserId)});
    ChatGroupSettingsQuestion question;
    question.title = QStringLiteral("转让群主");
    question.text = transferQuestionText(name);
    question.cancelText = QStringLiteral("取消");
    question.confirmText = QStringLiteral("确认转让");
    auto asking = self->m_state->ask(std::move(question));
    const bool confirmed = co_await std::move(asking);
    // The question can stay open for long, so a confirmation counts only if the page and the
    // session still hold.
    if (!confirmed || !*alive || !self || !self->isCurrent())
        co_return;

    const ChatGroupMember member = *picked;
    ChatGroupSettingsState::Action action = [self, alive, member] {
        return runTransferChange(self, alive, member);
    };
    auto guarded = self->m_state->guard(std::move(action), QStringLiteral("群主已转让"));
    const bool ran = co_await std::move(guarded);
    Q_UNUSED(ran);
}

QCoro::Task<> ChatGroupGovernanceFlow::runTransferChange(Self self, Alive alive,
                                                         ChatGroupMember member)
{
    // Shares runChange() with the administrator changes, with "transfer" in place of a role name.
    // The arguments are moved into that coroutine's own parameters, so returning its task leaves
    // nothing tied to this call.
    return runChange(std::move(self), std::move(alive), QStringLiteral("transfer"),
                     std::move(member));
}

} // namespace orvat

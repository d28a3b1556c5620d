/*
 * Runs the management panel: it reads applications and members page by page, sends decisions and
 * member actions to the repository, and folds the answers into two GroupManagementList values. The
 * coroutines hold a QPointer and a copy of the shared m_alive flag, and test both after awaiting,
 * before they touch the panel again. First-page reads also carry a generation number, so that a
 * newer read supersedes an older one. The id sets m_deciding and m_pendingMemberIds mark rows with
 * a request under way, and views follow along through changed() and toast().
 */
#include "group_management_state.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/chat_group/ordered_group_members.h"
#include "app/api/client/request_ids.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/viewmodels/chat_group/chat_group_detail_state.h"
#include "framework/async/spawn.h"
#include "framework/logging/exception_log_text.h"

namespace orvat {

namespace {

// Builds the check handed to fetchOrderedGroupMembers. The flag is tested first and the pointer
// second, so isCurrent() is never called on a panel that is gone.
std::function<bool()> currencyOf(QPointer<GroupManagementState> self, std::shared_ptr<bool> alive)
{
    return [self, alive] { return *alive && self && self->isCurrent(); };
}

} // namespace

// The session identity is read once, here; isCurrent() later compares the live identity with this
// copy, so a panel must be created under the session it is meant to serve.
GroupManagementState::GroupManagementState(ProviderContainer &container, qint64 groupId,
                                           QString viewerRole,
                                           std::function<std::optional<ChatGroupDetail>()> detail,
                                           QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(groupId)
    , m_viewerRole(std::move(viewerRole))
    , m_detail(std::move(detail))
    , m_identity(container.read(sessionIdentityProvider))
{}

// Coroutines still waiting own copies of the flag, so the bool outlives the panel. It turns false
// before the members are destroyed, whereas a QPointer is cleared only later, in the QObject base
// destructor.
GroupManagementState::~GroupManagementState()
{
    *m_alive = false;
}

// Application 42 with "approve" gives the text "chat-group-join-application:42:approve", from
// which RequestIds::stable makes the key. Approving and rejecting the same application therefore
// start from different texts.
QString GroupManagementState::decisionKey(qint64 applicationId, const QString &decision)
{
    return RequestIds::stable(QStringLiteral("chat-group-join-application:") +
                              QString::number(applicationId) + QLatin1Char(':') + decision);
}

QString GroupManagementState::memberSubtitle(const ChatGroupMember &member, const QDateTime &now)
{
    QString text = ChatGroupDetailState::roleLabel(member.role) + QStringLiteral(" · ") +
                   ChatGroupDetailState::statusLabel(member.status);
    // Muting is judged against the `now` passed in, so a row's suffix goes out of date unless the
    // subtitle is built again after the mute runs out.
    if (member.isMutedAt(now))
        text += QStringLiteral(" · 禁言中");
    return text;
}

// Mute and remove are offered whatever the roles; only an owner gets a role entry between them. An
// owner looking at an admin gets mute, demote, remove, while an admin looking at the same row gets
// mute, remove.
QList<GroupManagementState::MemberMenuEntry>
GroupManagementState::menuFor(const ChatGroupMember &member) const
{
    QList<MemberMenuEntry> entries{MemberMenuEntry::mute};
    if (m_viewerRole == QStringLiteral("owner") && member.role == QStringLiteral("member"))
        entries.append(MemberMenuEntry::promote);
    if (m_viewerRole == QStringLiteral("owner") && member.role == QStringLiteral("admin"))
        entries.append(MemberMenuEntry::demote);
    entries.append(MemberMenuEntry::remove);
    return entries;
}

// All three conditions must hold: the same identity as at construction, a session that is still
// authenticated, and no termination under way. The identity alone would not notice a session that
// is just being ended.
bool GroupManagementState::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity &&
           m_container.read(sessionStoreProvider).isAuthenticated() &&
           !m_container.read(sessionTerminationBarrierProvider);
}

QDateTime GroupManagementState::now() const
{
    return m_container.read(clockProvider)->nowUtc();
}

// First pages.

void GroupManagementState::loadApplications()
{
    // An earlier first page stays in place during the read, so a reload does not blank the list.
    // Raising the generation makes a read already under way stale: if read 1 is still waiting when
    // read 2 starts, the answer to 1 is dropped.
    m_applications.firstLoading = true;
    m_applications.firstError.reset();
    touch();
    spawn(runLoadApplications(this, m_alive, ++m_applicationsGeneration),
          QStringLiteral("group_management.applications"));
}

void GroupManagementState::loadMembers()
{
    m_members.firstLoading = true;
    m_members.firstError.reset();
    touch();
    spawn(runLoadMembers(this, m_alive, ++m_membersGeneration),
          QStringLiteral("group_management.members"));
}

void GroupManagementState::retryApplications()
{
    // Paging has to be reset as well, because shown() prefers `items` to the first page: with
    // `items` still set, the newly read page would not appear.
    m_applications.resetPaging();
    loadApplications();
}

void GroupManagementState::retryMembers()
{
    // As for applications, dropping `items` lets the newly read first page show through.
    m_members.resetPaging();
    loadMembers();
}

QCoro::Task<> GroupManagementState::runLoadApplications(QPointer<GroupManagementState> self,
                                                        Alive alive, quint64 generation)
{
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    std::optional<CursorPage<ChatGroupJoinApplication>> page;
    try {
        auto fetching = repository->fetchJoinApplications(self->m_groupId, std::nullopt);
        page = co_await std::move(fetching);
    } catch (...) {
        // No page is the failure: the error text below says so.
    }
    // A superseded read leaves without clearing firstLoading, since that flag now belongs to the
    // newer read, which clears it when its own answer arrives.
    if (!*alive || !self || generation != self->m_applicationsGeneration)
        co_return;
    self->m_applications.firstLoading = false;
    if (page) {
        self->m_applications.firstPage = std::move(page);
        self->m_applications.firstError.reset();
    } else {
        // Only the error is set; a first page from an earlier read is kept, so the rows can stay
        // visible beside the error text.
        self->m_applications.firstError = QStringLiteral("申请加载失败");
    }
    self->touch();
}

QCoro::Task<> GroupManagementState::runLoadMembers(QPointer<GroupManagementState> self, Alive alive,
                                                   quint64 generation)
{
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    std::optional<CursorPage<ChatGroupMember>> page;
    try {
        // The currency check goes along with the request, so the ordered fetch can ask whether
        // this panel and its session still stand.
        auto fetching =
            fetchOrderedGroupMembers(repository, self->m_groupId, currencyOf(self, alive));
        page = co_await std::move(fetching);
    } catch (...) {
        // No page is the failure: the error text below says so.
    }
    // The generation is compared here for the same reason as with applications: member actions
    // start reloads of their own, so two reads can easily overlap.
    if (!*alive || !self || generation != self->m_membersGeneration)
        co_return;
    self->m_members.firstLoading = false;
    if (page) {
        self->m_members.firstPage = std::move(page);
        self->m_members.firstError.reset();
    } else {
        self->m_members.firstError = QStringLiteral("成员加载失败");
    }
    self->touch();
}

// Further pages.

QCoro::Task<> GroupManagementState::loadMoreApplications()
{
    // beginLoadingMore() both tests and claims: it adopts the first page into `items` and sets
    // loadingMore before anything is awaited. A second call during the read gets no cursor and
    // ends here without a signal.
    const std::optional<QString> cursor = m_applications.beginLoadingMore();
    if (!cursor)
        co_return;
    touch();
    QPointer<GroupManagementState> self(this);
    Alive alive = m_alive;
    const std::shared_ptr<ChatGroupRepository> repository =
        m_container.read(chatGroupRepositoryProvider);
    std::optional<CursorPage<ChatGroupJoinApplication>> page;
    QString failure;
    try {
        auto fetching = repository->fetchJoinApplications(m_groupId, cursor);
        page = co_await std::move(fetching);
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("加载更多申请失败");
    }
    if (!*alive || !self)
        co_return;
    if (page) {
        self->m_applications.items->append(page->items);
        self->m_applications.nextCursor = page->nextCursor;
        self->m_applications.hasMore = page->hasMore;
    } else {
        // The cursor is left as it was, so the next call asks for the same page again.
        emit self->toast(failure);
    }
    // Cleared after success and failure alike; left set, it would make beginLoadingMore() refuse
    // every later page.
    self->m_applications.loadingMore = false;
    self->touch();
}

QCoro::Task<> GroupManagementState::loadMoreMembers()
{
    const std::optional<QString> cursor = m_members.beginLoadingMore();
    if (!cursor)
        co_return;
    touch();
    QPointer<GroupManagementState> self(this);
    Alive alive = m_alive;
    const std::shared_ptr<ChatGroupRepository> repository =
        m_container.read(chatGroupRepositoryProvider);
    std::optional<CursorPage<ChatGroupMember>> page;
    QString failure;
    try {
        auto fetching =
            fetchOrderedGroupMembers(repository, m_groupId, currencyOf(self, alive), cursor);
        page = co_await std::move(fetching);
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("加载更多成员失败");
    }
    if (!*alive || !self)
        co_return;
    GroupManagementList<ChatGroupMember> &members = self->m_members;
    // Cleared before the session check, so that an answer dropped because the session ended does
    // not leave the list marked as loading.
    members.loadingMore = false;
    if (!self->isCurrent()) {
        self->touch();
        co_return;
    }
    if (page) {
        // A member listed again takes the place of the earlier row.
        for (const ChatGroupMember &member : std::as_const(page->items)) {
            // Rows are matched by user id and a replaced row keeps its position: with users 7, 8
            // shown and a page of 8, 9, the list becomes 7, the new 8, then 9. Appending blindly
            // would list user 8 twice.
            bool replaced = false;
            for (ChatGroupMember &shown : *members.items) {
                if (shown.userId == member.userId) {
                    shown = member;
                    replaced = true;
                    break;
                }
            }
            if (!replaced)
                members.items->append(member);
        }
        members.nextCursor = page->nextCursor;
        members.hasMore = page->hasMore;
    } else {
        emit self->toast(failure);
    }
    self->touch();
}

// Decisions.

QCoro::Task<> GroupManagementState::decide(qint64 applicationId, QString decision)
{
    // With a null panel runDecide() finishes at once, so a second tap gets a completed task and
    // sends nothing. This relies on QCoro tasks starting eagerly: the first call has put the id
    // into m_deciding before it returns.
    if (m_deciding.contains(applicationId))
        return runDecide(nullptr, m_alive, applicationId, decision);
    return runDecide(this, m_alive, applicationId, std::move(decision));
}

// Static and fed by value, so the coroutine frame owns its arguments and does not depend on the
// caller's variables once it is suspended.
QCoro::Task<> GroupManagementState::runDecide(QPointer<GroupManagementState> self, Alive alive,
                                              qint64 applicationId, QString decision)
{
    if (!self)
        co_return;
    // The list must be adopted before the request, because the success branch dereferences `items`
    // to take the application out.
    self->m_applications.adoptFirstPage();
    self->m_deciding.insert(applicationId);
    self->touch();
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    bool done = false;
    std::optional<QString> failure;
    try {
        auto deciding = repository->decideJoinApplication(self->m_groupId, applicationId, decision,
                                                          decisionKey(applicationId, decision));
        co_await std::move(deciding);
        done = true;
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        // No text to show: the application stays listed and can be decided again.
        if (self)
            self->m_container.read(loggerProvider)
                .log(QStringLiteral("chat_group.management"),
                     QStringLiteral("decide_application_failed error=") +
                         exceptionLogText(std::current_exception()));
    }
    if (!*alive || !self)
        co_return;
    // Released on success and failure alike, otherwise a failed decision could not be tried again.
    self->m_deciding.remove(applicationId);
    if (done) {
        QList<ChatGroupJoinApplication> &items = *self->m_applications.items;
        items.removeIf([applicationId](const ChatGroupJoinApplication &application) {
            return application.id == applicationId;
        });
        // This renews firstPage, but `items` was adopted above, so shown() goes on using `items`
        // until a retry resets paging. The members are read again too, as an approval can add one.
        self->loadApplications();
        self->loadMembers();
        emit self->detailInvalidated();
        emit self->toast(decision == QStringLiteral("approve") ? QStringLiteral("已通过申请")
                                                               : QStringLiteral("已拒绝申请"));
    } else if (failure) {
        emit self->toast(*failure);
    }
    self->touch();
}

// Member actions.

QCoro::Task<> GroupManagementState::toggleMute(ChatGroupMember member)
{
    // Nothing is sent once the session has ended or while any action on this member is pending: a
    // running mute also blocks a role change or a removal. The null panel turns the call into a
    // completed task.
    if (!isCurrent() || m_pendingMemberIds.contains(member.userId))
        return runMemberAction(nullptr, m_alive, MemberAction::mute, member, {});
    return runMemberAction(this, m_alive, MemberAction::mute, std::move(member), {});
}

QCoro::Task<> GroupManagementState::setRole(ChatGroupMember member, QString role)
{
    // The same gate as in toggleMute(), on the same id set.
    if (!isCurrent() || m_pendingMemberIds.contains(member.userId))
        return runMemberAction(nullptr, m_alive, MemberAction::role, member, {});
    return runMemberAction(this, m_alive, MemberAction::role, std::move(member), std::move(role));
}

QCoro::Task<> GroupManagementState::remove(ChatGroupMember member)
{
    // Removal shares the pending set with the other two actions, so it cannot overlap a mute or
    // role change of the same member.
    if (!isCurrent() || m_pendingMemberIds.contains(member.userId))
        return runMemberAction(nullptr, m_alive, MemberAction::remove, member, {});
    return runMemberAction(this, m_alive, MemberAction::remove, std::move(member), {});
}

// Replaces a listed member only; one that is not among the adopted rows is not added.
void GroupManagementState::replaceMember(const ChatGroupMember &member)
{
    m_members.adoptFirstPage();
    for (ChatGroupMember &shown : *m_members.items) {
        if (shown.userId == member.userId)
            shown = member;
    }
}

// Shared path of the three member actions: mark the member pending, await the one request that
// belongs to `action`, then turn the outcome into list changes and a toast. At most one of
// `updated`, `removed`, `apiFailure` and `otherFailure` is set, which is why the branches below
// can be a plain else-if chain.
QCoro::Task<> GroupManagementState::runMemberAction(QPointer<GroupManagementState> self,
                                                    Alive alive, MemberAction action,
                                                    ChatGroupMember member, QString role)
{
    if (!self)
        co_return;
    std::optional<ChatGroupDetail> detail;
    if (action == MemberAction::remove) {
        // The detail is captured before the request because the refresh at the end needs it after
        // the member may be gone. Without a detail the removal is given up before anything is
        // marked or sent.
        detail = self->m_detail ? self->m_detail() : std::nullopt;
        if (!detail)
            co_return;
    }
    const qint64 userId = member.userId;
    const qint64 groupId = self->m_groupId;
    // Fixed before the request, since it decides both what is sent and which toast follows. A
    // member not muted at 10:00 is muted until 10:00 the next day (24 * 3600 = 86400 seconds); a
    // muted one gets no end time, which lifts the mute.
    const bool wasMuted = member.isMutedAt(self->now());
    const std::optional<QDateTime> muteUntil =
        wasMuted ? std::nullopt : std::optional(self->now().addSecs(24 * 3600));
    ProviderContainer &container = self->m_container;
    self->m_pendingMemberIds.insert(userId);
    self->touch();
    const std::shared_ptr<ChatGroupRepository> repository =
        container.read(chatGroupRepositoryProvider);
    std::optional<ChatGroupMember> updated;
    bool removed = false;
    std::optional<QString> apiFailure;
    bool otherFailure = false;
    try {
        if (action == MemberAction::mute) {
            auto muting = repository->updateMemberMute(groupId, member, muteUntil);
            updated = co_await std::move(muting);
        } else if (action == MemberAction::role) {
            auto changing = repository->updateMemberRole(groupId, member, role);
            updated = co_await std::move(changing);
        } else {
            auto removing = repository->removeMember(groupId, member);
            co_await std::move(removing);
            removed = true;
        }
    } catch (const ApiException &e) {
        // A removal whose answer never came may have happened.
        const bool unknown =
            e.type() == ApiExceptionType::connection || e.type() == ApiExceptionType::timeout;
        // Only a removal treats a lost connection or timeout as an open outcome; mute and role
        // changes show the exception's own message in that case.
        if (action == MemberAction::remove && unknown)
            otherFailure = true;
        else
            apiFailure = e.message();
    } catch (...) {
        otherFailure = true;
    }
    if (!*alive || !self)
        co_return;
    // Released before the session check, so the row does not stay locked when the answer itself is
    // dropped.
    self->m_pendingMemberIds.remove(userId);
    if (!self->isCurrent()) {
        self->touch();
        co_return;
    }
    if (updated) {
        // The answered row goes in directly, because the reload that follows renews only the first
        // page and not the adopted `items`.
        self->replaceMember(*updated);
        self->loadMembers();
        if (action == MemberAction::mute) {
            emit self->toast(wasMuted ? QStringLiteral("已解除禁言")
                                      : QStringLiteral("已禁言 24 小时"));
        } else {
            emit self->toast(role == QStringLiteral("admin") ? QStringLiteral("已设为群管")
                                                             : QStringLiteral("已取消群管"));
        }
    } else if (removed) {
        // Adoption gives `items` a value to remove from, even when no member had been paged or
        // changed before.
        self->m_members.adoptFirstPage();
        self->m_members.items->removeIf(
            [userId](const ChatGroupMember &shown) { return shown.userId == userId; });
        self->loadMembers();
        emit self->detailInvalidated();
        emit self->toast(QStringLiteral("已移出成员"));
    } else if (apiFailure) {
        emit self->toast(*apiFailure);
    } else if (otherFailure) {
        if (action == MemberAction::mute)
            emit self->toast(QStringLiteral("禁言设置失败，请刷新后重试"));
        else if (action == MemberAction::role)
            emit self->toast(QStringLiteral("成员身份更新失败"));
        else
            emit self->toast(QStringLiteral("移出结果暂未确认，正在刷新名单"));
    }
    self->touch();
    // Runs after every removal attempt that gets this far, refused or unconfirmed ones included,
    // so an unknown outcome is settled by reading again. `detail` is known to hold a value here,
    // as a removal without one returned at the top.
    if (action == MemberAction::remove && self->isCurrent()) {
        auto refreshing = container.read(chatGroupMembershipRefreshProvider.notifier())
                              .refreshAfterMembershipChange(*detail);
        co_await std::move(refreshing);
    }
}

} // namespace orvat

/*
 * Lists the members of one group that the viewer may remove, keeps a selection among them and
 * removes it one member at a time. A load reads the group's detail first, because that decides who
 * counts as removable, and then passes the first page to acceptPage; further pages take the same
 * way. Public entry points check their preconditions and hand over to static coroutines, which
 * hold a QPointer and a shared alive flag instead of a bare pointer. After a suspension they test
 * these before touching the object again. A generation counter makes a newer listing supersede
 * older reads, and changed() is emitted after state changes.
 */
#include "chat_group_management_state.h"

#include "app/api/chat_group/chat_group_repository.h"
#include "app/api/chat_group/ordered_group_members.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/chat_group/chat_group_membership_refresh.h"
#include "app/session/session_store.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"

#include <stdexcept>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("orvat.chat_group.management");
const QString kLoadFailed = QStringLiteral("成员加载失败，请重试");
const QString kLoadMoreFailed = QStringLiteral("加载更多失败，请重试");
const QString kRightsChanged = QStringLiteral("群管理权限已变化，请重新选择成员");
const QString kAtMinimum = QStringLiteral("群聊至少保留 3 人，已停止移出成员");
const QString kUnconfirmed = QStringLiteral("操作结果暂未确认");
constexpr int kNamedTargets = 3;

// An already finished task, so callers can await load(), loadMore() and removeSelected() the same
// way when the precondition refuses the work.
QCoro::Task<> nothing()
{
    co_return;
}

// A page that promises more behind a cursor it cannot move on with would
// list the same members again.
class InvalidMemberCursor : public std::logic_error
{
public:
    InvalidMemberCursor()
        : std::logic_error("Invalid member cursor")
    {}
};

} // namespace

// The identity is captured once here; isCurrent() compares against it, so signing in as someone
// else makes this object inert instead of letting it act for the new user.
ChatGroupManagementState::ChatGroupManagementState(ProviderContainer &container, qint64 groupId,
                                                   QObject *parent)
    : QObject(parent)
    , m_container(container)
    , m_groupId(groupId)
    , m_identity(container.read(sessionIdentityProvider))
{}

// Suspended coroutines share m_alive, so clearing it first tells them to stop. The flag is needed
// besides the QPointer, which is cleared only later, in the QObject part of destruction.
ChatGroupManagementState::~ChatGroupManagementState()
{
    *m_alive = false;
    m_searchTimer.cancel();
}

bool ChatGroupManagementState::isCurrent() const
{
    return m_container.read(sessionIdentityProvider) == m_identity &&
           m_container.read(sessionStoreProvider).isAuthenticated() &&
           !m_container.read(sessionTerminationBarrierProvider);
}

bool ChatGroupManagementState::isSelected(qint64 userId) const
{
    for (const ChatGroupMember &member : m_selected) {
        if (member.userId == userId)
            return true;
    }
    return false;
}

// Trimmed because removable() compares it as text with QString::number(), where a stray space
// would hide that a member is the viewer. A session without a user id gives an empty string, which
// matches no member.
QString ChatGroupManagementState::viewerUserId() const
{
    return m_identity.userId.value_or(QString()).trimmed();
}

// Administrators can remove plain members; an owner can also remove administrators. The viewer's
// rights come from `detail`, the target's role and status from `member`, so a fresh detail can be
// tested against an older member snapshot, as runRemoval does.
bool ChatGroupManagementState::removable(const ChatGroupMember &member,
                                         const ChatGroupDetail &detail, const QString &viewerUserId)
{
    if (!detail.canManageMembers())
        return false;
    if (member.status != QStringLiteral("active") || member.userId <= 0)
        return false;
    if (QString::number(member.userId) == viewerUserId)
        return false;
    return member.role == QStringLiteral("member") ||
           (detail.viewerRole == QStringLiteral("owner") && member.role == QStringLiteral("admin"));
}

bool ChatGroupManagementState::canManage() const
{
    return m_detail && m_detail->canManageMembers();
}

bool ChatGroupManagementState::canRemove(const ChatGroupMember &member) const
{
    return m_detail && removable(member, *m_detail, viewerUserId());
}

// False while no detail has been read; canSubmit() still refuses then, because canManage() is
// false as well.
bool ChatGroupManagementState::atMinimum() const
{
    return m_detail && m_detail->memberCount <= minimumMembers;
}

bool ChatGroupManagementState::canSubmit() const
{
    return isCurrent() && !m_removing && !m_loading && !m_loadingMore && !m_error && canManage() &&
           !atMinimum() && !m_selected.isEmpty();
}

// An error does not block this: a failed runLoadMore leaves m_hasMore and m_nextCursor alone, so
// the same page can be asked for again.
bool ChatGroupManagementState::canLoadMore() const
{
    return isCurrent() && !m_loading && !m_loadingMore && !m_removing && m_hasMore &&
           m_nextCursor && canManage();
}

bool ChatGroupManagementState::canRefresh() const
{
    return isCurrent() && !m_removing && !m_loading;
}

// Testing the session too matters because runRemoval returns with m_removing still set once the
// session is gone; the page must not stay locked then.
bool ChatGroupManagementState::canLeave() const
{
    return !(m_removing && isCurrent());
}

// Quotes the first three names but counts them all: for A, B, C and D the text is
// "确定将「A」、「B」、「C」等4 位成员移出群聊吗？". The count is filled in before joining, so a name containing "%1"
// is left intact.
QString ChatGroupManagementState::confirmationText(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names.mid(0, kNamedTargets))
        quoted.append(QStringLiteral("「%1」").arg(name));
    QString text = QStringLiteral("确定将") + quoted.join(QStringLiteral("、"));
    if (names.size() > kNamedTargets)
        text += QStringLiteral("等");
    return text + QStringLiteral("%1 位成员移出群聊吗？").arg(names.size());
}

QString ChatGroupManagementState::nameOf(const ChatGroupMember &member) const
{
    return m_nameOf ? m_nameOf(member) : member.nickname;
}

// Without a role filter the pages can hold the owner's own entry too; acceptPage drops it through
// canRemove().
std::optional<QString> ChatGroupManagementState::listedRole() const
{
    // An administrator may remove plain members only, so only they are read.
    if (m_detail && m_detail->viewerRole == QStringLiteral("admin"))
        return QStringLiteral("member");
    return std::nullopt;
}

void ChatGroupManagementState::start()
{
    spawn(load(Selection::clear), kTag);
}

// The text is cut before the comparison, so typing beyond the limit changes nothing and starts no
// new listing. Otherwise the pending timer is replaced, and a burst of keystrokes ends in one
// load.
void ChatGroupManagementState::setSearchText(const QString &text)
{
    const QString limited = text.left(searchMaxCharacters);
    if (limited == m_searchText)
        return;
    m_searchText = limited;
    m_searchTimer.cancel();
    QPointer<ChatGroupManagementState> self(this);
    m_searchTimer = m_container.read(clockProvider)->singleShot(searchDebounce, [self] {
        if (self)
            spawn(self->load(Selection::keep), kTag);
    });
}

// A QCoro task starts running at once, so m_loading is already set and the old list cleared when
// this returns; only the reads are still outstanding.
QCoro::Task<> ChatGroupManagementState::load(Selection selection)
{
    if (!isCurrent())
        return nothing();
    return runLoad(this, m_alive, selection);
}

// Judges the stored member snapshots against the current m_detail, so that must be assigned first.
// If the viewer lost the management right, the whole selection goes.
void ChatGroupManagementState::dropUnremovableSelection()
{
    QList<ChatGroupMember> kept;
    for (const ChatGroupMember &member : std::as_const(m_selected)) {
        if (canRemove(member))
            kept.append(member);
    }
    m_selected = kept;
}

QCoro::Task<> ChatGroupManagementState::runLoad(QPointer<ChatGroupManagementState> self,
                                                Alive alive, Selection selection)
{
    // This listing takes up the current search text itself, so a waiting debounce would only
    // repeat it.
    self->m_searchTimer.cancel();
    // From here on, older runLoad and runLoadMore calls see a different generation and drop their
    // results.
    const qint64 generation = ++self->m_generation;
    self->m_query = self->m_searchText.trimmed();
    self->m_loading = true;
    // A superseded runLoadMore returns without resetting its flag, so it has to be done here.
    self->m_loadingMore = false;
    self->m_error.reset();
    self->m_members.clear();
    self->m_hasMore = false;
    self->m_nextCursor.reset();
    self->m_usedCursors.clear();
    if (selection == Selection::clear)
        self->m_selected.clear();
    self->touch();

    // Tested after each read. The alive flag comes first, so short-circuiting keeps the object
    // from being touched once it is being destroyed.
    const std::function<bool()> still = [self, alive, generation] {
        return *alive && self && self->m_generation == generation && self->isCurrent();
    };
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    const qint64 groupId = self->m_groupId;
    const std::optional<QString> keyword =
        self->m_query.isEmpty() ? std::nullopt : std::optional<QString>(self->m_query);
    std::optional<QString> failure;
    try {
        auto fetching = repository->fetchDetail(groupId, std::nullopt);
        const ChatGroupDetail detail = co_await std::move(fetching);
        if (!still())
            co_return;
        self->m_detail = detail;
        self->dropUnremovableSelection();
        // Without the management right no members are read; the load then ends with an empty list
        // and no error.
        if (self->canManage()) {
            auto reading = fetchOrderedGroupMembers(repository, groupId, still, std::nullopt,
                                                    keyword, self->listedRole());
            const CursorPage<ChatGroupMember> page = co_await std::move(reading);
            if (!still())
                co_return;
            self->acceptPage(page.items, page.hasMore, page.nextCursor);
        }
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = kLoadFailed;
    }
    // A superseded run must not clear m_loading, which now belongs to the newer one. The session
    // is tested separately below, so a failure after it ended still finishes loading but shows no
    // error.
    if (!*alive || !self || self->m_generation != generation)
        co_return;
    if (failure && self->isCurrent()) {
        self->m_members.clear();
        self->m_hasMore = false;
        self->m_nextCursor.reset();
        self->m_error = failure;
    }
    self->m_loading = false;
    self->touch();
}

// Merges one page into the list by user id. A member already listed is replaced in place and keeps
// its position, so overlapping pages give no duplicates; one who is no longer removable leaves
// both the list and the selection.
void ChatGroupManagementState::acceptPage(const QList<ChatGroupMember> &items, bool hasMore,
                                          const std::optional<QString> &nextCursor)
{
    const QString cursor = nextCursor.value_or(QString()).trimmed();
    // Checked before anything is changed, so a bad page leaves the list as it was. Keeping every
    // cursor of this listing also catches longer loops: after "a" and "b", a page pointing back to
    // "a" is refused.
    if (hasMore && (cursor.isEmpty() || m_usedCursors.contains(cursor)))
        throw InvalidMemberCursor();
    for (const ChatGroupMember &member : items) {
        const auto listed = std::find_if(m_members.begin(), m_members.end(),
                                         [&](const auto &m) { return m.userId == member.userId; });
        const auto chosen = std::find_if(m_selected.begin(), m_selected.end(),
                                         [&](const auto &m) { return m.userId == member.userId; });
        if (canRemove(member)) {
            if (listed != m_members.end())
                *listed = member;
            else
                m_members.append(member);
            // Refreshes the chosen snapshot too, since removal tests and sends the selected copy,
            // not the listed one.
            if (chosen != m_selected.end())
                *chosen = member;
        } else {
            if (listed != m_members.end())
                m_members.erase(listed);
            if (chosen != m_selected.end())
                m_selected.erase(chosen);
        }
    }
    m_hasMore = hasMore;
    m_nextCursor = hasMore ? std::optional<QString>(cursor) : std::nullopt;
    if (hasMore)
        m_usedCursors.insert(cursor);
}

QCoro::Task<> ChatGroupManagementState::loadMore()
{
    if (!canLoadMore())
        return nothing();
    return runLoadMore(this, m_alive);
}

QCoro::Task<> ChatGroupManagementState::runLoadMore(QPointer<ChatGroupManagementState> self,
                                                    Alive alive)
{
    // Takes the current generation without raising it: loading more continues a listing, and a new
    // load started meanwhile makes this result void.
    const qint64 generation = self->m_generation;
    self->m_loadingMore = true;
    self->touch();
    const std::function<bool()> still = [self, alive, generation] {
        return *alive && self && self->m_generation == generation && self->isCurrent();
    };
    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    const std::optional<QString> keyword =
        self->m_query.isEmpty() ? std::nullopt : std::optional<QString>(self->m_query);
    std::optional<QString> failure;
    try {
        auto reading = fetchOrderedGroupMembers(repository, self->m_groupId, still,
                                                self->m_nextCursor, keyword, self->listedRole());
        const CursorPage<ChatGroupMember> page = co_await std::move(reading);
        if (!still())
            co_return;
        self->acceptPage(page.items, page.hasMore, page.nextCursor);
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = kLoadMoreFailed;
    }
    if (!*alive || !self || self->m_generation != generation)
        co_return;
    if (failure && self->isCurrent())
        self->m_error = failure;
    self->m_loadingMore = false;
    self->touch();
}

void ChatGroupManagementState::toggle(qint64 userId)
{
    if (!isCurrent() || m_removing || m_loading)
        return;
    const auto chosen = std::find_if(m_selected.begin(), m_selected.end(),
                                     [&](const auto &m) { return m.userId == userId; });
    // Deselecting comes first and does not need the member to be listed, because a search keeps
    // selected members that its results may not contain.
    if (chosen != m_selected.end()) {
        m_selected.erase(chosen);
        touch();
        return;
    }
    for (const ChatGroupMember &member : std::as_const(m_members)) {
        if (member.userId == userId && canRemove(member)) {
            m_selected.append(member);
            touch();
            return;
        }
    }
}

QCoro::Task<> ChatGroupManagementState::removeSelected()
{
    if (!canSubmit())
        return nothing();
    return runRemoval(this, m_alive);
}

QCoro::Task<> ChatGroupManagementState::runRemoval(QPointer<ChatGroupManagementState> self,
                                                   Alive alive)
{
    // A copy, because a debounced search can still run load() during the removal and change
    // m_selected; the targets stay those the user confirmed.
    const QList<ChatGroupMember> targets = self->m_selected;
    // Set before the question, so that toggling, a second submit and leaving are refused while it
    // is open.
    self->m_removing = true;
    self->touch();

    QStringList names;
    for (const ChatGroupMember &target : targets)
        names.append(self->nameOf(target));
    ChatGroupSettingsQuestion question;
    question.title = QStringLiteral("移出成员？");
    question.text = confirmationText(names);
    question.confirmText = QStringLiteral("确认移出");
    question.destructive = true;
    // Stays false when no Ask was set, so nothing is removed without a confirmation.
    bool confirmed = false;
    if (self->m_ask) {
        auto asking = self->m_ask(question);
        confirmed = co_await std::move(asking);
    }
    if (!*alive || !self)
        co_return;
    if (!confirmed || !self->isCurrent()) {
        self->m_removing = false;
        self->touch();
        co_return;
    }

    const std::shared_ptr<ChatGroupRepository> repository =
        self->m_container.read(chatGroupRepositoryProvider);
    const qint64 groupId = self->m_groupId;
    const QString viewer = self->viewerUserId();
    int removed = 0;
    std::optional<QString> reason;
    std::optional<QString> failure;
    try {
        for (const ChatGroupMember &target : targets) {
            if (!*alive || !self || !self->isCurrent())
                break;
            // Read anew for each target, as rights and size can change between removals. With 5
            // members and 3 targets, and no other changes, the reads give 5, 4 and 3: two are
            // removed and the third stops at the minimum.
            auto fetching = repository->fetchDetail(groupId, std::nullopt);
            const ChatGroupDetail detail = co_await std::move(fetching);
            if (!*alive || !self || !self->isCurrent())
                break;
            self->m_detail = detail;
            self->touch();
            if (!removable(target, detail, viewer)) {
                reason = kRightsChanged;
                break;
            }
            if (detail.memberCount <= minimumMembers) {
                reason = kAtMinimum;
                break;
            }
            auto removing = repository->removeMember(groupId, target);
            co_await std::move(removing);
            // Counted only after the call returned. If it throws, the outcome for that target is
            // unknown, which is why the failure notice asks for a refresh before choosing again.
            ++removed;
        }
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = kUnconfirmed;
    }
    if (!*alive || !self || !self->isCurrent())
        co_return;

    QString notice = QStringLiteral("已移出 %1 位成员").arg(removed);
    // At most one of the two is set: a reason leaves the loop by break, a failure by exception.
    if (failure)
        notice += QStringLiteral("，后续操作已停止。") + *failure +
                  QStringLiteral("；请刷新名单确认结果后重新选择");
    else if (reason)
        notice += QStringLiteral("。") + *reason;
    self->m_notice = notice;
    self->touch();

    // Spawned, not awaited, so the new listing below does not wait for the other views.
    if (removed > 0 && self->m_detail) {
        auto refreshing = self->m_container.read(chatGroupMembershipRefreshProvider.notifier())
                              .refreshAfterMembershipChange(*self->m_detail);
        spawn(std::move(refreshing), kTag);
    }
    // m_removing stays set until this listing is done, so no new selection or removal starts on
    // the outdated list. load() itself does not test that flag, so it runs regardless.
    auto listing = self->load(Selection::clear);
    co_await std::move(listing);
    if (!*alive || !self || !self->isCurrent())
        co_return;
    self->m_removing = false;
    self->touch();
}

} // namespace orvat

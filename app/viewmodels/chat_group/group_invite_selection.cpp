/*
 * Holds the invite page's selection and derives its friend list and notices. Edits to the
 * selection go through changed(), which drops the request key, while sendable() filters a copy and
 * leaves both the selection and the key alone. The free functions work from their arguments only.
 */
#include "group_invite_selection.h"

#include "app/api/client/request_ids.h"

namespace orvat {

QList<FriendSummary> listedInviteFriends(const QList<FriendSummary> &friends, qint64 viewerId,
                                         const QSet<qint64> &excluded, const QString &searchText,
                                         const std::function<QString(const FriendSummary &)> &shown)
{
    const QString query = searchText.trimmed().toLower();
    QList<FriendSummary> listed;
    for (const FriendSummary &f : friends) {
        if (f.friendUserId <= 0 || f.friendUserId == viewerId || excluded.contains(f.friendUserId))
            continue;
        // The empty query is tested first, so without a search the shown name is not computed at
        // all. Any one of the three names is enough to match.
        if (!query.isEmpty() && !shown(f).toLower().contains(query) &&
            !f.nickname.toLower().contains(query) && !f.nicknameSortKey.toLower().contains(query))
            continue;
        listed.append(f);
    }
    return listed;
}

// The pointer leads into the entry list, so it must not be kept across a change of the selection.
// Null means not selected.
const ChatGroupInvitee *ChatGroupInviteSelection::find(qint64 userId) const
{
    for (const ChatGroupInvitee &entry : m_entries) {
        if (entry.userId == userId)
            return &entry;
    }
    return nullptr;
}

std::optional<QString> ChatGroupInviteSelection::toggleFriend(qint64 friendId, bool excluded,
                                                              int maxSelection)
{
    // Unticking comes before both refusals, so a friend can still be removed when the selection is
    // full or the friend has since become excluded.
    if (contains(friendId)) {
        m_entries.removeIf([friendId](const ChatGroupInvitee &e) { return e.userId == friendId; });
        changed();
        return std::nullopt;
    }
    // The limit is tested before the exclusion, so an excluded friend ticked at a full selection
    // gets the limit notice.
    if (size() >= maxSelection)
        return QStringLiteral("本次最多可邀请 %1 位好友").arg(maxSelection);
    if (excluded)
        return QStringLiteral("该用户已在群内或已有待处理邀请");
    m_entries.append(ChatGroupInvitee::fromFriend(friendId));
    changed();
    return std::nullopt;
}

bool ChatGroupInviteSelection::dropExcluded(const QSet<qint64> &excluded)
{
    const auto removed = m_entries.removeIf(
        [&excluded](const ChatGroupInvitee &e) { return excluded.contains(e.userId); });
    // Nothing removed means the key must survive, or a retry of the same selection would go out
    // under a new one.
    if (removed == 0)
        return false;
    changed();
    return true;
}

void ChatGroupInviteSelection::replaceWith(const QList<ChatGroupInvitee> &picked, qint64 viewerId,
                                           const QSet<qint64> &excluded, int maxSelection)
{
    QList<ChatGroupInvitee> next;
    for (const ChatGroupInvitee &e : normalizeChatGroupInvitees(picked)) {
        if (e.userId == viewerId || excluded.contains(e.userId))
            continue;
        // Skipped entries use up no place: of four picks with one excluded, a limit of 3 keeps the
        // other three. A negative limit acts as 0.
        if (next.size() >= std::max(0, maxSelection))
            break;
        next.append(e);
    }
    m_entries = std::move(next);
    changed();
}

void ChatGroupInviteSelection::clear()
{
    m_entries.clear();
    changed();
}

QList<ChatGroupInvitee> ChatGroupInviteSelection::sendable(qint64 viewerId,
                                                           const QSet<qint64> &excluded,
                                                           bool managedGroupsAllowed) const
{
    QList<ChatGroupInvitee> kept;
    for (const ChatGroupInvitee &e : m_entries) {
        // Filtered again here because the exclusions may have grown since the entry was chosen.
        if (e.userId == viewerId || excluded.contains(e.userId))
            continue;
        if (!managedGroupsAllowed && e.sourceType != ChatGroupInvitationSourceType::friendList)
            continue;
        kept.append(e);
    }
    // Ordering by user id makes the list independent of the order in which people were ticked.
    return normalizeChatGroupInvitees(kept, InviteeOrder::ByUserId);
}

QString ChatGroupInviteSelection::requestKey()
{
    // Repeated calls return the same key until changed() resets it.
    if (!m_requestKey)
        m_requestKey = RequestIds::next();
    return *m_requestKey;
}

QString invitationResultText(const QList<ChatGroupInvitationSummary> &invitations)
{
    if (invitations.isEmpty())
        return QStringLiteral("邀请请求已提交");
    int joined = 0;
    int pending = 0;
    // Other statuses are left out of both counts: two "active" and one unknown read as two joined.
    for (const ChatGroupInvitationSummary &i : invitations) {
        if (i.status == QStringLiteral("active"))
            ++joined;
        else if (i.status == QStringLiteral("pending"))
            ++pending;
    }
    if (pending == 0)
        return QStringLiteral("已直接邀请 %1 位用户入群").arg(joined);
    if (joined == 0)
        return QStringLiteral("已为 %1 位用户提交群审核").arg(pending);
    return QStringLiteral("%1 位已直接入群，%2 位已提交群审核").arg(joined).arg(pending);
}

QString managedMemberSourceLabel(const ChatGroupInvitee *selected, qint64 pickerGroupId,
                                 const QString &groupName)
{
    if (!selected)
        return QStringLiteral("来自 ") + groupName;
    // The source type is tested first, so the group id is compared only for entries that did not
    // come from the friend list.
    if (selected->sourceType == ChatGroupInvitationSourceType::friendList)
        return QStringLiteral("已通过 active 好友选择");
    if (selected->sourceChatGroupId == pickerGroupId)
        return QStringLiteral("已从该管理群选择");
    return QStringLiteral("已从其他管理群选择");
}

} // namespace orvat

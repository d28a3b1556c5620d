/*
 * Small stateless rules turn a group, a list mode and plain strings into the choices and texts of
 * a group list. Remarks are passed in as a hash, and the mode decides both the summary tab and
 * whether a title may use a remark. Status and role strings that are not recognised fall to a
 * fixed answer instead of an error.
 */
#include "chat_group_collection_rules.h"

namespace orvat {

ChatGroupCollectionMode chatGroupCollectionModeOf(bool managed, bool recommended)
{
    if (recommended)
        return ChatGroupCollectionMode::recommended;
    return managed ? ChatGroupCollectionMode::managed : ChatGroupCollectionMode::joined;
}

QString chatGroupCollectionModeKey(ChatGroupCollectionMode mode)
{
    // There is no default case, so a compiler can warn about an enumerator that is not handled; at
    // run time such a value would end as "joined".
    switch (mode) {
    case ChatGroupCollectionMode::recommended:
        return QStringLiteral("recommended");
    case ChatGroupCollectionMode::managed:
        return QStringLiteral("managed");
    case ChatGroupCollectionMode::joined:
        break;
    }
    return QStringLiteral("joined");
}

GroupSummaryTab groupSummaryTabOf(ChatGroupCollectionMode mode)
{
    switch (mode) {
    case ChatGroupCollectionMode::recommended:
        return GroupSummaryTab::recommended;
    case ChatGroupCollectionMode::managed:
        return GroupSummaryTab::managed;
    case ChatGroupCollectionMode::joined:
        break;
    }
    return GroupSummaryTab::joined;
}

namespace {

QString remarkOf(const ChatGroupSummary &group, const QHash<QString, QString> &remarks)
{
    if (!group.providerGroupId)
        return {};
    // Only the group's id is trimmed, so the hash keys must already be trimmed. An unknown id
    // gives an empty string, the same as a group without an id.
    return remarks.value(group.providerGroupId->trimmed());
}

} // namespace

bool chatGroupMatchesQuery(const ChatGroupSummary &group, const QString &query,
                           const QHash<QString, QString> &remarks)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    // The name is searched even when a remark hides it in the title: a group "Alpha" with the
    // remark "Beta" is found by "alp" and by "bet".
    return remarkOf(group, remarks).toLower().contains(needle) ||
           group.name.toLower().contains(needle);
}

QString chatGroupCollectionTitle(const ChatGroupSummary &group, ChatGroupCollectionMode mode,
                                 const QHash<QString, QString> &remarks)
{
    if (mode == ChatGroupCollectionMode::recommended)
        return group.name;
    // A remark of spaces alone trims to nothing and gives way to the name.
    const QString remark = remarkOf(group, remarks).trimmed();
    return remark.isEmpty() ? group.name.trimmed() : remark;
}

QString chatGroupRoleLabel(const QString &role)
{
    if (role == QLatin1String("unknown"))
        return QStringLiteral("待同步");
    if (role == QLatin1String("owner"))
        return QStringLiteral("群主");
    if (role == QLatin1String("admin"))
        return QStringLiteral("管理员");
    // Any other role string, an empty one included, is shown as a plain member.
    return QStringLiteral("成员");
}

QString chatGroupSummaryMeta(const ChatGroupSummary &group)
{
    QString meta = QStringLiteral("成员：") + QString::number(group.memberCount);
    // A null or invalid time drops the second part: 12 members without a join time give "成员：12".
    if (group.joinedAt && group.joinedAt->isValid()) {
        meta += QStringLiteral(" · 加入：") +
                group.joinedAt->toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
    }
    return meta;
}

QString chatGroupJoinLabel(const ChatGroupSummary &group)
{
    return group.joinPolicy == QLatin1String("approval") ? QStringLiteral("申请加入")
                                                         : QStringLiteral("加入群聊");
}

ChatGroupJoinOutcome chatGroupJoinOutcomeOf(const QString &membershipStatus)
{
    if (membershipStatus == QLatin1String("active"))
        return ChatGroupJoinOutcome::joined;
    if (membershipStatus == QLatin1String("pending"))
        return ChatGroupJoinOutcome::applied;
    // Only the two exact strings above count as success, so an empty or new status is a refusal.
    return ChatGroupJoinOutcome::refused;
}

} // namespace orvat

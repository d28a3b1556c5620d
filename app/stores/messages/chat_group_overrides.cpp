#include "chat_group_overrides.h"

#include "app/session/session_store.h"

namespace orvat {

namespace {

// The map with both keys of the group set to `value`.
QHash<QString, QString> withBothKeys(QHash<QString, QString> map, const ChatGroupDetail &detail,
                                     const QString &value)
{
    map.insert(chatGroupLocalKey(detail.id), value);
    const QString imGroupId = detail.providerGroupId.value_or(QString()).trimmed();
    if (!imGroupId.isEmpty())
        map.insert(chatGroupProviderKey(imGroupId), value);
    return map;
}

} // namespace

QString chatGroupLocalKey(qint64 groupId)
{
    return QStringLiteral("local:") + QString::number(groupId);
}

QString chatGroupProviderKey(const QString &imGroupId)
{
    return QStringLiteral("provider:") + imGroupId.trimmed();
}

void ChatGroupTitleOverrides::cache(const ChatGroupDetail &detail)
{
    ref().read(chatGroupNoticeOverridesProvider.notifier()).cache(detail);
    ref().read(chatGroupAvatarOverridesProvider.notifier()).cache(detail);
    const QString name = detail.name.trimmed();
    if (!name.isEmpty())
        setState(withBothKeys(state(), detail, name));
}

void ChatGroupAvatarOverrides::cache(const ChatGroupDetail &detail)
{
    const QString avatar = detail.avatarUrl.trimmed();
    if (!avatar.isEmpty())
        setState(withBothKeys(state(), detail, avatar));
}

void ChatGroupNoticeOverrides::cache(const ChatGroupDetail &detail)
{
    auto next = state();
    next.insert(detail.id, detail.pinnedNotice);
    setState(std::move(next));
}

void ChatGroupConversationProfileOverrides::cache(const ChatGroupSummary &profile)
{
    const QString imGroupId = profile.providerGroupId.value_or(QString()).trimmed();
    if (imGroupId.isEmpty())
        return;
    auto next = state();
    next.insert(imGroupId, profile);
    setState(std::move(next));
}

QHash<QString, ChatGroupSummaryRef> ChatGroupMembershipProfileRefreshes::build()
{
    ref().watch(sessionIdentityProvider);
    return {};
}

void ChatGroupMembershipProfileRefreshes::cache(ChatGroupSummaryRef summary)
{
    if (!summary || summary->id <= 0)
        return;
    const QString imGroupId = summary->providerGroupId.value_or(QString()).trimmed();
    if (imGroupId.isEmpty())
        return;
    auto next = state();
    next.insert(imGroupId, std::move(summary));
    setState(std::move(next));
}

void ChatGroupMembershipProfileRefreshes::remove(const QString &imGroupId,
                                                 const ChatGroupSummaryRef &expected)
{
    const QString id = imGroupId.trimmed();
    const auto found = state().constFind(id);
    if (found == state().cend() || (expected && *found != expected))
        return;
    auto next = state();
    next.remove(id);
    setState(std::move(next));
}

void ChatGroupMembershipProfileRefreshes::clear()
{
    setState({});
}

bool hasChatGroupConversationAvatar(const ChatGroupSummary *summary)
{
    return summary &&
           (!summary->avatarUrl.trimmed().isEmpty() || !summary->avatarMembers.isEmpty());
}

} // namespace orvat

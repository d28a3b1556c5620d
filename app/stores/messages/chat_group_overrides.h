#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QString>
#include <memory>

namespace orvat {

// What a group row and a chat header show before the lists catch up: the
// latest title, avatar and pinned notice the user saw or set. In memory,
// started empty and cleared by the sign-out. Every change publishes a new map.

// The keys of the title and avatar maps.
QString chatGroupLocalKey(qint64 groupId);              // "local:" + the REST id
QString chatGroupProviderKey(const QString &imGroupId); // "provider:" + the trimmed IM id

class ChatGroupTitleOverrides : public Notifier<QHash<QString, QString>>
{
public:
    // Caches the notice and the avatar too; then a non-blank name under
    // both keys (the IM one only when the group has an IM id).
    void cache(const ChatGroupDetail &detail);

protected:
    QHash<QString, QString> build() override { return {}; }
};
inline const NotifierProvider<ChatGroupTitleOverrides> chatGroupTitleOverridesProvider;

class ChatGroupAvatarOverrides : public Notifier<QHash<QString, QString>>
{
public:
    // A non-blank avatar URL under both keys (the IM one only when there is one).
    void cache(const ChatGroupDetail &detail);

protected:
    QHash<QString, QString> build() override { return {}; }
};
inline const NotifierProvider<ChatGroupAvatarOverrides> chatGroupAvatarOverridesProvider;

// The pinned notice by REST group id (an empty one too).
class ChatGroupNoticeOverrides : public Notifier<QHash<qint64, QString>>
{
public:
    void cache(const ChatGroupDetail &detail);

protected:
    QHash<qint64, QString> build() override { return {}; }
};
inline const NotifierProvider<ChatGroupNoticeOverrides> chatGroupNoticeOverridesProvider;

// Profiles of groups just created here, by IM group id, shown until the
// service lists them.
class ChatGroupConversationProfileOverrides : public Notifier<QHash<QString, ChatGroupSummary>>
{
public:
    // Kept under the trimmed IM group id; ignored without one.
    void cache(const ChatGroupSummary &profile);

protected:
    QHash<QString, ChatGroupSummary> build() override { return {}; }
};
inline const NotifierProvider<ChatGroupConversationProfileOverrides>
    chatGroupConversationProfileOverridesProvider;

// Groups whose row must show membership data until their conversation
// profile is read again, by IM group id. Entries are shared objects, so a
// caller removes only the very entry it put there. Empty for every session
// identity.
using ChatGroupSummaryRef = std::shared_ptr<const ChatGroupSummary>;
class ChatGroupMembershipProfileRefreshes : public Notifier<QHash<QString, ChatGroupSummaryRef>>
{
public:
    // Ignored without an IM group id or a positive REST id.
    void cache(ChatGroupSummaryRef summary);
    // Ignored when the id has no entry, or `expected` is given and the
    // entry is another object.
    void remove(const QString &imGroupId, const ChatGroupSummaryRef &expected = nullptr);
    void clear();

protected:
    QHash<QString, ChatGroupSummaryRef> build() override;
};
inline const NotifierProvider<ChatGroupMembershipProfileRefreshes>
    chatGroupMembershipProfileRefreshesProvider;

// A summary whose picture can be drawn: an avatar URL or avatar members.
bool hasChatGroupConversationAvatar(const ChatGroupSummary *summary);

} // namespace orvat

#pragma once

#include "app/api/chat_group/group_summary_cache.h"
#include "app/models/chat_group/chat_group_summary.h"

#include <QHash>
#include <QString>

namespace orvat {

// Which groups a group list shows.
enum class ChatGroupCollectionMode { joined, managed, recommended };

// The mode from the list's two flags; recommended wins over managed.
ChatGroupCollectionMode chatGroupCollectionModeOf(bool managed, bool recommended);
// "joined", "managed" or "recommended".
QString chatGroupCollectionModeKey(ChatGroupCollectionMode mode);
GroupSummaryTab groupSummaryTabOf(ChatGroupCollectionMode mode);

// Whether a group passes the search text: an empty (trimmed) query passes
// all; otherwise the remark (by trimmed IM group id) or the name contains it,
// letter case ignored.
bool chatGroupMatchesQuery(const ChatGroupSummary &group, const QString &query,
                           const QHash<QString, QString> &remarks);

// The title of a row: outside recommendations the remark when it is not
// blank, else the trimmed name; recommendations show their name.
QString chatGroupCollectionTitle(const ChatGroupSummary &group, ChatGroupCollectionMode mode,
                                 const QHash<QString, QString> &remarks);

// The role pill of a member's row: "待同步", "群主", "管理员" or "成员".
QString chatGroupRoleLabel(const QString &role);

// "成员：" + count, then " · 加入：" + local "MM-dd HH:mm" when the join time is
// known.
QString chatGroupSummaryMeta(const ChatGroupSummary &group);

// The join button's label of a recommended group: "申请加入" for an approval
// group, else "加入群聊".
QString chatGroupJoinLabel(const ChatGroupSummary &group);

// What a join answer's "membership_status" means to the list.
enum class ChatGroupJoinOutcome { joined, applied, refused };
ChatGroupJoinOutcome chatGroupJoinOutcomeOf(const QString &membershipStatus);

} // namespace orvat

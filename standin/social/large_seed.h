#pragma once

#include <QString>
#include <QtGlobal>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

class World;

// The account of the large seed (`--seed-large`), and how much it holds.
inline const QString kLargeSeedPhone = QStringLiteral("13900000000");
inline constexpr int kLargeSeedFriends = 5000;
inline constexpr int kLargeSeedConversations = 1000;
inline constexpr int kLargeSeedGroups = kLargeSeedConversations / 3;

// Adds, once, the account 13900000000 "千人会话" with 5 000 friends of varied
// names (sort keys under every letter, some lower-case, some under "#"), 333
// groups of 3 to 12 members, and the preferences of its chats (some pinned,
// some with a remark). One transaction.
void seedLargeAccount(World &world, qint64 now);

// Gives the large account its 1 000 conversations in the IM service, which
// keeps nothing across restarts: the last messages of 667 private chats and
// the 333 groups, dated from minutes to months ago, with unread counts, some
// mentions of the account or of everyone, some pinned. Nothing without the
// account.
void replayLargeConversations(World &world, ImSimService &im, qint64 now);

} // namespace orvat::standin

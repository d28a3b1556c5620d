/*
 * Checks the list operations on IM conversations: sorting, merging a newer batch into a list, and
 * removing by key. All three return a new list in display order, pinned entries first and then
 * newest first, so the tests compare the sequence of target ids.
 */
#include "app/models/im/im_conversation_list.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The title defaults to the target, and a missing time leaves orderedAt unset, which the sorting
// test needs.
ImConversation conversation(const QString &target, std::optional<qint64> orderedMs,
                            bool pinned = false, const QString &title = {})
{
    ImConversation c;
    c.key = {ImConversationKind::c2c, target};
    c.title = title.isEmpty() ? target : title;
    if (orderedMs)
        c.orderedAt = QDateTime::fromMSecsSinceEpoch(*orderedMs, Qt::UTC);
    c.pinned = pinned;
    return c;
}

QStringList targets(const QList<ImConversation> &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c.key.targetId;
    return out;
}

TEST(SortImConversations, PinnedFirstThenNewestAndBlankTargetsDropped)
{
    // With no orderedAt, the update time of 2500 is used and places this entry between 3000 and
    // 2000.
    ImConversation updatedOnly = conversation(QStringLiteral("updated"), std::nullopt);
    updatedOnly.updatedAt = QDateTime::fromMSecsSinceEpoch(2500, Qt::UTC);
    const QList<ImConversation> list{
        conversation(QStringLiteral("recent"), 3000),
        conversation(QStringLiteral(" "), 9000),
        conversation(QStringLiteral("old-pinned"), 10, true),
        conversation(QStringLiteral("timeless"), std::nullopt),
        updatedOnly,
        conversation(QStringLiteral("tie-1"), 2000),
        conversation(QStringLiteral("tie-2"), 2000),
    };
    // The blank target is dropped despite having the newest time, 9000. The two entries at 2000
    // keep their input order, and the one without any time comes last.
    EXPECT_EQ(targets(sortImConversations(list)),
              QStringList({"old-pinned", "recent", "updated", "tie-1", "tie-2", "timeless"}));
}

TEST(MergeImConversations, IncomingEntriesReplaceWholeEntries)
{
    ImConversation renamed = conversation(QStringLiteral("a"), 1000, false, QStringLiteral("新"));
    const auto merged = mergeImConversations(
        {conversation(QStringLiteral("a"), 5000), conversation(QStringLiteral("b"), 2000)},
        {renamed, conversation(QStringLiteral(""), 9000)});
    // The incoming "a" at 1000 replaces the stored one at 5000 although it is older, so "b" at
    // 2000 now leads.
    EXPECT_EQ(targets(merged), QStringList({"b", "a"}));
    EXPECT_EQ(merged[1].title, QStringLiteral("新"));
}

TEST(RemoveImConversations, DropsTheKeysGiven)
{
    const QList<ImConversation> list{conversation(QStringLiteral("a"), 1000),
                                     conversation(QStringLiteral("b"), 2000)};
    const ImConversationKey groupA{ImConversationKind::group, QStringLiteral("a")};
    const ImConversationKey c2cA{ImConversationKind::c2c, QStringLiteral("a")};
    // A group and a private chat may share a target id, so the key with the wrong kind removes
    // nothing; the result is merely sorted.
    EXPECT_EQ(targets(removeImConversations(list, {groupA})), QStringList({"b", "a"}));
    EXPECT_EQ(targets(removeImConversations(list, {c2cA})), QStringList({"b"}));
}

} // namespace

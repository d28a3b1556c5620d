/*
 * Takes a BookmarkGroupOrderDraft through drops, single steps and refreshes, with orders written
 * as space-separated ids so that a failure reads easily. Snapshots built from those ids feed both
 * the constructor and reconcile(), and the tests then compare current(), base() and dirty(). Each
 * test is a plain run of synchronous calls on local drafts.
 */
#include "app/stores/bookmark_group/bookmark_group_order_draft.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

BookmarkGroupsSnapshot snapshotOf(const QStringList &ids)
{
    BookmarkGroupsSnapshot snapshot;
    for (const QString &id : ids)
        snapshot.groups.append({id, id, std::nullopt});
    snapshot.totalCount = ids.size();
    return snapshot;
}

QStringList ids(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(BookmarkGroupOrderDraftTest, ReorderFollowsTheDropIndexRule)
{
    // The target is a gap counted before the dragged group is taken out. For 0 -> 2, removing a
    // shifts c from 2 to 1, so a lands at 1 and gives b a c d. That is why 4 is a valid target for
    // four groups but not a valid source.
    const struct
    {
        qsizetype from;
        qsizetype to;
        const char *expected;
    } cases[] = {
        {0, 2, "b a c d"},                     // dropped before c: one place down
        {0, 4, "b c d a"},                     // dropped at the end
        {3, 0, "d a b c"}, {2, 2, "a b c d"},  // dropped where it was
        {1, 1, "a b c d"}, {-1, 0, "a b c d"}, // out of range: ignored
        {4, 0, "a b c d"}, {0, 5, "a b c d"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        BookmarkGroupOrderDraft draft(snapshotOf(ids("a b c d")));
        draft.reorder(c.from, c.to);
        EXPECT_EQ(draft.current(), ids(c.expected));
        EXPECT_EQ(draft.dirty(), draft.current() != ids("a b c d"));
    }
}

TEST(BookmarkGroupOrderDraftTest, MovesStopAtEitherEnd)
{
    BookmarkGroupOrderDraft draft(snapshotOf(ids("a b c")));
    draft.move(QStringLiteral("a"), -1);
    draft.move(QStringLiteral("c"), +1);
    draft.move(QStringLiteral("x"), +1);
    EXPECT_FALSE(draft.dirty());
    draft.move(QStringLiteral("a"), +1);
    EXPECT_EQ(draft.current(), ids("b a c"));
    // Stepping back restores the base order, so dirty() has to reflect a difference in order and
    // not the mere fact that a move happened.
    draft.move(QStringLiteral("a"), -1);
    EXPECT_FALSE(draft.dirty());
}

TEST(BookmarkGroupOrderDraftTest, ADirtyDraftKeepsItsOrderThroughARefresh)
{
    BookmarkGroupOrderDraft draft(snapshotOf(ids("a b c")));
    draft.move(QStringLiteral("c"), -2);
    ASSERT_EQ(draft.current(), ids("c a b"));
    // b was deleted and d, e created elsewhere meanwhile.
    draft.reconcile(snapshotOf(ids("e a c d")));
    // The draft held c a b: b is gone from the service, c and a keep their dragged order, and the
    // unknown e and d follow in the service's order.
    EXPECT_EQ(draft.current(), ids("c a e d"));
    EXPECT_EQ(draft.base(), ids("e a c d"));
    EXPECT_TRUE(draft.dirty());

    // A clean draft simply follows the service.
    BookmarkGroupOrderDraft clean(snapshotOf(ids("a b c")));
    clean.reconcile(snapshotOf(ids("c b")));
    EXPECT_EQ(clean.current(), ids("c b"));
    EXPECT_FALSE(clean.dirty());
}

} // namespace

/*
 * Takes one merge object through a reset, two merges and a second reset, checking that a repeated
 * id keeps its first position while its latest copy supplies the content.
 */
#include "app/viewmodels/creator/feed_post_merge.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

FeedPost post(qint64 id, const char *title)
{
    FeedPost p;
    p.id = id;
    p.title = QString::fromUtf8(title);
    return p;
}

QList<qint64> idsOf(const PagedPostList &posts)
{
    QList<qint64> ids;
    for (const FeedPost &p : posts)
        ids.append(p.id);
    return ids;
}

TEST(FeedPostMerge, LaterCopiesTakeTheFirstPlaceAndResetForgetsThePositions)
{
    FeedPostMerge merged;
    // Id 1 comes twice in one batch: it stays first but shows "a2".
    merged.reset({post(1, "a"), post(2, "b"), post(1, "a2")});
    EXPECT_EQ(idsOf(merged.items()), (QList<qint64>{1, 2}));
    EXPECT_EQ(merged.items()[0].title, QStringLiteral("a2"));

    // 2 is replaced in place, 3 and 4 go to the end.
    merged.merge({post(3, "c"), post(2, "b2"), post(4, "d"), post(3, "c2")});
    EXPECT_EQ(idsOf(merged.items()), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(merged.items()[1].title, QStringLiteral("b2"));
    EXPECT_EQ(merged.items()[2].title, QStringLiteral("c2"));

    // A list handed out keeps what it had.
    const PagedPostList shown = merged.items();
    merged.merge({post(2, "b3")});
    EXPECT_EQ(shown[1].title, QStringLiteral("b2"));
    merged.reset({post(4, "e")});
    // Id 1 is new again after the reset, so it lands behind 4.
    merged.merge({post(1, "f")});
    EXPECT_EQ(idsOf(merged.items()), (QList<qint64>{4, 1}));
    EXPECT_EQ(idsOf(shown), (QList<qint64>{1, 2, 3, 4}));
}

} // namespace

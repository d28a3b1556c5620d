/*
 * Checks a list of posts stored in pages: size, indexing, iteration and equality treat the pages
 * as one flat sequence, and a copy is unaffected by later changes to its source. The tests build
 * lists with post(), grow them through appendPage(), and read them back by index or flattened by
 * ids().
 */
#include "app/viewmodels/creator/paged_post_list.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

FeedPost post(qint64 id, QString title = {})
{
    FeedPost p;
    p.id = id;
    p.title = std::move(title);
    return p;
}

QList<qint64> ids(const PagedPostList &list)
{
    QList<qint64> out;
    for (const FeedPost &p : list)
        out.append(p.id);
    return out;
}

TEST(PagedPostListTest, IndexesAndIteratesAcrossPagesAndSkipsEmptyOnes)
{
    PagedPostList list{post(1), post(2)};
    // The empty page sits between two filled ones, so index 2 must step over it to reach post 3.
    list.appendPage({});
    list.appendPage({post(3)});
    list.appendPage({post(4), post(5)});

    EXPECT_EQ(list.size(), 5);
    EXPECT_EQ(ids(list), (QList<qint64>{1, 2, 3, 4, 5}));
    for (qsizetype i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].id, i + 1);
    EXPECT_EQ(list.toList().size(), 5);
    EXPECT_TRUE(PagedPostList().isEmpty());
    EXPECT_EQ(PagedPostList().begin(), PagedPostList().end());
}

TEST(PagedPostListTest, ACopyKeepsItsPostsWhenTheOriginalGrowsOrChanges)
{
    PagedPostList original{post(1, QStringLiteral("旧")), post(2)};
    const PagedPostList kept = original;

    original.appendPage({post(3)});
    original.replace(0, post(1, QStringLiteral("新")));

    EXPECT_EQ(ids(kept), (QList<qint64>{1, 2}));
    EXPECT_EQ(kept[0].title, QStringLiteral("旧"));
    EXPECT_EQ(original[0].title, QStringLiteral("新"));
    EXPECT_NE(kept, original);
}

TEST(PagedPostListTest, EqualityComparesPostsWhateverThePaging)
{
    PagedPostList paged{post(1)};
    paged.appendPage({post(2)});
    const PagedPostList whole{post(1), post(2)};

    EXPECT_EQ(paged, whole);
    // The same length with another last id, then a shorter prefix: neither may compare equal.
    EXPECT_NE(paged, (PagedPostList{post(1), post(3)}));
    EXPECT_NE(paged, (PagedPostList{post(1)}));
}

} // namespace
} // namespace orvat

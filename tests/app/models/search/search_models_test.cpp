// The search results as read and merged, the history rules and where the
// keyword is marked.
#include "app/models/search/search_highlight.h"
#include "app/models/search/search_history.h"
#include "app/models/search/search_results_data.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

// Cuts the marked pieces out of the original text, which shows that the spans index that text and
// not a converted copy.
QStringList marked(const QString &text, const QString &keyword)
{
    QStringList out;
    for (const SearchHighlightSpan &span : searchHighlightSpans(text, keyword))
        out.append(text.mid(span.start, span.length));
    return out;
}

TEST(SearchHighlight, MarksEveryOccurrenceOnTheShownText)
{
    struct Case
    {
        const char *text;
        const char *keyword;
        QList<SearchHighlightSpan> spans;
    };
    // Spans are start and length in UTF-16 units, and matching ignores case. Matches do not
    // overlap: in "aaaa" the search for "aa" resumes at 2 after the hit at 0, so the hit at 1 is
    // not reported. An empty keyword marks nothing.
    const Case cases[] = {
        {"Travel travel TRAVEL", "travel", {{0, 6}, {7, 6}, {14, 6}}},
        {"周末旅行，旅行清单", "旅行", {{2, 2}, {5, 2}}},
        // Lowering "İ" gives two units; spans found in a lowered copy would
        // start one unit late per "İ" before them.
        {"İİ İstanbul trip", "TRIP", {{12, 4}}},
        {"aaaa", "aa", {{0, 2}, {2, 2}}},
        {"没有关键词", "", {}},
        {"", "旅行", {}},
        {"路线", "旅行", {}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(searchHighlightSpans(text, QString::fromUtf8(c.keyword)), c.spans) << c.text;
    }
    // Three "İ" stand before "trip", so a span measured on a lowered copy would start at 15
    // instead of 12 and cut out the wrong text.
    EXPECT_EQ(marked(QStringLiteral("İİ İstanbul trip"), QStringLiteral("TRIP")),
              QStringList{QStringLiteral("trip")});
}

TEST(SearchHistory, KeepsTrimmedUniqueRecentFirstAndAtMostTwenty)
{
    const QStringList held{QStringLiteral("咖啡"), QStringLiteral("旅行"), QStringLiteral("露营")};
    // The new entry is trimmed before the comparison, so "  旅行 " matches the held "旅行", which
    // moves to the front instead of appearing twice.
    EXPECT_EQ(searchHistoryAdding(held, QStringLiteral("  旅行 ")),
              (QStringList{QStringLiteral("旅行"), QStringLiteral("咖啡"), QStringLiteral("露营")}));
    // A blank keyword leaves the history as it was.
    EXPECT_EQ(searchHistoryAdding(held, QStringLiteral("   ")), held);
    // Only an exact copy goes: case and inner blanks count.
    EXPECT_EQ(searchHistoryAdding({QStringLiteral("Trip")}, QStringLiteral("trip")),
              (QStringList{QStringLiteral("trip"), QStringLiteral("Trip")}));

    // Builds a full history of twenty entries, newest first, from "k20" down to "k1".
    QStringList full;
    for (int i = 20; i >= 1; --i)
        full.append(QStringLiteral("k%1").arg(i));
    const QStringList after = searchHistoryAdding(full, QStringLiteral("new"));
    // Adding a 21st entry keeps the size at the limit by dropping "k1" from the end.
    ASSERT_EQ(after.size(), kSearchHistoryLimit);
    EXPECT_EQ(after.first(), QStringLiteral("new"));
    EXPECT_EQ(after.last(), QStringLiteral("k2")); // the oldest went

    // Adding would not leave "a" in the list twice, but removing still takes out both copies.
    // Removing an entry that is not held changes nothing.
    const QStringList twice{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
    EXPECT_EQ(searchHistoryRemoving(twice, QStringLiteral("a")), QStringList{QStringLiteral("b")});
    EXPECT_EQ(searchHistoryRemoving(twice, QStringLiteral("c")), twice);
}

json creator(qint64 id, const char *name)
{
    return {{"id", id}, {"display_name", name}};
}

json post(qint64 id, const char *title)
{
    return {{"id", id}, {"title", title}};
}

// A null cursor leaves the "next_cursor" key out instead of writing null, as on a last page.
json page(json items, const char *cursor, bool more)
{
    json page = {{"items", items}, {"has_more", more}};
    if (cursor)
        page["next_cursor"] = cursor;
    return page;
}

TEST(SearchResultsData, ReadsThePagesItCarriesLeniently)
{
    // The "communities" value is a text and not a page, so that section reads as absent while the
    // other two are kept.
    const SearchResultsData all = SearchResultsData::fromJson(
        {{"keyword", "旅行"},
         {"scope", "all"},
         {"creators", page(json::array({creator(1, "阿远")}), "c1", true)},
         {"contents", page(json::array({post(9, "路线")}), nullptr, false)},
         {"communities", "none"}});
    EXPECT_EQ(all.keyword, QStringLiteral("旅行"));
    ASSERT_TRUE(all.creators && all.contents);
    EXPECT_FALSE(all.communities);
    EXPECT_EQ(all.creators->items.first().displayName, QStringLiteral("阿远"));
    EXPECT_EQ(all.creators->nextCursor, QStringLiteral("c1"));

    // The unknown scope "people" falls back to all, and a missing keyword reads as empty. Only a
    // root that is not an object throws.
    const SearchResultsData bare = SearchResultsData::fromJson({{"scope", "people"}});
    EXPECT_EQ(bare.keyword, QString());
    EXPECT_EQ(bare.scope, SearchScope::all);
    EXPECT_FALSE(bare.creators || bare.contents || bare.communities);
    EXPECT_THROW(SearchResultsData::fromJson(json::array()), std::exception);

    // Scope names match exactly, so "Content" with a capital letter is unknown and gives all.
    EXPECT_EQ(searchScopeFromApiValue(QStringLiteral("communities")), SearchScope::communities);
    EXPECT_EQ(searchScopeFromApiValue(QStringLiteral("Content")), SearchScope::all);
    EXPECT_EQ(searchScopeLabels(), (QStringList{QStringLiteral("综合"), QStringLiteral("内容"),
                                                QStringLiteral("UP主"), QStringLiteral("社区")}));
}

// Dereferences the contents page unchecked, so the held results must have one.
QList<qint64> postIds(const HeldSearchResults &held)
{
    QList<qint64> ids;
    for (const FeedPost &p : held.data().contents->items)
        ids.append(p.id);
    return ids;
}

TEST(HeldSearchResults, MergesFurtherPagesById)
{
    // Starts with one creator and two posts, both pages promising more, so the merges below have
    // something to update, extend or leave alone.
    HeldSearchResults held(SearchResultsData::fromJson(
        {{"keyword", "旅行"},
         {"creators", page(json::array({creator(1, "一")}), "c1", true)},
         {"contents", page(json::array({post(1, "a"), post(2, "b")}), "p1", true)}}));

    // A later copy takes the earlier one's place; the creators of `all` stay.
    held.merge(SearchResultsData::fromJson(
                   {{"keyword", "other"},
                    {"creators", page(json::array({creator(2, "二")}), "c2", true)},
                    {"contents", page(json::array({post(2, "b2"), post(3, "c")}), "p2", true)}}),
               SearchScope::all);
    // The keyword of the first answer stays even though the merged one says "other".
    EXPECT_EQ(held.data().keyword, QStringLiteral("旅行"));
    // Post 2 keeps its second position and takes the new title "b2", while post 3 is appended.
    EXPECT_EQ(postIds(held), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(held.data().contents->items[1].title, QStringLiteral("b2"));
    EXPECT_EQ(held.data().contents->nextCursor, QStringLiteral("p2"));
    EXPECT_TRUE(held.data().contents->hasMore);
    // In the all scope the creators page of the answer is ignored completely: neither creator 2
    // nor the cursor "c2" is taken over.
    ASSERT_EQ(held.data().creators->items.size(), 1);
    EXPECT_EQ(held.data().creators->nextCursor, QStringLiteral("c1"));

    // A page absent from the answer keeps the held one; the same cursor again ends paging.
    held.merge(SearchResultsData::fromJson(
                   {{"contents", page(json::array({post(4, "d")}), "p2", true)}}),
               SearchScope::content);
    // The repeated cursor does not discard the page: post 4 is still added. Only hasMore is forced
    // to false, although the answer says true, because asking again with "p2" would bring the same
    // page.
    EXPECT_EQ(postIds(held), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_FALSE(held.data().contents->hasMore);
    EXPECT_EQ(held.data().creators->items.size(), 1);

    // Outside `all` the creators page merges too.
    held.merge(SearchResultsData::fromJson(
                   {{"creators", page(json::array({creator(1, "一改"), creator(5, "五")}), "c9",
                                      false)}}),
               SearchScope::creators);
    // Creator 1 is updated in place and creator 5 appended, the same rule as for posts.
    ASSERT_EQ(held.data().creators->items.size(), 2);
    EXPECT_EQ(held.data().creators->items[0].displayName, QStringLiteral("一改"));
    EXPECT_FALSE(held.data().creators->hasMore);

    // The map follows replacements made in place.
    CreatorSummary followed = *held.creator(5);
    // Changes a local copy; the held results see the change only through replaceCreator.
    followed.isFollowing = true;
    EXPECT_TRUE(held.replaceCreator(followed));
    EXPECT_TRUE(held.data().creators->items[1].isFollowing);
    // No creator with id 77 is held, so the call reports false instead of adding one.
    followed.id = 77;
    EXPECT_FALSE(held.replaceCreator(followed));
}

TEST(HeldSearchResults, AFirstPageRepeatingAnIdShowsItOnce)
{
    // The merge rule holds within one page too: the second post 7 replaces the first at position
    // 0, leaving 7 and 8 with the title "new".
    const HeldSearchResults held(SearchResultsData::fromJson(
        {{"contents", page(json::array({post(7, "old"), post(8, "x"), post(7, "new")}), nullptr,
                           false)}}));
    EXPECT_EQ(postIds(held), (QList<qint64>{7, 8}));
    EXPECT_EQ(held.data().contents->items[0].title, QStringLiteral("new"));
}

} // namespace

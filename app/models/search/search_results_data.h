#pragma once

#include "app/models/community/community_summary.h"
#include "app/models/creator/creator_summary.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/post/feed_post.h"
#include "search_scope.h"

#include <QHash>
#include <optional>

namespace orvat {

// One answer of a results read: the pages of each kind it carries.
struct SearchResultsData
{
    QString keyword;
    SearchScope scope = SearchScope::all;
    std::optional<CursorPage<CreatorSummary>> creators;
    std::optional<CursorPage<FeedPost>> contents;
    std::optional<CursorPage<CommunitySummary>> communities;

    // Lenient: a `keyword` or `scope` missing gives "" or `all`; a page that
    // is no object is absent. A `data` that is no object is a FormatException.
    static SearchResultsData fromJson(const Json &data);

    friend bool operator==(const SearchResultsData &, const SearchResultsData &) = default;
};

// The page a tab lists and pages on: contents for `all` and `content`,
// creators for `creators`, communities for `communities`.
enum class SearchPageKind { creators, contents, communities };
SearchPageKind searchActivePage(SearchScope scope);

// What the page of `kind` says about paging: present, its next cursor
// (trimmed, none when blank) and whether more exist.
struct SearchPageCursor
{
    bool present = false;
    std::optional<QString> nextCursor;
    bool hasMore = false;
};
SearchPageCursor searchPageCursor(const SearchResultsData &data, SearchPageKind kind);

// The results a tab holds, with an id -> position map per page, so merging a
// further page costs that page's length rather than everything held. Items
// sharing an id keep one place: a later copy takes the earlier one's.
class HeldSearchResults
{
public:
    HeldSearchResults() = default;
    explicit HeldSearchResults(SearchResultsData first);

    const SearchResultsData &data() const { return m_data; }

    // Merges a further page. The keyword and scope stay the held ones; a page
    // missing from `next` keeps the held page; otherwise its items follow the
    // held ones (de-duplicated), the next cursor is the new one, and more
    // exist only when the new page says so and its cursor moved on. On the
    // `all` tab the creators keep their first page.
    void merge(SearchResultsData next, SearchScope tab);

    // Puts `creator` / `community` where the item with its id is; false when
    // there is none.
    bool replaceCreator(const CreatorSummary &creator);
    bool replaceCommunity(const CommunitySummary &community);
    std::optional<CreatorSummary> creator(qint64 id) const;
    std::optional<CommunitySummary> community(qint64 id) const;

private:
    SearchResultsData m_data;
    QHash<qint64, qsizetype> m_creatorAt;
    QHash<qint64, qsizetype> m_contentAt;
    QHash<qint64, qsizetype> m_communityAt;
};

} // namespace orvat

/*
 * Turns the state of a search tab into the flat list of rows it shows. A state without results
 * becomes a single status row that fills the view; otherwise the result rows of the scope follow
 * an optional refresh failure and end in a footer. The functions only read the state and build
 * values, so calling them again after each change is enough to bring the page up to date. Row keys
 * tie a row to the same item across those rebuilds.
 */
#include "search_rows.h"

namespace orvat {

namespace {

// `fill` is the height of the view, which lets the row centre its text in it. Only a message with
// `retry` gets a reload button.
SearchRow message(const QString &key, const QString &text, int fill, bool retry = false)
{
    SearchRow row;
    row.kind = SearchRow::Kind::message;
    row.key = key;
    row.text = text;
    row.retry = retry;
    row.fillHeight = fill;
    return row;
}

void addCreators(std::vector<SearchRow> &rows, const SearchRowsInput &input,
                 const QList<CreatorSummary> &creators)
{
    const SearchResultsTabState &state = *input.state;
    for (const CreatorSummary &creator : creators) {
        SearchRow row;
        row.kind = SearchRow::Kind::creator;
        // The prefix keeps keys apart between kinds: creator 5 and post 5 may both be in the
        // combined list, and saved heights are looked up by key.
        row.key = QStringLiteral("search-creator-%1").arg(creator.id);
        row.creator.creator = creator;
        // The callback lets the page put in its own display name; without one the name from the
        // search result is used.
        row.creator.name = input.creatorName ? input.creatorName(creator) : creator.displayName;
        row.creator.keyword = state.keyword();
        // Copied into the row, so the state has to be read again when a follow request starts or
        // ends.
        row.creator.followBusy = state.isFollowBusy(creator.id);
        rows.push_back(std::move(row));
    }
}

void addContents(std::vector<SearchRow> &rows, const SearchRowsInput &input,
                 const QList<FeedPost> &posts)
{
    for (const FeedPost &post : posts) {
        SearchRow row;
        row.kind = SearchRow::Kind::content;
        row.key = QStringLiteral("search-content-%1").arg(post.id);
        row.content.post = post;
        row.content.authorName = input.authorName ? input.authorName(post) : post.author.displayName;
        row.content.keyword = input.state->keyword();
        rows.push_back(std::move(row));
    }
}

SearchRow section(const QString &key, const QString &title, bool showAll)
{
    SearchRow row;
    row.kind = SearchRow::Kind::section;
    row.key = key;
    row.text = title;
    row.showAll = showAll;
    return row;
}

} // namespace

// `input.state` must not be null. Two creators and three posts in the combined scope give nine
// rows: a header, the two creators, a gap, a header, the three posts and the footer.
std::vector<SearchRow> searchRows(const SearchRowsInput &input)
{
    using Body = SearchResultsTabState::Body;
    const SearchResultsTabState &state = *input.state;
    std::vector<SearchRow> rows;
    switch (state.body()) {
    case Body::loading: {
        SearchRow row;
        row.kind = SearchRow::Kind::spinner;
        row.key = QStringLiteral("spinner");
        row.fillHeight = input.fillHeight;
        rows.push_back(row);
        return rows;
    }
    case Body::failed:
        // The only message with a retry, since loading again can't help a missing keyword or an
        // empty result.
        rows.push_back(message(QStringLiteral("failed"), QStringLiteral("搜索失败，请稍后重试"),
                               input.fillHeight, true));
        return rows;
    case Body::noKeyword:
        rows.push_back(message(QStringLiteral("no-keyword"), QStringLiteral("请输入搜索关键词"),
                               input.fillHeight));
        return rows;
    case Body::noResults:
        rows.push_back(message(QStringLiteral("no-results"), QStringLiteral("暂未找到相关结果"),
                               input.fillHeight));
        return rows;
    case Body::list:
        break;
    }

    // A failed refresh leaves the old results in place, so the notice goes above them instead of
    // replacing them. Its button is disabled while a load runs.
    if (state.showsRefreshFailure()) {
        SearchRow row;
        row.kind = SearchRow::Kind::refreshFailure;
        row.key = QStringLiteral("refresh-failure");
        row.text = QStringLiteral("刷新失败，点击重试");
        row.enabled = !state.isLoading();
        rows.push_back(row);
    }
    // Reached only with the list body, as the other bodies have returned; the results are
    // dereferenced on that condition.
    const SearchResultsData &data = state.results()->data();
    switch (state.scope()) {
    case SearchScope::all:
        // A section without items is left out whole, header and gap included. The combined scope
        // may lack either list, so both are tested here.
        if (data.creators && !data.creators->items.isEmpty()) {
            rows.push_back(
                section(QStringLiteral("section-creators"), QStringLiteral("相关UP主"), true));
            addCreators(rows, input, data.creators->items);
            SearchRow gap;
            gap.kind = SearchRow::Kind::gap;
            gap.key = QStringLiteral("gap-creators");
            rows.push_back(gap);
        }
        if (data.contents && !data.contents->items.isEmpty()) {
            rows.push_back(
                section(QStringLiteral("section-contents"), QStringLiteral("精彩内容"), false));
            addContents(rows, input, data.contents->items);
        }
        break;
    case SearchScope::content:
        // The single scopes read their list without a test: a list body for one of them has to
        // come with that list.
        addContents(rows, input, data.contents->items);
        break;
    case SearchScope::creators:
        addCreators(rows, input, data.creators->items);
        break;
    case SearchScope::communities:
        for (const CommunitySummary &community : data.communities->items) {
            SearchRow row;
            row.kind = SearchRow::Kind::community;
            row.key = QStringLiteral("search-community-%1").arg(community.id);
            row.community = community;
            row.joining = state.isJoining(community.id);
            // Communities have no field for the keyword, so it travels in `text`, and the row
            // widget passes it on to the card.
            row.text = state.keyword();
            rows.push_back(std::move(row));
        }
        break;
    }
    // Ends every list body, even one without a next page, because the footer also shows the end
    // and the loading state.
    SearchRow footer;
    footer.kind = SearchRow::Kind::footer;
    footer.key = QStringLiteral("footer");
    footer.footer = state.footer();
    rows.push_back(footer);
    return rows;
}

} // namespace orvat

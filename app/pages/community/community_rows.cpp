/*
 * Turns the page state into the list's rows and the footer's mode, reading the state without
 * changing it. The list holds either one status row or the posts, and the footer stays empty
 * whenever a status row is shown.
 */
#include "community_rows.h"

#include "app/viewmodels/community/community_page_state.h"

namespace orvat {

std::vector<CommunityRow> communityRows(const CommunityPageState &state)
{
    std::vector<CommunityRow> rows;
    const QList<FeedPost> &posts = state.posts();
    // The first match wins. Loading with posts at hand keeps them, whereas a failure replaces
    // them.
    if (state.postsLoading() && posts.isEmpty()) {
        rows.push_back({.kind = CommunityRow::Kind::loading, .key = QStringLiteral("loading")});
        return rows;
    }
    if (state.postsFailed()) {
        rows.push_back({.kind = CommunityRow::Kind::failed, .key = QStringLiteral("failed")});
        return rows;
    }
    if (posts.isEmpty()) {
        rows.push_back({.kind = CommunityRow::Kind::empty, .key = QStringLiteral("empty")});
        return rows;
    }
    const std::optional<CommunitySummary> community = state.community();
    const QString name = community ? community->name : QString();
    rows.reserve(size_t(posts.size()));
    for (const FeedPost &post : posts) {
        CommunityRow row;
        row.kind = CommunityRow::Kind::post;
        // Id 42 gives "post-42", which cannot clash with the status keys. A stable key lets the
        // list find the row's measured height again after a reload.
        row.key = QStringLiteral("post-") + QString::number(post.id);
        row.post = post;
        row.communityName = name;
        row.governance = state.governanceFor(post);
        row.moderating = state.isModerating(post.id);
        rows.push_back(std::move(row));
    }
    return rows;
}

CommunityFooter communityFooter(const CommunityPageState &state)
{
    // A last page also gets no footer button.
    if (state.postsLoading() || state.postsFailed() || state.posts().isEmpty() || !state.hasMore())
        return CommunityFooter::none;
    return state.loadingMore() ? CommunityFooter::loading : CommunityFooter::more;
}

} // namespace orvat

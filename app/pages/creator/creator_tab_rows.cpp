/*
 * Turns one snapshot of the view state into a flat list of rows, top to bottom, for each of the
 * two tabs. Each row gets a kind, a key and the one payload field its kind reads, while the other
 * fields keep their defaults. Nothing is kept between calls, so the same state gives equal rows.
 */
#include "creator_tab_rows.h"

#include "app/viewmodels/creator/creator_detail_view_model.h"

namespace orvat {

namespace {

CreatorTabRow footerRow(CreatorListFooter footer)
{
    CreatorTabRow row;
    row.kind = CreatorTabRow::Kind::footer;
    row.key = QStringLiteral("footer");
    row.footer = footer;
    return row;
}

CreatorTabRow emptyRow(const QString &text)
{
    CreatorTabRow row;
    row.kind = CreatorTabRow::Kind::empty;
    row.key = QStringLiteral("empty");
    row.text = text;
    return row;
}

} // namespace

std::vector<CreatorTabRow> creatorPostsTabRows(const CreatorDetailViewState &state)
{
    std::vector<CreatorTabRow> rows;
    // mid() stops at the end of the list, so a creator with fewer works than the cap simply gets
    // them all.
    const QList<CreatorPinnedWork> pinned =
        state.detail.pinnedWorks.mid(0, CreatorDetail::kMaxPinnedWorks);
    for (const CreatorPinnedWork &work : pinned) {
        CreatorTabRow row;
        row.kind = CreatorTabRow::Kind::pinned;
        // The prefix keeps ids from different sources apart: post 7 is "pinned-7" here, "post-7"
        // below and "community-post-7" on the other tab.
        row.key = QStringLiteral("pinned-") + QString::number(work.postId);
        row.work = work;
        rows.push_back(std::move(row));
    }
    // The filter gets the capped list, the same works that were just added as tiles, not the full
    // list in the detail.
    const QList<FeedPost> posts = creatorPostsWithoutPinned(state.posts, pinned);
    for (const FeedPost &post : posts) {
        CreatorTabRow row;
        row.kind = CreatorTabRow::Kind::post;
        row.key = QStringLiteral("post-") + QString::number(post.id);
        row.post = post;
        rows.push_back(std::move(row));
    }
    // One pinned tile is enough to suppress the empty line.
    if (pinned.isEmpty() && posts.isEmpty())
        rows.push_back(emptyRow(QStringLiteral("TA 暂时还没有发布内容")));
    // Emptiness is judged after the filter, so a creator whose loaded posts are all pinned counts
    // as having an empty list here.
    const CreatorListFooter footer = creatorListFooter(
        posts.isEmpty(), state.hasMorePosts, state.loadingMorePosts, state.postsLoadError);
    if (footer != CreatorListFooter::none)
        rows.push_back(footerRow(footer));
    return rows;
}

std::vector<CreatorTabRow> creatorCommunityTabRows(const CreatorDetailViewState &state)
{
    std::vector<CreatorTabRow> rows;
    const std::optional<CreatorCommunityRef> community = creatorCommunityOf(state.detail);
    // Without a community there is nothing to page through, so this line stands alone with no
    // footer.
    if (!community) {
        rows.push_back(emptyRow(QStringLiteral("这个 UP 主暂时没有创建社区")));
        return rows;
    }
    CreatorTabRow guide;
    guide.kind = CreatorTabRow::Kind::communityGuide;
    guide.key = QStringLiteral("guide");
    guide.community = *community;
    rows.push_back(std::move(guide));
    for (const FeedPost &post : state.communityPosts) {
        CreatorTabRow row;
        row.kind = CreatorTabRow::Kind::communityPost;
        row.key = QStringLiteral("community-post-") + QString::number(post.id);
        row.post = post;
        rows.push_back(std::move(row));
    }
    // This line goes below the guide card, and a footer may still follow it.
    if (state.communityPosts.isEmpty())
        rows.push_back(emptyRow(QStringLiteral("这个社区暂时还没有动态")));
    const CreatorListFooter footer =
        creatorListFooter(state.communityPosts.isEmpty(), state.hasMoreCommunityPosts,
                          state.loadingMoreCommunityPosts, state.communityLoadError);
    if (footer != CreatorListFooter::none)
        rows.push_back(footerRow(footer));
    return rows;
}

} // namespace orvat

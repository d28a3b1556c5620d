/*
 * Turns the home state into list rows: a single loading or empty row, or one row per post in the
 * given order, each with a key that is unique within the list.
 */
#include "home_post_rows.h"

namespace orvat {

std::vector<HomePostRow> homePostRows(const HomeViewState *state,
                                      std::optional<qint64> viewerCreatorId, bool retaining)
{
    std::vector<HomePostRow> rows;
    if (!state) {
        rows.push_back({.kind = HomePostRow::Kind::loading, .key = QStringLiteral("loading")});
        return rows;
    }
    const QList<HomePost> &posts = state->content.newCreatorPosts;
    if (posts.isEmpty()) {
        rows.push_back({.kind = HomePostRow::Kind::empty, .key = QStringLiteral("empty")});
        return rows;
    }
    rows.reserve(std::size_t(posts.size()));
    int index = 0;
    for (const HomePost &post : posts) {
        HomePostRow row;
        // The position keeps keys apart: post 7 at positions 0 and 3 becomes "post-7-0" and
        // "post-7-3".
        row.kind = HomePostRow::Kind::post;
        // A post listed twice still gets two rows.
        row.key = QStringLiteral("post-%1-%2").arg(post.id).arg(index++);
        row.post = post;
        // Without a viewer id no post counts as the viewer's own, so follow is offered on each.
        row.showFollow = !viewerCreatorId || post.creatorId != *viewerCreatorId;
        row.retaining = retaining;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace orvat

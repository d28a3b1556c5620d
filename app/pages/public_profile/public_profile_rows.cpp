/*
 * Turns the profile's view state into the ordered list of rows to show, copying each post into its
 * row.
 */
#include "public_profile_rows.h"

#include "app/viewmodels/public_profile/public_profile_view_model.h"

namespace orvat {

std::vector<PublicProfileRow> publicProfileRows(const PublicUserProfileViewState &state)
{
    std::vector<PublicProfileRow> rows;
    rows.reserve(std::size_t(state.posts.size()) + 1);
    for (qsizetype i = 0; i < state.posts.size(); ++i) {
        PublicProfileRow row;
        row.kind = PublicProfileRow::Kind::post;
        // Post 42 at position 0 gets "post:0:42", and its repeat at position 20 gets "post:20:42".
        row.key = QStringLiteral("post:%1:%2").arg(i).arg(state.posts.at(i).id);
        row.post = state.posts.at(i);
        rows.push_back(std::move(row));
    }
    if (state.posts.isEmpty())
        rows.push_back({PublicProfileRow::Kind::empty, QStringLiteral("empty"), {}});
    // Independent of the notice above: no posts but more to load gives both rows.
    if (state.showAllPosts && state.hasMore) {
        PublicProfileRow more;
        more.kind = PublicProfileRow::Kind::more;
        more.key = QStringLiteral("more");
        more.busy = state.loadingMore;
        rows.push_back(std::move(more));
    }
    return rows;
}

} // namespace orvat

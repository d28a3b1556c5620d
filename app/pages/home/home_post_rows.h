#pragma once

#include "app/models/home/home_content.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace orvat {

// One row of the home's list under its header: the posts' loading card
// (no content yet), the empty block (content without posts) or a post.
struct HomePostRow
{
    enum class Kind { loading, empty, post };

    Kind kind = Kind::post;
    QString key;
    HomePost post;
    // Not on the viewer's own posts.
    bool showFollow = false;
    // The content on screen belongs to the category before: taps go nowhere.
    bool retaining = false;
    // What the row's widget in view asked for at that width.
    int measuredWidth = 0;
    int measuredHeight = 0;

    friend bool operator==(const HomePostRow &, const HomePostRow &) = default;
};

// `state` absent: nothing loaded yet.
std::vector<HomePostRow> homePostRows(const HomeViewState *state,
                                      std::optional<qint64> viewerCreatorId, bool retaining);

// What the rows do when used; the page fills it in.
struct HomePostRowActions
{
    std::function<void(const HomePost &)> openPost;
    std::function<void(const HomePost &)> followPost;
};

} // namespace orvat

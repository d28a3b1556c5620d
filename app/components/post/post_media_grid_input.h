#pragma once

#include <QStringList>
#include <optional>

namespace orvat {

// What a post list knows of a post's images before asking for its media.
struct PostMediaGridInput
{
    // Cells open the album when tapped.
    bool interactive = true;
    qint64 postId = 0;
    // The post's own image addresses, shown when the media service cannot answer.
    QStringList assetUrls;
    std::optional<int> assetCount;
    QString coverUrl;
    // The feed passes none: the grid takes the width it is given.
    std::optional<int> maxWidth;

    bool operator==(const PostMediaGridInput &) const = default;
};

// Whether the post has anything the grid could show: a positive count, an
// image address or a cover.
bool hasPostMediaContent(const PostMediaGridInput &input);

} // namespace orvat

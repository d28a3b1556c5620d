/*
 * Decodes a post's images by two routes into the same PostMediaSet: fromJson for a media answer
 * with its own state and total, fromPostJson for a post's asset list. Both read the list through
 * imagesOf and then reject blank or repeated ids. Only fromJson checks the total against the list;
 * fromPostJson derives completeness from the two.
 */
#include "post_media.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"
#include "app/utils/image_urls.h"

#include <QSet>
#include <limits>

namespace orvat {

using namespace feedjson;

namespace {

const QString kUnknownState = QStringLiteral("未知图片状态");
const QString kBadIdentity = QStringLiteral("图片身份无效");
const QString kBadCount = QStringLiteral("图片数量无效");

// The images under `key`: absent or null is none, anything but a list of
// objects fails.
QList<PostMedia> imagesOf(const Json &data, const char *key)
{
    const Json *images = member(data, key);
    if (!images || images->is_null())
        return {};
    return ApiDecoders::list(*images, [](const Json &element) {
        return PostMedia::fromJson(ApiDecoders::object(element));
    });
}

// Cells and album pages are keyed by asset id: each must be there, once.
void requireDistinctIdentities(const QList<PostMedia> &images)
{
    QSet<QString> seen;
    seen.reserve(images.size());
    for (const PostMedia &image : images) {
        // Trimming serves the blank test only; ids are compared as sent, so "a" and "a " count as
        // different.
        if (image.assetId.trimmed().isEmpty() || seen.contains(image.assetId))
            throw FormatException(kBadIdentity);
        seen.insert(image.assetId);
    }
}

// Narrows to int without wrapping: 3000000000 gives no count. fromJson then fails an available
// set, while fromPostJson uses the number of images.
std::optional<int> countOf(const Json *value)
{
    const std::optional<qint64> count = readNullableInt(value);
    if (!count || *count < std::numeric_limits<int>::min() ||
        *count > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*count);
}

} // namespace

QString PostMedia::displayUrl() const
{
    return firstNonBlankImageUrl({thumbnailUrl, downloadUrl});
}

QString PostMedia::previewDisplayUrl() const
{
    return firstNonBlankImageUrl({previewUrl, downloadUrl, thumbnailUrl});
}

PostMedia PostMedia::fromJson(const Json &data)
{
    PostMedia media;
    media.assetId = readText(member(data, "asset_id"));
    // An item with only "url" fills the preview and the download but not the thumbnail, so
    // displayUrl then gives the download.
    media.thumbnailUrl = firstNonBlankImage(data, {"thumbnail_url", "display_url"});
    media.previewUrl = firstNonBlankImage(data, {"preview_url", "url"});
    media.downloadUrl = firstNonBlankImage(data, {"download_url", "url"});
    return media;
}

PostMediaSet PostMediaSet::fromJson(const Json &data)
{
    const Json *state = member(data, "state");
    const bool available = state && *state == "available";
    if (!available && !(state && *state == "unavailable"))
        throw FormatException(kUnknownState);

    PostMediaSet set;
    set.available = available;
    set.images = imagesOf(data, "images");
    requireDistinctIdentities(set.images);
    set.imageTotal = countOf(member(data, "image_total"));
    const Json *complete = member(data, "complete");
    // The type test must come first, as get<bool> throws on other types. The number 1 or a text
    // reads as not complete.
    set.complete = complete && complete->is_boolean() && complete->get<bool>();
    if (available) {
        const qsizetype listed = set.images.size();
        // With 3 listed images, a total of 5 passes if complete is false and fails if it is true;
        // a total of 2 fails either way. An unavailable set skips this test.
        if (!set.imageTotal || *set.imageTotal < listed || (set.complete && *set.imageTotal != listed))
            throw FormatException(kBadCount);
    }
    const std::optional<qint64> postId = readNullableInt(member(data, "post_id"));
    if (!postId)
        throw FormatException(QStringLiteral("图片结果的 post_id 必须是整数"));
    set.postId = *postId;
    return set;
}

PostMediaSet PostMediaSet::fromPostJson(qint64 postId, const Json &post)
{
    PostMediaSet set;
    set.postId = postId;
    set.available = true;
    set.images = imagesOf(post, "assets");
    requireDistinctIdentities(set.images);
    // With 3 assets, an asset_count of 5 gives an incomplete set; no count gives a total of 3 and
    // a complete one.
    set.imageTotal = countOf(member(post, "asset_count")).value_or(int(set.images.size()));
    set.complete = set.imageTotal == set.images.size();
    return set;
}

} // namespace orvat

/*
 * Stores two facts beside the posts: which asset is the small copy of another, and which posts
 * have their pictures under review.
 */
#include "content_post_media.h"

#include "world/database.h"

namespace orvat::standin {

ContentPostMedia::ContentPostMedia(Database &db)
    : m_db(db)
{}

void ContentPostMedia::setThumbnail(const QString &assetId, const QString &thumbnailAssetId)
{
    // Setting a thumbnail again replaces the earlier one, so an asset has at most one.
    m_db.prepare("INSERT OR REPLACE INTO content_asset_thumbnails (asset_id, thumbnail_asset_id) "
                 "VALUES (?1, ?2)")
        .bindAll(assetId, thumbnailAssetId)
        .run();
}

std::optional<QString> ContentPostMedia::thumbnailOf(const QString &assetId) const
{
    auto row = m_db.prepare(
        "SELECT thumbnail_asset_id FROM content_asset_thumbnails WHERE asset_id = ?1");
    row.bind(1, assetId);
    if (!row.next())
        return std::nullopt;
    return row.text(0);
}

void ContentPostMedia::setUnderReview(qint64 postId, bool underReview)
{
    // The state is the mere presence of a row. Setting it twice or clearing it when absent changes
    // nothing, so callers need not check first.
    if (underReview)
        m_db.prepare("INSERT OR IGNORE INTO content_post_media_reviews (post_id) VALUES (?1)")
            .bind(1, postId)
            .run();
    else
        m_db.prepare("DELETE FROM content_post_media_reviews WHERE post_id = ?1")
            .bind(1, postId)
            .run();
}

bool ContentPostMedia::isUnderReview(qint64 postId) const
{
    auto row = m_db.prepare("SELECT 1 FROM content_post_media_reviews WHERE post_id = ?1");
    row.bind(1, postId);
    return row.next();
}

} // namespace orvat::standin

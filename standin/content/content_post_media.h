#pragma once

#include <QString>
#include <optional>

namespace orvat::standin {

class Database;

// What the media endpoint adds to a post's pictures: the small copy of each
// picture that grid cells load, and the posts whose pictures are under
// review (shown to their author only; everyone else is told "unavailable").
class ContentPostMedia
{
public:
    explicit ContentPostMedia(Database &db);

    void setThumbnail(const QString &assetId, const QString &thumbnailAssetId);
    std::optional<QString> thumbnailOf(const QString &assetId) const;

    void setUnderReview(qint64 postId, bool underReview);
    bool isUnderReview(qint64 postId) const;

private:
    Database &m_db;
};

} // namespace orvat::standin

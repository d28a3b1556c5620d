#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvat {

// A post the creator shows on the homepage ("代表作", "置顶作品").
struct CreatorFeaturedWork
{
    qint64 postId = 0;
    QString title;
    QString coverUrl;
    qint64 viewCount = 0;
    qint64 likeCount = 0;

    static CreatorFeaturedWork fromJson(const Json &data);

    friend bool operator==(const CreatorFeaturedWork &, const CreatorFeaturedWork &) = default;
};

// The works of `data[key]` that name a post (a positive id), in order.
QList<CreatorFeaturedWork> creatorFeaturedWorksFromJson(const Json &data, const char *key);
QList<qint64> creatorFeaturedPostIds(const QList<CreatorFeaturedWork> &works);

// The creator's own homepage document (GET and PATCH "/me/creator-homepage").
// Read leniently: nothing but a non-object fails.
struct CreatorHomepage
{
    QString certificationName;
    QString verifiedAt; // as sent
    QStringList industryTags;
    QString intro;
    qint64 version = 0;
    qint64 communityCount = 0;
    qint64 groupCount = 0;
    QList<CreatorFeaturedWork> featuredWorks;

    static CreatorHomepage fromJson(const Json &data);

    friend bool operator==(const CreatorHomepage &, const CreatorHomepage &) = default;
};

} // namespace orvat

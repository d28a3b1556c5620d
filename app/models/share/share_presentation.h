#pragma once

#include "framework/json/json.h"

#include <QMap>
#include <QString>

namespace orvat {

// The preview card of a share, already filtered by the service for its audience.
struct SharePresentation
{
    QString title = defaultTitle();
    QString summary;
    QString imageUrl;
    QString avatarUrl;
    QString authorName;
    // "follower_count", "post_count", "member_count", "like_count", "comment_count", ...
    QMap<QString, qint64> metrics;

    // Lenient: any value is read as its text, absent or null takes the
    // default, a metric that is no decimal integer is 0, a `metrics` that is
    // not an object is empty, and a value that is not an object reads as {}.
    static SharePresentation fromJson(const Json &json);
    // "Sorvane 分享"
    static QString defaultTitle();

    friend bool operator==(const SharePresentation &, const SharePresentation &) = default;
};

} // namespace orvat

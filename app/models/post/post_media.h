#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One image of a post as the media endpoint lists it.
struct PostMedia
{
    QString assetId;
    QString thumbnailUrl; // "thumbnail_url", else "display_url"
    QString previewUrl;   // "preview_url", else "url"
    QString downloadUrl;  // "download_url", else "url"

    // What a grid cell shows: the thumbnail, else the download.
    QString displayUrl() const;
    // What the full-screen album shows: the preview, else the download, else
    // the thumbnail.
    QString previewDisplayUrl() const;

    // Never throws: a missing or mistyped field reads empty.
    static PostMedia fromJson(const Json &data);

    friend bool operator==(const PostMedia &, const PostMedia &) = default;
};

// The media of one post. Unlike the feed models it is decoded strictly: a
// grid keys its cells by asset id and counts its placeholders from
// `imageTotal`, so an answer it cannot trust fails with a FormatException.
struct PostMediaSet
{
    qint64 postId = 0;
    bool available = false;
    // How many images the post has; null for an unavailable set that says nothing.
    std::optional<int> imageTotal;
    // Every image of the post is listed.
    bool complete = false;
    QList<PostMedia> images;

    // One item of the media endpoint's answer. Fails with "未知图片状态",
    // "图片身份无效" or "图片数量无效", or when "post_id" is no integer.
    static PostMediaSet fromJson(const Json &data);
    // The set read off a post itself (its "assets" and "asset_count"), for a
    // service without the media endpoint: available, complete when the count
    // matches the images. Fails with "图片身份无效".
    static PostMediaSet fromPostJson(qint64 postId, const Json &post);

    friend bool operator==(const PostMediaSet &, const PostMediaSet &) = default;
};

} // namespace orvat

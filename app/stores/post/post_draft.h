#pragma once

#include "framework/json/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// The composer a draft belongs to, as it was opened: one draft file per
// account, build and entry point. A community chosen later inside the
// composer does not move the draft.
struct PostDraftScope
{
    QString accountId;
    QString environment;
    QString apiBaseUrl;
    QString postType; // "personal" or "creator"
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    std::optional<qint64> activityTopicId;

    // A scope of this build (its environment and API base).
    static PostDraftScope forBuild(QString accountId, QString postType,
                                   std::optional<qint64> communityId,
                                   std::optional<qint64> activityId,
                                   std::optional<qint64> activityTopicId);

    // 64 lower-case hex characters: SHA-256 of the compact JSON array of the
    // seven fields in order, absent ones as null.
    QString storageKey() const;

    friend bool operator==(const PostDraftScope &, const PostDraftScope &) = default;
};

struct PostDraftTopic
{
    qint64 id = 0;
    QString name;

    OrderedJson toJson() const;
    // FormatException when `id` is not an integer or `name` not a string.
    static PostDraftTopic fromJson(const OrderedJson &json);

    friend bool operator==(const PostDraftTopic &, const PostDraftTopic &) = default;
};

struct PostDraftImage
{
    QByteArray bytes; // the image file's bytes, never empty once decoded
    QString fileName;
    QString mimeType;
    std::optional<QString> assetId; // only for an upload that had completed

    OrderedJson toJson() const;
    // FormatException "草稿图片为空" for empty bytes; others for wrong types.
    static PostDraftImage fromJson(const OrderedJson &json);

    friend bool operator==(const PostDraftImage &, const PostDraftImage &) = default;
};

// An unfinished post kept on this machine only.
struct PostDraft
{
    static constexpr int maxImages = 9;

    QString content; // as typed, never trimmed
    QList<PostDraftImage> images;
    QList<PostDraftTopic> topics;
    std::optional<qint64> communityId;
    std::optional<QString> communityName;
    std::optional<QString> locationText;
    bool showLocation = true;

    // Every key present, in the file's order; absent values as null.
    OrderedJson toJson() const;
    // FormatException "草稿超出发布限制" for more than nine images, the image
    // errors of PostDraftImage, and others for a field of the wrong type.
    static PostDraft fromJson(const OrderedJson &json);

    friend bool operator==(const PostDraft &, const PostDraft &) = default;
};

} // namespace orvat

#pragma once

#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace orvat {

// One interest or category of a creator; only its name is shown.
struct CreatorTaxonomyItem
{
    QString name;

    static CreatorTaxonomyItem fromJson(const Json &data);

    friend bool operator==(const CreatorTaxonomyItem &, const CreatorTaxonomyItem &) = default;
};

// A creator's handles on outside services.
struct CreatorContacts
{
    QString weibo;
    QString xiaohongshu;
    QString bilibili;

    // At least one handle is more than blanks.
    bool hasAny() const;

    static CreatorContacts fromJson(const Json &data);

    friend bool operator==(const CreatorContacts &, const CreatorContacts &) = default;
};

// A creator ("UP 主") as every creator list shows it. Also the key of the
// per-card providers, hence the hash.
struct CreatorSummary
{
    qint64 id = 0;
    QString displayName = QStringLiteral("未命名 UP 主");
    QString avatarUrl;
    QString intro;
    qint64 followerCount = 0;
    qint64 likeCount = 0;
    qint64 postCount = 0;
    qint64 communityCount = 0;
    std::optional<QDateTime> startedAt;
    qint64 featuredCount = 0;
    CreatorContacts contacts;
    bool isFollowing = false;
    bool isSelf = false;
    QString coverUrl;
    QList<CreatorTaxonomyItem> mainInterests;
    QList<CreatorTaxonomyItem> categories;

    // The fields a copy may replace; an empty member keeps the current value.
    struct Changes
    {
        std::optional<QString> avatarUrl;
        std::optional<CreatorContacts> contacts;
        std::optional<QString> coverUrl;
        std::optional<QString> displayName;
        std::optional<qint64> followerCount;
        std::optional<bool> isFollowing;
    };
    CreatorSummary copyWith(const Changes &changes) const;

    // Lenient: a missing or mistyped field takes its default.
    static CreatorSummary fromJson(const Json &data);

    friend bool operator==(const CreatorSummary &, const CreatorSummary &) = default;
};

size_t qHash(const CreatorTaxonomyItem &item, size_t seed = 0);
size_t qHash(const CreatorContacts &contacts, size_t seed = 0);
size_t qHash(const CreatorSummary &summary, size_t seed = 0);

} // namespace orvat

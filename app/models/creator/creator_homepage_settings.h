#pragma once

#include "creator_homepage.h"
#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The creator's handles or links on three outside services, each trimmed on
// the way in and out; blank is absent.
struct CreatorSocialLinks
{
    std::optional<QString> xiaohongshu;
    std::optional<QString> weibo;
    std::optional<QString> bilibili;

    // Trims each value and drops the blank ones.
    static CreatorSocialLinks of(const QString &xiaohongshu, const QString &weibo,
                                 const QString &bilibili);
    static CreatorSocialLinks fromJson(const Json &data);
    // Always the three keys, null for an absent link.
    OrderedJson toJson() const;

    friend bool operator==(const CreatorSocialLinks &, const CreatorSocialLinks &) = default;
};

struct CreatorHomepageCommunityOption
{
    qint64 id = 0;
    QString name = QStringLiteral("社区");

    static CreatorHomepageCommunityOption fromJson(const Json &data);

    friend bool operator==(const CreatorHomepageCommunityOption &,
                           const CreatorHomepageCommunityOption &) = default;
};

// How the creator's public homepage looks (GET and PATCH
// "/me/creator-homepage-settings"). Read leniently.
struct CreatorHomepageSettings
{
    static constexpr int maxFeaturedWorks = 3;

    qint64 creatorId = 0;
    QString coverUrl;
    QString coverCropRatio = defaultCoverCropRatio();
    qint64 version = 0;
    QList<CreatorFeaturedWork> featuredWorks; // at most maxFeaturedWorks
    CreatorSocialLinks socialLinks;
    std::optional<qint64> entryCommunityId;
    QList<CreatorHomepageCommunityOption> availableCommunities;

    static QString defaultCoverCropRatio() { return QStringLiteral("39:19"); }
    static CreatorHomepageSettings fromJson(const Json &data);

    friend bool operator==(const CreatorHomepageSettings &,
                           const CreatorHomepageSettings &) = default;
};

// The cover crop ratios (width:height) in the order they are offered.
const QStringList &creatorCoverCropRatios();
bool isCreatorCoverCropRatio(const QString &ratio);

} // namespace orvat

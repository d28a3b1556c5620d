#pragma once

#include "app/models/creator/creator_homepage.h"
#include "app/models/creator/creator_homepage_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The "If-Match" value of a creator document's version: the decimal number
// in double quotes (7 goes as "7", three characters).
QByteArray creatorIfMatch(qint64 version);

// One save of the homepage settings. The cover and the entry community go
// out only when given.
struct CreatorHomepageSettingsUpdate
{
    qint64 version = 0;
    std::optional<QString> coverAssetId;
    QString coverCropRatio;
    QList<qint64> featuredPostIds;
    CreatorSocialLinks socialLinks;
    std::optional<qint64> entryCommunityId;

    friend bool operator==(const CreatorHomepageSettingsUpdate &,
                           const CreatorHomepageSettingsUpdate &) = default;
};

// The signed-in creator's homepage documents. Every write is versioned
// ("If-Match") and answers the saved document; failures are ApiException
// (business code 40904 when another save won).
class CreatorProfileRepository
{
public:
    virtual ~CreatorProfileRepository() = default;

    virtual QCoro::Task<CreatorHomepage> fetchCreatorHomepage() = 0;
    // `intro` goes trimmed.
    virtual QCoro::Task<CreatorHomepage>
    updateCreatorHomepage(qint64 version, QList<qint64> featuredPostIds, QString intro) = 0;
    virtual QCoro::Task<CreatorHomepageSettings> fetchCreatorHomepageSettings() = 0;
    virtual QCoro::Task<CreatorHomepageSettings>
    updateCreatorHomepageSettings(CreatorHomepageSettingsUpdate update) = 0;
};

} // namespace orvat

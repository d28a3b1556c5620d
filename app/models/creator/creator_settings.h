#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat {

struct CreatorInterest
{
    QString id;
    QString name;

    static CreatorInterest fromJson(const Json &data);

    friend bool operator==(const CreatorInterest &, const CreatorInterest &) = default;
};

// A change of the main interests under the platform's review.
struct CreatorInterestChange
{
    QString status;                   // "pending", "approved", "rejected"
    QList<CreatorInterest> interests; // the ones asked for
    std::optional<QString> reviewReasonNote;

    static CreatorInterestChange fromJson(const Json &data);

    friend bool operator==(const CreatorInterestChange &, const CreatorInterestChange &) = default;
};

// The creator's own settings (GET and PUT "/me/creator-settings"). Read
// leniently, except `creatorInterestVersion`: without a non-negative whole
// number there the document fails with FormatException
// "creator_interest_version 无效", since an interest change could not be sent.
struct CreatorSettings
{
    bool watermarkEnabled = false;
    QString watermarkPosition = QStringLiteral("bottom_right");
    QString watermarkContent = QStringLiteral("user_nickname");
    QString defaultPublishVisibility = QStringLiteral("public");
    QString directMessagePolicy = QStringLiteral("everyone");
    bool autoReplyEnabled = false;
    std::optional<QString> autoReplyContent;
    QString certificationType = QStringLiteral("verified_creator");
    QString certificationName;
    QList<CreatorInterest> mainInterests;
    std::optional<CreatorInterestChange> pendingInterestChange;
    qint64 creatorInterestVersion = 0;
    std::optional<QString> certifiedAt;
    std::optional<QString> certificationExpiresAt;
    qint64 version = 0;

    static CreatorSettings fromJson(const Json &data);

    // What differs from this copy. `clearAutoReplyContent` makes the reply
    // absent whatever `autoReplyContent` says; otherwise a given value
    // replaces it and an omitted one keeps it.
    struct Changes
    {
        std::optional<QString> autoReplyContent;
        std::optional<bool> autoReplyEnabled;
        bool clearAutoReplyContent = false;
        std::optional<QString> directMessagePolicy;
        std::optional<std::optional<CreatorInterestChange>> pendingInterestChange;
    };
    CreatorSettings copyWith(const Changes &changes) const;

    friend bool operator==(const CreatorSettings &, const CreatorSettings &) = default;
};

} // namespace orvat

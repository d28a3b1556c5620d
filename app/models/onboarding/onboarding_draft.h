#pragma once

#include "framework/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// What onboarding has collected so far. The chosen avatar stays on the device
// until it is uploaded; interests live only in memory.
struct OnboardingDraft
{
    std::optional<QString> nickname; // as typed, untrimmed
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    std::optional<QByteArray> avatarBytes;
    std::optional<QString> defaultAvatarId; // a built-in avatar
    std::optional<QString> fileName;
    std::optional<QString> mimeType;
    QStringList interestIds; // in the order chosen, each once

    static constexpr int minimumInterests = 3;

    bool canComplete() const { return interestIds.size() >= minimumInterests; }
    // An uploaded avatar the service can be told about.
    bool hasUploadedAvatar() const;

    // The draft as kept in the preferences: exactly the keys default_avatar_id,
    // bytes (Base64, only without a built-in avatar), nickname, file_name,
    // mime_type, asset_id and url, absent values as null.
    OrderedJson toStoredJson() const;

    friend bool operator==(const OnboardingDraft &, const OnboardingDraft &) = default;
};

} // namespace orvat

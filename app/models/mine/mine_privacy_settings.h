#pragma once

#include "framework/json/json.h"

#include <QString>

namespace orvat {

// The account's privacy settings at the service.
struct MinePrivacySettings
{
    // "public", "friends" or "private"; "public" when the service sent none.
    QString postVisibility = QStringLiteral("public");

    static MinePrivacySettings fromJson(const Json &data);

    friend bool operator==(const MinePrivacySettings &, const MinePrivacySettings &) = default;
};

} // namespace orvat

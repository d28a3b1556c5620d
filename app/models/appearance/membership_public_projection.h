#pragma once

#include "framework/json/json.h"

#include <QString>
#include <chrono>
#include <optional>

namespace orvat {

// What a user's profile shows of their appearance, as the service evaluated
// it for a limited time. Every failure reads as the empty projection.
struct MembershipPublicProjection
{
    bool badgeVisible = false;
    std::optional<QString> frameUri; // an https address of the artwork
    std::optional<QString> themeUri;
    std::optional<QString> frameId;              // only ids with packaged artwork
    QString themeId = QStringLiteral("default"); // packaged artwork, else "default"
    std::chrono::milliseconds lifetime{0};

    // No badge, no frame, the default theme, no lifetime.
    static const MembershipPublicProjection &empty();
    static MembershipPublicProjection fromJson(const Json &data);

    friend bool operator==(const MembershipPublicProjection &,
                           const MembershipPublicProjection &) = default;
};

} // namespace orvat

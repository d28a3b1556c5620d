#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// The frame artwork that ships with the app: "member_frame_01" … "_06".
namespace MembershipFrameAssets {
QStringList ids();
// The packaged asset path ("assets/images/…webp"), none for any other id.
std::optional<QString> path(const std::optional<QString> &id);
} // namespace MembershipFrameAssets

// The theme artwork that ships with the app: "member_theme_01" … "_03".
namespace MembershipThemeAssets {
QStringList ids();
// None for "default", null and every unknown id.
std::optional<QString> path(const std::optional<QString> &id);
} // namespace MembershipThemeAssets

// Where the avatar sits in a frame's artwork, in pixels of its 512-pixel
// square: the inner diameter the avatar fills and the avatar's centre.
struct MembershipFrameGeometry
{
    double innerDiameter = 0;
    double centreX = 0;
    double centreY = 0;
};
inline constexpr double membershipFrameArtworkSide = 512.0;
// None for an id without a row: no frame is drawn.
std::optional<MembershipFrameGeometry> membershipFrameGeometry(const std::optional<QString> &id);

// The anchored, case-sensitive id patterns.
bool isMembershipFrameId(const QString &id);
bool isMembershipThemeId(const QString &id);

} // namespace orvat

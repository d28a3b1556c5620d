/*
 * Reads the public appearance of a profile without ever rejecting the reply over a bad member. The
 * validity period comes first, and without a sound one the whole projection is empty. After that
 * each part stands alone: a bad frame, theme or badge falls back to its default and leaves the
 * others in place.
 */
#include "membership_public_projection.h"

#include "appearance_snapshot.h"
#include "membership_artwork.h"

#include <QDateTime>

namespace orvat {

namespace {

std::optional<QDateTime> instant(const Json &data, const char *key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        return std::nullopt;
    // Accepts ISO 8601 text with or without milliseconds; anything else counts as absent.
    const QDateTime parsed =
        QDateTime::fromString(toQString(it->get<std::string>()), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

std::optional<QString> text(const Json &data, const char *key)
{
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get<std::string>());
}

std::optional<QString> httpsText(const Json &data, const char *key)
{
    const std::optional<QString> value = text(data, key);
    if (!value)
        return std::nullopt;
    const QUrl uri(*value, QUrl::StrictMode);
    if (!isTrustedArtworkUri(uri))
        return std::nullopt;
    // Returns the parsed address written out again, which may differ from the service's spelling.
    return uri.toString();
}

} // namespace

const MembershipPublicProjection &MembershipPublicProjection::empty()
{
    // One shared value, built on first use; fromJson returns copies of it.
    static const MembershipPublicProjection value;
    return value;
}

MembershipPublicProjection MembershipPublicProjection::fromJson(const Json &data)
{
    if (!data.is_object())
        return empty();
    const std::optional<QDateTime> evaluated = instant(data, "evaluated_at");
    const std::optional<QDateTime> validUntil = instant(data, "valid_until");
    // An end equal to the start is refused too, so a filled projection has a lifetime above zero.
    if (!evaluated || !validUntil || *validUntil <= *evaluated)
        return empty();

    MembershipPublicProjection projection;
    const std::optional<QString> frameId = text(data, "frame_id");
    const std::optional<QString> themeId = text(data, "theme_id");
    // An address counts only beside an id of the known pattern; without one, even a good address
    // is dropped.
    if (frameId && isMembershipFrameId(*frameId))
        projection.frameUri = httpsText(data, "frame_uri");
    if (themeId && isMembershipThemeId(*themeId))
        projection.themeUri = httpsText(data, "theme_uri");
    const auto badge = data.find("badge_visible");
    projection.badgeVisible = badge != data.end() && badge->is_boolean() && badge->get<bool>();
    // Independent of the address: a known frame id is kept even when frame_uri was refused.
    if (MembershipFrameAssets::path(frameId))
        projection.frameId = frameId;
    if (MembershipThemeAssets::path(themeId))
        projection.themeId = *themeId;
    // A length, not a moment: from 08:00:00 to 08:15:00 gives 900000 ms. Whoever holds the
    // projection has to count from a start of their own.
    projection.lifetime = std::chrono::milliseconds(evaluated->msecsTo(*validUntil));
    return projection;
}

} // namespace orvat

// The profile appearance the service sends: the whole snapshot with its
// resources, one set of values, what became of a command, and any user's
// public projection.
//
// Input: any bytes, read as the `data` of a reply; every decoder reads it.
// Invariants:
// - no decoder crashes or trips a sanitizer;
// - the strict records are read or refused with the one appearance error
//   (an ApiException the client passes on), never another error;
// - the public projection never fails: what it cannot read is the empty one,
//   and what it gives names only packaged artwork and https addresses;
// - values read and written back into a command that changes all three
//   fields read the same; a snapshot's own answers (usable, resource) hold.

#include "app/models/appearance/appearance_command.h"
#include "app/models/appearance/appearance_operation.h"
#include "app/models/appearance/appearance_snapshot.h"
#include "app/models/appearance/appearance_values.h"
#include "app/models/appearance/membership_artwork.h"
#include "app/models/appearance/membership_public_projection.h"
#include "app/models/appearance/membership_resource_name.h"
#include "fuzz/support/rest_decoding.h"

#include <cstddef>
#include <cstdint>

using namespace orvat;

namespace {

void checkValues(const Json &data)
{
    const auto values =
        fuzz::decodeLikeTheClient("AppearanceValues", [&] { return AppearanceValues::decode(data); });
    if (!values)
        return;
    const AppearanceCommand command{QStringLiteral("op"), 1, AppearanceCommandKind::saveAppearance,
                                    AppearanceField::all(), *values};
    const Json written = parseJson(toJsonBytes(command.toJson()));
    const auto again = fuzz::decodeLikeTheClient("AppearanceValues written back",
                                                 [&] { return AppearanceValues::decode(written); });
    fuzz::check(again == values, "values written into a command read the same");
    membershipResourceName(values->frameId);
    membershipResourceName(values->themeId);
}

void checkSnapshot(const Json &data)
{
    const auto snapshot = fuzz::decodeLikeTheClient(
        "AppearanceSnapshot", [&] { return AppearanceSnapshot::decode(data); });
    if (!snapshot)
        return;
    for (const AppearanceResource &resource : snapshot->resources) {
        fuzz::check(snapshot->resource(resource.id) != nullptr,
                    "a snapshot finds each of its resources by id");
        if (resource.uri && resource.usable() && !isMembershipFrameId(resource.id) &&
            !isMembershipThemeId(resource.id))
            fuzz::check(isTrustedArtworkUri(*resource.uri),
                        "a usable resource without packaged artwork has a trusted address");
        snapshot->usable(resource.id);
    }
    snapshot->usable(snapshot->effective.frameId);
    snapshot->usable(snapshot->effective.themeId);
}

void checkProjection(const Json &data)
{
    MembershipPublicProjection projection;
    try {
        projection = MembershipPublicProjection::fromJson(data);
    } catch (const std::exception &e) {
        fuzz::fail(std::string("the public projection never fails, yet: ") + e.what());
    }
    if (projection.frameId)
        fuzz::check(isMembershipFrameId(*projection.frameId),
                    "a projected frame is packaged artwork");
    fuzz::check(projection.themeId == QLatin1String("default") ||
                    isMembershipThemeId(projection.themeId),
                "a projected theme is packaged artwork or the default");
    for (const auto &uri : {projection.frameUri, projection.themeUri}) {
        if (uri)
            fuzz::check(isTrustedArtworkUri(QUrl(*uri)), "a projected address is https");
    }
    fuzz::check(projection.lifetime.count() >= 0, "a projection's lifetime is not negative");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<Json> value = fuzz::inputAsJson(data, size);
    if (!value)
        return 0;
    checkValues(*value);
    checkSnapshot(*value);
    fuzz::decodeLikeTheClient("AppearanceResource",
                              [&] { return AppearanceResource::decode(*value); });
    fuzz::decodeLikeTheClient("AppearanceOperation",
                              [&] { return AppearanceOperation::decode(*value); });
    checkProjection(*value);
    return 0;
}

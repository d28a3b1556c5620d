/*
 * Decodes the appearance state with its artwork list and answers whether an id can be drawn.
 * Decoding is all or nothing, since each nested decoder throws through appearancejson::fail. The
 * lookups then work on the decoded list, combining the service's available flag with packaged
 * artwork or an acceptable address.
 */
#include "appearance_snapshot.h"

#include "appearance_json.h"
#include "membership_artwork.h"

#include <algorithm>
#include <limits>

namespace orvat {

bool isTrustedArtworkUri(const QUrl &uri)
{
    // QUrl lowercases the scheme, so "HTTPS" passes as well. The public projection applies this
    // same test to its addresses.
    return uri.isValid() && uri.scheme() == QLatin1String("https") && !uri.host().isEmpty() &&
           uri.userInfo().isEmpty();
}

bool AppearanceResource::usable() const
{
    if (!available)
        return false;
    // Packaged artwork needs no address, so a missing or unacceptable uri does not matter for
    // these ids.
    if (MembershipFrameAssets::path(id) || MembershipThemeAssets::path(id))
        return true;
    return uri && isTrustedArtworkUri(*uri);
}

AppearanceResource AppearanceResource::decode(const Json &json)
{
    const Json &object = appearancejson::requireObject(json);
    AppearanceResource resource;
    resource.id = appearancejson::requiredText(object, "id");
    resource.available = appearancejson::requiredBool(object, "available");
    // The revision must be present and not null, but its value is neither type-checked nor kept.
    const auto revision = object.find("revision");
    if (revision == object.end() || revision->is_null())
        appearancejson::fail();
    const auto uri = object.find("uri");
    if (uri != object.end() && !uri->is_null()) {
        if (!uri->is_string())
            appearancejson::fail();
        // A string that does not parse leaves uri empty and keeps the resource; a uri of another
        // type rejects the whole snapshot.
        const QUrl parsed(toQString(uri->get<std::string>()), QUrl::StrictMode);
        if (parsed.isValid())
            resource.uri = parsed;
    }
    return resource;
}

AppearanceSnapshot AppearanceSnapshot::decode(const Json &json)
{
    const Json &object = appearancejson::requireObject(json);
    AppearanceSnapshot snapshot;
    const auto revision = object.find("revision");
    if (revision == object.end() || !revision->is_number_integer())
        appearancejson::fail();
    // Non-negative numbers are parsed as unsigned. The limit is tested before the cast, because
    // 9223372036854775808 would otherwise turn negative.
    if (revision->is_number_unsigned()) {
        if (revision->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            appearancejson::fail();
        snapshot.revision = qint64(revision->get<quint64>());
    } else {
        snapshot.revision = revision->get<qint64>();
    }
    if (snapshot.revision < 0)
        appearancejson::fail();
    // Checked up front because at() on a missing key would throw the JSON library's own exception
    // instead of the ApiException.
    if (!object.contains("preferences") || !object.contains("effective"))
        appearancejson::fail();
    snapshot.preferences = AppearanceValues::decode(object.at("preferences"));
    snapshot.effective = AppearanceValues::decode(object.at("effective"));
    const auto restore = object.find("restore_preferences");
    if (restore != object.end() && !restore->is_null())
        snapshot.restorePreferences = AppearanceValues::decode(*restore);
    const auto resources = object.find("resources");
    if (resources == object.end() || !resources->is_array())
        appearancejson::fail();
    for (const Json &item : *resources)
        snapshot.resources.append(AppearanceResource::decode(item));
    return snapshot;
}

bool AppearanceSnapshot::usable(const std::optional<QString> &id) const
{
    if (!id || *id == QLatin1String("default"))
        return true;
    // If an id occurs twice, one usable entry is enough here, while resource() returns the first
    // entry whether usable or not.
    return std::any_of(resources.begin(), resources.end(),
                       [&](const AppearanceResource &r) { return r.id == *id && r.usable(); });
}

// The pointer refers into resources: it lasts only as long as this snapshot and its unmodified
// list. Null when no id matches.
const AppearanceResource *AppearanceSnapshot::resource(const QString &id) const
{
    for (const AppearanceResource &resource : resources) {
        if (resource.id == id)
            return &resource;
    }
    return nullptr;
}

} // namespace orvat

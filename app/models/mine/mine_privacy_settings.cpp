/*
 * Reads the post visibility, which becomes "public" when the member is missing or null.
 */
#include "mine_privacy_settings.h"

#include "mine_json_values.h"

namespace orvat {

MinePrivacySettings MinePrivacySettings::fromJson(const Json &data)
{
    MinePrivacySettings settings;
    settings.postVisibility = mine_json::textOr(data, "post_visibility", QStringLiteral("public"));
    return settings;
}

} // namespace orvat

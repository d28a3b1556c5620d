/*
 * Reads the three service switches and the provider's state from a status answer, leaving the
 * defaults, all off, when the answer is no object.
 */
#include "companion_status.h"

#include "framework/json/json.h"

namespace orvat {

namespace {
bool isTrue(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}
} // namespace

CompanionStatus CompanionStatus::fromJson(const nlohmann::json &object)
{
    CompanionStatus status;
    if (!object.is_object())
        return status;
    status.enabled = isTrue(object, "enabled");
    // An enabled service implies viewable history: `enabled` true with `history_enabled` false
    // still gives historyEnabled true.
    status.historyEnabled = isTrue(object, "history_enabled") || status.enabled;
    status.salesEnabled = isTrue(object, "sales_enabled");
    const auto provider = object.find("provider_status");
    if (provider != object.end())
        status.providerStatus = jsonValueText(*provider);
    return status;
}

} // namespace orvat

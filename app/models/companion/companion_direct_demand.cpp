/*
 * Decodes the services and limits a direct demand is checked against, and throws with a
 * user-facing text instead of filling gaps with defaults. The limits are read first and then
 * judged together.
 */
#include "companion_direct_demand.h"

namespace orvat {

CompanionDirectDemandService CompanionDirectDemandService::fromJson(const Json &object)
{
    CompanionDirectDemandService s;
    s.serviceType = companionTextAt(object, "service_type");
    s.serviceLabel = companionTextAt(object, "service_label");
    s.locationName = companionTextAt(object, "location_name");
    s.timezone = companionTextAt(object, "timezone");
    // The zone is read without the default that companionTimezone applies, so a missing one fails.
    // An empty location name is accepted.
    if (s.serviceType.isEmpty() || s.serviceLabel.isEmpty() ||
        s.timezone != QLatin1String("Asia/Shanghai"))
        throw CompanionFormatException(QStringLiteral("服务类型信息不完整，请重新加载"));
    return s;
}

CompanionDirectDemandOptions CompanionDirectDemandOptions::fromJson(const Json &object)
{
    CompanionDirectDemandOptions o;
    o.services = CompanionPage<CompanionDirectDemandService>::fromJson(object);
    o.minDurationMinutes = companionIntAt(object, "min_duration_minutes");
    o.maxDurationMinutes = companionIntAt(object, "max_duration_minutes");
    o.maxAdults = companionIntAt(object, "max_adults");
    o.maxChildren = companionIntAt(object, "max_children");
    o.termsVersion = companionIntAt(object, "terms_version");
    o.rules = companionTextAt(object, "rules");
    // Missing numbers read as 0, which fails each lower bound of 1. A missing `max_children`
    // passes and means that no children are allowed.
    const bool valid = o.minDurationMinutes >= 1 && o.maxDurationMinutes >= o.minDurationMinutes &&
                       o.maxAdults >= 1 && o.maxChildren >= 0 && o.termsVersion >= 1 &&
                       !o.rules.isEmpty();
    if (!valid)
        throw CompanionFormatException(QStringLiteral("发单要求信息不完整，请重新加载"));
    return o;
}

} // namespace orvat

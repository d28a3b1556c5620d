#pragma once

#include "companion_page.h"

#include <QString>

namespace orvat {

// A service the direct-demand form offers. Valid only with a type, a label
// and the zone "Asia/Shanghai"; otherwise "服务类型信息不完整，请重新加载".
struct CompanionDirectDemandService
{
    QString serviceType;
    QString serviceLabel;
    QString locationName;
    QString timezone;

    static CompanionDirectDemandService fromJson(const Json &object);
    friend bool operator==(const CompanionDirectDemandService &,
                           const CompanionDirectDemandService &) = default;
};

// What a direct demand may ask for. Decoding fails as a whole with
// "发单要求信息不完整，请重新加载" when a limit is out of its range or the
// rules are empty.
struct CompanionDirectDemandOptions
{
    CompanionPage<CompanionDirectDemandService> services;
    qint64 minDurationMinutes = 0;
    qint64 maxDurationMinutes = 0;
    qint64 maxAdults = 0;
    qint64 maxChildren = 0;
    qint64 termsVersion = 0;
    QString rules;

    static CompanionDirectDemandOptions fromJson(const Json &object);
    friend bool operator==(const CompanionDirectDemandOptions &,
                           const CompanionDirectDemandOptions &) = default;
};

} // namespace orvat

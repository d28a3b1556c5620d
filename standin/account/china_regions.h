#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>
#include <optional>

namespace orvat::standin {

struct RegionNode
{
    QString code;
    QString name;
    QList<RegionNode> children;
};

// The catalogue the stand-in serves: a handful of real places (with a
// municipality and a city without districts), or, full size, those followed
// by generated provinces up to 34, eleven cities each, nine districts a city
// (about 340 cities and 3 000 districts in all).
const QList<RegionNode> &chinaRegions(bool fullSize);
OrderedJson chinaRegionsJson(bool fullSize);

struct RegionPath
{
    const RegionNode *province = nullptr;
    const RegionNode *city = nullptr;
    const RegionNode *district = nullptr; // none for a city without districts
};

// The places the three codes name, if they form one path of the catalogue
// (the district empty exactly when the city has no districts).
std::optional<RegionPath> regionPath(bool fullSize, const QString &province, const QString &city,
                                     const QString &district);

} // namespace orvat::standin

#pragma once

#include "framework/json/json_reader.h"

#include <QList>
#include <QString>

namespace orvat {

// One province, city or district; a level without children has an empty list.
struct ChinaRegionNode
{
    QString code;
    QString name;
    QList<ChinaRegionNode> children;

    friend bool operator==(const ChinaRegionNode &, const ChinaRegionNode &) = default;
};

// The service's region tree (GET "/profile-options/china-regions"), which the
// profile editor's wheels walk level by level.
struct ChinaRegionCatalog
{
    QString version;
    QString scope;
    QList<ChinaRegionNode> provinces;

    // Read straight from the reply's text: the catalogue holds thousands of
    // nodes, and building a JSON document first took most of the time.
    // `version` and `scope` must be texts, like every node's `code` and
    // `name` (else JsonTypeError); a missing `children` list is empty.
    static ChinaRegionCatalog read(JsonReader &data);

    friend bool operator==(const ChinaRegionCatalog &, const ChinaRegionCatalog &) = default;
};

// The position of `code` among `nodes`, or -1. A linear scan: a level holds
// at most a few dozen entries.
qsizetype indexOfRegion(const QList<ChinaRegionNode> &nodes, const QString &code);

} // namespace orvat

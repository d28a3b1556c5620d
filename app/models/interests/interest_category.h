#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>

namespace orvat {

// One interest of the catalogue. Ids are texts everywhere: a numeric id from
// the service is taken in its text form.
struct InterestOption
{
    QString id;
    QString name;

    // Missing or null members read as empty.
    static InterestOption fromJson(const Json &json);

    friend bool operator==(const InterestOption &, const InterestOption &) = default;
};

// A category of the catalogue with its interests in the service's order.
struct InterestCategory
{
    QString code;
    QString name;
    QList<InterestOption> interests;

    // Interests that are not objects, or lack an id or a name, are skipped; a
    // missing or non-list "interests" gives none.
    static InterestCategory fromJson(const Json &json);

    friend bool operator==(const InterestCategory &, const InterestCategory &) = default;
};

} // namespace orvat

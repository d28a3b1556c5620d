#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>

namespace orvat {

struct MineOccupationOption
{
    QString code;
    QString name;
    qint64 sortOrder = 0;

    static MineOccupationOption fromJson(const Json &object);

    friend bool operator==(const MineOccupationOption &, const MineOccupationOption &) = default;
};

// The list the service sent, in its order, without entries lacking a code or
// a name; a non-list reads as empty.
QList<MineOccupationOption> occupationOptionsFromJson(const Json &data);

} // namespace orvat

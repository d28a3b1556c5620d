#pragma once

#include "framework/json/json.h"

#include <QList>
#include <QString>

namespace orvat::standin {

struct UserRecord;

// The demo's companion orders: 13800000001 "星河旅人" has booked one trip;
// nobody else has any. Times follow the stand-in's clock, so the order is
// always a few days ahead.
QList<OrderedJson> seededCompanionBookings(const UserRecord &user, const QString &scope,
                                           qint64 nowMillis);

} // namespace orvat::standin

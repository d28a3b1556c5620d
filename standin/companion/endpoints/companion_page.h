#pragma once

#include "framework/json/json.h"
#include "http/reply.h"

#include <QList>
#include <QString>
#include <functional>

namespace orvat::standin {

struct EndpointContext;
struct RouteContext;

// One cursor page of a companion list of the signed-in account: `limit` when
// asked (at most 50), else `defaultLimit` records from the position the
// cursor holds, the cursor bound to `list` and the account, so it cannot be
// replayed on another list or by another account.
Reply companionPage(const EndpointContext &m, const RouteContext &route, const QString &list,
                    int defaultLimit, qsizetype count,
                    const std::function<OrderedJson(qsizetype index)> &record);

// The same over records already written out.
Reply companionPage(const EndpointContext &m, const RouteContext &route, const QString &list,
                    int defaultLimit, const QList<OrderedJson> &all);

} // namespace orvat::standin

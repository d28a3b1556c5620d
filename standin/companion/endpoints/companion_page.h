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

// The page of `all` from position `start`: at most `limit` records and, when
// more follow, the cursor of `scope` to the next one (null on the last page).
// For lists whose cursor scope, limit and checks the endpoint settles itself.
OrderedJson cursorPage(const EndpointContext &m, const QString &scope, qint64 start, int limit,
                       const QList<OrderedJson> &all);

// A list answered whole: its records and no next cursor.
OrderedJson wholePage(const QList<OrderedJson> &items);
OrderedJson wholePage(OrderedJson items);

} // namespace orvat::standin

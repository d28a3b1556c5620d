#pragma once

#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QString>

namespace orvat {

// One page of the signed-in account's consent history, keyed by the page
// cursor ("" for the newest page): the checked "data" object as the service
// sent it. Fetched again after a session change; its request is cancelled
// when the page that watches it goes.
QCoro::Task<OrderedJson> loadLegalHistory(Ref ref, QString cursor);
inline const FutureProviderFamily<OrderedJson, QString> legalHistoryProvider(loadLegalHistory,
                                                                             AutoDispose);

} // namespace orvat

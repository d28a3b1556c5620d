#pragma once

#include "framework/async/clock.h"
#include "framework/json/json.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The HTML text of a document the user once consented to, fetched again from
// `webOrigin` ("/legal/releases/<revision>.html") with a private client
// (15-second time-outs, no redirects, at most 1 MiB) and accepted only when its
// SHA-256 equals the recorded one. `document` is a consent record's document
// object {"type", "revision", "sha256"}. Fails with LegalFormatError
// "Invalid historical document" or "Historical document hash mismatch".
QCoro::Task<QString> loadHistoricalLegalDocument(OrderedJson document, QString webOrigin,
                                                 std::shared_ptr<Clock> clock);

} // namespace orvat

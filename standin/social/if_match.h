#pragma once

#include "http/request.h"

namespace orvat::standin {

// The version a request's "If-Match" names: decimal digits between double
// quotes. A missing or other header is refused with 400 40001.
qint64 ifMatchVersion(const Request &request);

// Refuses (409 40904, with `conflictMessage`) a request whose "If-Match" is
// not `currentVersion`.
void requireIfMatch(const Request &request, qint64 currentVersion, const QString &conflictMessage);

} // namespace orvat::standin

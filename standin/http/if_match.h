#pragma once

#include "http/request.h"

#include <optional>

namespace orvat::standin {

// The version a request's "If-Match" names: decimal digits between double
// quotes; none when the header is missing or has any other form.
std::optional<qint64> ifMatchVersion(const Request &request);

// The same for the one switch whose version travels as a bare number.
std::optional<qint64> bareIfMatchVersion(const Request &request);

// Refuses (409 40904, with `conflictMessage`) a request whose "If-Match" is
// not `currentVersion` between double quotes. A missing or malformed header
// is refused alike: either way the writer has not named the version it read,
// and reading the record again is the way out.
void requireIfMatch(const Request &request, qint64 currentVersion, const QString &conflictMessage);

} // namespace orvat::standin

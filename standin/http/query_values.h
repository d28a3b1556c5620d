#pragma once

#include "http/request.h"

#include <optional>

namespace orvat::standin {

// A query value that must be a decimal integer without sign or leading zeros
// ("0" allowed only with `allowZero`), at most 18 digits; nothing when absent.
// Refuses anything else with 400 40001.
std::optional<qint64> queryId(const Request &request, const QString &key, bool allowZero);

// A path segment read the same way (no zero).
qint64 pathId(const QString &segment);

// An optional page size between 1 and `max`; `max` when absent.
int queryLimit(const Request &request, int max);

} // namespace orvat::standin

#pragma once

#include <QString>

namespace orvat {

// A count as creator statistics and search cards show it: below 10000 as it
// is, then in tens of thousands with one decimal and "万", a whole number
// without its ".0" (12000 "1.2万", 30000 "3万"). Rounded half up.
// Neither compactCount (no "k") nor postCountText (always one decimal below
// 100000).
QString wanCount(qint64 count);

} // namespace orvat

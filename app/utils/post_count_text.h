#pragma once

#include <QString>

namespace orvat {

// A count as post lists show it: below 10000 as it is, then in tens of
// thousands with "万", one decimal below 100000 and none from there on
// (12345 "1.2万", 99999 "10.0万", 123456 "12万"). Rounded half up.
// Not compactCount: post lists never switch to "k".
QString postCountText(qint64 count);

} // namespace orvat

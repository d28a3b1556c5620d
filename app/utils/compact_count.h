#pragma once

#include <QString>

namespace orvat {

// A count as cards and headers show it: from 10000 in tens of thousands with
// one decimal and "万" (12345 "1.2万"), from 1000 in thousands with one
// decimal and "k" (1500 "1.5k"), smaller counts as they are. The decimal is
// rounded half up, so 99999 reads "10.0万" and 9999 "10.0k".
QString compactCount(qint64 count);

} // namespace orvat

#pragma once

#include <QString>

namespace orvat {

// A ranking card's count: the integer below 10000, from there the count in
// ten thousands with one decimal and "万" (12345 reads "1.2万", 10000 "1.0万").
// Unlike the feed's counts there is no "k" step.
QString hallCompactCount(qint64 count);

} // namespace orvat

/*
 * Parses a lag range and draws a random delay from it, both ends included.
 */
#include "reply_lag.h"

#include <QRandomGenerator>

namespace orvat::standin {

std::chrono::milliseconds ReplyLag::draw() const
{
    // bounded() excludes its limit, hence the + 1: for 10-40 the spread is 30, bounded(31) gives 0
    // to 30 and the result is 10 to 40. `most` must not be below `least`, which parse ensures.
    const auto spread = static_cast<quint32>((most - least).count());
    return least + std::chrono::milliseconds(QRandomGenerator::global()->bounded(spread + 1));
}

std::optional<ReplyLag> ReplyLag::parse(const QString &text)
{
    // A single number has no dash, so first and last are the same piece: 40 gives 40 to 40.
    const QStringList bounds = text.split(QLatin1Char('-'));
    if (bounds.size() > 2)
        return std::nullopt;
    bool leastOk = false;
    bool mostOk = false;
    // toUInt refuses signs, so "-5" and "5-" fail here too.
    const uint least = bounds.first().toUInt(&leastOk);
    const uint most = bounds.last().toUInt(&mostOk);
    constexpr uint kLongest = 60'000;
    if (!leastOk || !mostOk || most < least || most > kLongest)
        return std::nullopt;
    return ReplyLag{std::chrono::milliseconds(least), std::chrono::milliseconds(most)};
}

} // namespace orvat::standin

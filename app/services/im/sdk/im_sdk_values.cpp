/*
 * Turns raw optional values into checked ones, mostly giving nothing for input that is absent,
 * blank or out of range; integer instead turns absence into zero. The functions keep no state.
 * ownMediaPath and httpUrl both start from normalise, so they judge and return trimmed text.
 */
#include "im_sdk_values.h"

#include <QDir>

namespace orvat::imsdkvalues {

namespace {
constexpr qint64 kMillisecondsThreshold = 1'000'000'000'000;
constexpr qint64 kLatestMilliseconds = 8'640'000'000'000'000;
} // namespace

std::optional<QString> normalise(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<qint64> nonNegative(std::optional<qint64> value)
{
    if (!value || *value < 0)
        return std::nullopt;
    return value;
}

qint64 integer(std::optional<qint64> value)
{
    return value.value_or(0);
}

std::optional<qint64> imageSide(std::optional<qint64> value)
{
    if (!value || *value < 0 || *value > kLargestImageSide)
        return std::nullopt;
    return value;
}

std::optional<QString> ownMediaPath(const std::optional<QString> &folder,
                                    const std::optional<QString> &path)
{
    const auto normalised = normalise(path);
    if (!folder || folder->isEmpty() || !normalised || !QDir::isAbsolutePath(*normalised))
        return std::nullopt;
    // "." and ".." resolved first: a path that climbs out of the folder is
    // judged by where it lands.
    const QString cleaned = QDir::cleanPath(*normalised);
    // The trailing slash makes the prefix end at a folder boundary: with /data/media, the path
    // /data/media2/a.png does not match.
    const QString inside = QDir::cleanPath(*folder) + QLatin1Char('/');
    if (!cleaned.startsWith(inside))
        return std::nullopt;
    const QString name = cleaned.mid(inside.size());
    // Only a file directly in the folder passes: /data/media/a.png does, /data/media/sub/a.png
    // does not.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return std::nullopt;
    return cleaned;
}

std::optional<QString> httpUrl(const std::optional<QString> &value)
{
    auto normalised = normalise(value);
    // The prefix covers https too. It is case-sensitive, so a value starting with HTTP gives
    // nothing.
    if (!normalised || !normalised->startsWith(QLatin1String("http")))
        return std::nullopt;
    return normalised;
}

// The order of the values is their priority. Nothing is trimmed, so a value of spaces counts as
// non-empty.
std::optional<QString> firstNonEmpty(std::initializer_list<std::optional<QString>> values)
{
    for (const auto &value : values) {
        if (value && !value->isEmpty())
            return value;
    }
    return std::nullopt;
}

std::optional<QDateTime> instant(std::optional<qint64> value)
{
    if (!value || *value <= 0)
        return std::nullopt;
    // Values above the threshold are taken as milliseconds, others as seconds: 1700000000 becomes
    // 1700000000000, while 1700000000123 stays. Seconds reach at most 10^15 after scaling, so they
    // cannot overflow or pass the upper limit, which only turns away millisecond values.
    const qint64 ms = *value > kMillisecondsThreshold ? *value : *value * 1000;
    if (ms > kLatestMilliseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

} // namespace orvat::imsdkvalues

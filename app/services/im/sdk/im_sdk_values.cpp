#include "im_sdk_values.h"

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

std::optional<QString> httpUrl(const std::optional<QString> &value)
{
    auto normalised = normalise(value);
    if (!normalised || !normalised->startsWith(QLatin1String("http")))
        return std::nullopt;
    return normalised;
}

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
    const qint64 ms = *value > kMillisecondsThreshold ? *value : *value * 1000;
    if (ms > kLatestMilliseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

} // namespace orvat::imsdkvalues

#include "post_response_time.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <nlohmann/json.hpp>

namespace orvat {

namespace {

const QRegularExpression &isoPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{4})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    return pattern;
}

// \z, not $: a final line break must not count as the end of the designator.
const QRegularExpression &zoneDesignatorAtEnd()
{
    static const QRegularExpression pattern(QStringLiteral("(?:[zZ]|[+-][0-9]{2}:?[0-9]{2})\\z"));
    return pattern;
}

int number(const QRegularExpressionMatch &match, int group, int fallback = 0)
{
    const QStringView text = match.capturedView(group);
    return text.isEmpty() ? fallback : text.toInt();
}

QString textOf(const nlohmann::json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

} // namespace

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    const auto match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(number(match, 1), number(match, 2), number(match, 3));
    QString fraction = match.captured(7).left(3);
    while (fraction.size() < 3)
        fraction.append(u'0');
    const QTime time(number(match, 4), number(match, 5), number(match, 6), fraction.toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    if (match.capturedView(8).isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSeconds = 0;
    if (!match.capturedView(9).isEmpty()) {
        const int hours = number(match, 10);
        const int minutes = number(match, 11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (match.capturedView(9) == u"-")
            offsetSeconds = -offsetSeconds;
    }
    const QDateTime zoned(date, time, QTimeZone(offsetSeconds));
    return zoned.toLocalTime();
}

std::optional<QDateTime> postResponseTime(const nlohmann::json &map, const std::string &key)
{
    if (!map.is_object())
        return std::nullopt;

    const auto utc = map.find(key + "_utc");
    if (utc != map.end() && utc->is_string()) {
        const QString trimmed = QString::fromStdString(utc->get<std::string>()).trimmed();
        if (zoneDesignatorAtEnd().match(trimmed).hasMatch()) {
            if (auto parsed = parseIsoDateTime(trimmed))
                return parsed;
        }
    }

    const auto plain = map.find(key);
    return parseIsoDateTime(plain == map.end() ? QString() : textOf(*plain));
}

} // namespace orvat

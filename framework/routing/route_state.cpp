/*
 * Gives page builders and redirects typed access to path parameters and query items. Both integer
 * readers go through parseDecimalInteger(); they differ in that a bad path integer throws, while a
 * bad query integer yields nothing.
 */
#include "route_state.h"

#include <stdexcept>

namespace orvat {

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    qsizetype start = 0;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
        start = 1;
    // Refuses empty text and a lone sign.
    if (text.size() == start)
        return std::nullopt;
    // Checked by hand because toLongLong() would also accept surrounding whitespace.
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Only the range can still fail here: "9223372036854775808" is one above the largest qint64.
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QString> RouteState::pathParameter(const QString &key) const
{
    const auto it = pathParameters.constFind(key);
    if (it == pathParameters.cend())
        return std::nullopt;
    return *it;
}

std::optional<QString> RouteState::queryParameter(const QString &key) const
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return std::nullopt;
}

QStringList RouteState::queryValues(const QString &key) const
{
    QStringList values;
    for (const auto &[k, v] : query) {
        if (k == key)
            values << v;
    }
    return values;
}

qint64 RouteState::pathInteger(const QString &key) const
{
    const auto text = pathParameter(key);
    // A missing parameter and a malformed one both end up as no value and share the exception
    // below.
    const auto value = text ? parseDecimalInteger(*text) : std::nullopt;
    if (!value)
        throw std::invalid_argument("path parameter " + key.toStdString() +
                                    " is not a decimal integer");
    return *value;
}

std::optional<qint64> RouteState::queryInteger(const QString &key) const
{
    // Only the first value counts: "page=x&page=2" yields nothing, not 2.
    const auto text = queryParameter(key);
    return text ? parseDecimalInteger(*text) : std::nullopt;
}

} // namespace orvat

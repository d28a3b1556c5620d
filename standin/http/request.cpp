/*
 * Turns the path as sent into decoded segments and reads single headers, the bearer token and
 * query values from a request. Lookups give nothing when a value is absent; queryValue also
 * throws, on a repeated key.
 */
#include "request.h"

#include "api_error.h"

#include <QUrl>

namespace orvat::standin {

QStringList Request::segmentsOf(const QString &encodedPath)
{
    QStringList segments;
    if (!encodedPath.startsWith(QLatin1Char('/')))
        return segments;
    // Dropping the leading slash avoids an empty first segment.
    const auto raw = QStringView(encodedPath).mid(1).split(QLatin1Char('/'));
    segments.reserve(raw.size());
    for (const auto &part : raw)
        segments.append(QUrl::fromPercentEncoding(part.toUtf8()));
    return segments;
}

std::optional<QByteArray> Request::header(const QByteArray &name) const
{
    // Stored names are already in lower case, so only the argument is lowered; the first of
    // several equal headers wins.
    const QByteArray lower = name.toLower();
    for (const auto &[key, value] : headers) {
        if (key == lower)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> Request::bearerToken() const
{
    const auto value = header("authorization");
    if (!value)
        return std::nullopt;
    const QByteArray text = value->trimmed();
    static const QByteArray scheme = "bearer ";
    // The value is trimmed first, so a bare scheme without a token is shorter than `scheme` and
    // fails here.
    if (text.size() <= scheme.size() || text.left(scheme.size()).toLower() != scheme)
        return std::nullopt;
    const QByteArray token = text.mid(scheme.size()).trimmed();
    if (token.isEmpty() || token.size() > 4096)
        return std::nullopt;
    return QString::fromLatin1(token);
}

std::optional<QString> Request::queryValue(const QString &key) const
{
    const QStringList values = query.allQueryItemValues(key, QUrl::FullyDecoded);
    if (values.isEmpty())
        return std::nullopt;
    if (values.size() > 1)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 %1 重复").arg(key));
    return values.first();
}

} // namespace orvat::standin

/*
 * Turns a request's base, path and parameters into the URL to send, and decides whether that URL
 * stays on the base origin. uri() joins the texts first, lets QUrl parse the result and then
 * appends the encoded parameters to a query already there. For an absolute path the origin test
 * compares that same URL with the base.
 */
#include "http_request.h"

#include "framework/json/json.h"

namespace orvat {

RequestBody::RequestBody(nlohmann::ordered_json json)
{
    // Null leaves the variant at monostate, so isEmpty() holds; an empty object is still a body.
    if (!json.is_null())
        m_value = std::move(json);
}

RequestBody::RequestBody(const nlohmann::json &json)
    : RequestBody(nlohmann::ordered_json(json))
{}

RequestBody::RequestBody(FormData form)
    : m_value(std::move(form))
{}

RequestBody::RequestBody(Raw raw)
    : m_value(std::move(raw))
{}

namespace {
QByteArray queryValueText(const nlohmann::json &value)
{
    // Strings go out bare, since their JSON text would carry quotes.
    if (value.is_string())
        return QByteArray::fromStdString(value.get_ref<const std::string &>());
    if (value.is_boolean())
        return value.get<bool>() ? "true" : "false";
    return toJsonBytes(value);
}

void appendPair(QByteArray &out, const std::string &key, const nlohmann::json &value)
{
    if (value.is_null())
        return;
    if (!out.isEmpty())
        out += '&';
    out += QUrl::toPercentEncoding(QString::fromStdString(key));
    out += '=';
    out += QUrl::toPercentEncoding(QString::fromUtf8(queryValueText(value)));
}

QByteArray encodeQuery(const QueryParameters &query)
{
    QByteArray out;
    if (!query.is_object())
        return out;
    // {"a": 1, "b": ["x", null, "y z"]} becomes a=1&b=x&b=y%20z; an empty array adds nothing.
    for (auto it = query.begin(); it != query.end(); ++it) {
        if (it.value().is_array()) {
            for (const auto &element : it.value())
                appendPair(out, it.key(), element);
        } else {
            appendPair(out, it.key(), it.value());
        }
    }
    return out;
}

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    return -1;
}
} // namespace

bool isAbsoluteUrl(const QString &path)
{
    const qsizetype colon = path.indexOf(QLatin1String("://"));
    if (colon <= 0)
        return false;
    const QUrl url(path);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString schemeA = a.scheme().toLower();
    const QString schemeB = b.scheme().toLower();
    // A missing port counts as the scheme's default, so an https URL without a port matches one
    // with port 443. A URL without a scheme or host matches nothing.
    return !schemeA.isEmpty() && schemeA == schemeB && !a.host().isEmpty() &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(schemeA)) == b.port(defaultPort(schemeB));
}

QUrl HttpRequest::uri() const
{
    QString joined;
    if (isAbsoluteUrl(path)) {
        joined = path;
    } else if (baseUrl.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/'))) {
        // One of the two slashes is dropped: "/v1/" and "/x" give "/v1/x".
        joined = baseUrl + path.mid(1);
    } else if (!baseUrl.isEmpty() && !path.isEmpty() && !baseUrl.endsWith(QLatin1Char('/')) &&
               !path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('?'))) {
        joined = baseUrl + QLatin1Char('/') + path;
    } else {
        // Here one slash is already present, one side is empty, or the path is a bare query that
        // must follow the base directly.
        joined = baseUrl + path;
    }
    QUrl url(joined);
    const QByteArray extra = encodeQuery(queryParameters);
    if (!extra.isEmpty()) {
        const QString existing = url.query(QUrl::FullyEncoded);
        url.setQuery(existing.isEmpty() ? QString::fromLatin1(extra)
                                        : existing + QLatin1Char('&') + QString::fromLatin1(extra),
                     QUrl::StrictMode);
    }
    return url;
}

bool HttpRequest::targetsBaseOrigin() const
{
    // A relative path is appended after the base's host (a "/" is put between
    // them when needed), so it cannot lead to another origin.
    if (!isAbsoluteUrl(path))
        return true;
    // With an empty base URL this is false, because sameOrigin needs equal, non-empty schemes.
    return sameOrigin(uri(), QUrl(baseUrl));
}

} // namespace orvat

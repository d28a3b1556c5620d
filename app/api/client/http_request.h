#pragma once

#include "form_data.h"
#include "framework/async/cancellation_token.h"
#include "http_headers.h"
#include "request_extras.h"

#include <QUrl>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

namespace orvat {

// Query parameters: a JSON object (or null for none). Arrays repeat their key;
// null members are left out.
using QueryParameters = nlohmann::json;
using SendProgress = std::function<void(qint64 sent, qint64 total)>;
// Bytes of reply body received so far, and the declared length or -1.
using ReceiveProgress = std::function<void(qint64 received, qint64 total)>;

// Limits of the three phases of a transfer; nothing means no limit. The send
// and receive limits bound the silence between two progress events; `reply`
// bounds the whole reply, from the request sent to its last byte, so a reply
// trickled a byte at a time still ends.
struct HttpTimeouts
{
    std::optional<std::chrono::milliseconds> connect;
    std::optional<std::chrono::milliseconds> send;
    std::optional<std::chrono::milliseconds> receive;
    std::optional<std::chrono::milliseconds> reply;
};

// What a request sends: nothing, JSON (key order kept), a multipart form, or
// raw bytes with their content type.
class RequestBody
{
public:
    struct Raw
    {
        QByteArray bytes;
        QByteArray contentType;
    };

    RequestBody() = default;
    RequestBody(nlohmann::ordered_json json); // null means no body
    RequestBody(const nlohmann::json &json);  // members in key order
    RequestBody(FormData form);
    RequestBody(Raw raw);

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    const nlohmann::ordered_json *json() const
    {
        return std::get_if<nlohmann::ordered_json>(&m_value);
    }
    const FormData *formData() const { return std::get_if<FormData>(&m_value); }
    const Raw *raw() const { return std::get_if<Raw>(&m_value); }

private:
    std::variant<std::monostate, nlohmann::ordered_json, FormData, Raw> m_value;
};

// How a reply's body becomes HttpResponse::data: parsed whole, or, for a reply
// whose caller reads its envelope's `data` straight from the bytes, the
// envelope without that member (a failed envelope is still parsed whole).
enum class ReplyParsing { Whole, EnvelopeWithoutData };

class JsonReader;
// With EnvelopeWithoutData: reads the envelope's `data` in the same pass that
// checks the envelope, standing at the value; it reads or skips exactly that
// value, and may throw to give up.
using EnvelopeDataReader = std::function<void(JsonReader &data)>;

// Everything about one request as the interceptors see it. Repeating a request
// sends a copy of this, extras included.
struct HttpRequest
{
    QByteArray method = "GET";
    QString baseUrl;
    QString path; // relative to baseUrl, or an absolute URL sent as it is
    QueryParameters queryParameters;
    HttpHeaders headers;
    RequestExtras extras;
    RequestBody body;
    QByteArray contentType; // of a JSON or empty body
    HttpTimeouts timeouts;
    std::optional<CancellationToken> cancelToken;
    SendProgress onSendProgress;
    ReceiveProgress onReceiveProgress;
    QList<int> acceptedStatuses; // beside 200–299
    ReplyParsing replyParsing = ReplyParsing::Whole;
    EnvelopeDataReader dataReader;
    // The most bytes of reply body taken; more ends the transfer (ReplyTooLarge).
    std::optional<qint64> maxReplyBytes;

    // The URL the request goes to: an absolute path as it is, otherwise base + path,
    // with the query parameters appended.
    QUrl uri() const;
    // Whether uri() has the scheme, host and port of the base URL.
    bool targetsBaseOrigin() const;
};

bool isAbsoluteUrl(const QString &path);
bool sameOrigin(const QUrl &a, const QUrl &b);

} // namespace orvat

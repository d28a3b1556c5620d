/*
 * Maps an HTTP failure to the exception shown to users, using the status, the reply's envelope
 * fields and the kind of failure. The order of the checks decides the result: a status of 500 or
 * more wins over a business code, and a non-zero business code wins over the error kind. The
 * envelope readers treat a body that is not an object as one without fields.
 */
#include "api_exception_mapper.h"

#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

namespace orvat {

namespace envelope {

namespace {
// A missing field and an explicit null both give nullptr. The pointer refers into `body`, which
// must outlive it.
const nlohmann::json *member(const nlohmann::json &body, const char *key)
{
    if (!body.is_object())
        return nullptr;
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return nullptr;
    return &*it;
}
} // namespace

std::optional<qint64> code(const nlohmann::json &body)
{
    const auto *value = member(body, "code");
    return value ? ApiDecoders::tryInteger(*value) : std::nullopt;
}

std::optional<QString> traceId(const nlohmann::json &body)
{
    // The snake case name wins; a null "trace_id" falls through to "traceId".
    if (const auto *value = member(body, "trace_id"))
        return jsonValueText(*value);
    if (const auto *value = member(body, "traceId"))
        return jsonValueText(*value);
    return std::nullopt;
}

std::optional<QString> message(const nlohmann::json &body)
{
    const auto *value = member(body, "message");
    return value ? std::optional<QString>(jsonValueText(*value)) : std::nullopt;
}

} // namespace envelope

ApiException ApiExceptionMapper::fromHttpError(const HttpError &error)
{
    // Static so that the reference `body` below has something lasting to bind to when there is no
    // usable reply. It is a JSON null, in which the envelope readers find nothing.
    static const nlohmann::json noBody;
    const HttpResponse *response = error.response();
    const nlohmann::json &body = response && response->data.is_object() ? response->data : noBody;
    const int status = error.statusCode();
    // Without a response the exception carries no status at all, instead of a number that no
    // server sent.
    const std::optional<int> statusCode = response ? std::optional<int>(status) : std::nullopt;
    const auto bodyCode = envelope::code(body);
    const auto traceId = envelope::traceId(body);
    const QString bodyMessage = [&] {
        // A message of spaces alone counts as missing and gives way to the general failure text.
        const QString trimmed = envelope::message(body).value_or(QString()).trimmed();
        return trimmed.isEmpty() ? apitexts::requestFailed() : trimmed;
    }();
    const auto cause = std::make_exception_ptr(error);

    // The reply's own message is not shown here, but its code is kept: a 503 with code 40101
    // becomes a server error that still carries 40101.
    if (status >= 500) {
        return ApiException(ApiExceptionType::server, apitexts::serverUnavailable(),
                            {bodyCode, traceId, statusCode, std::nullopt, cause});
    }
    // Code 0 does not make a business error; such a reply is judged by its kind below.
    if (bodyCode && *bodyCode != 0) {
        std::optional<nlohmann::json> data;
        // Keeps an absent "data" (empty optional) apart from a "data" that is null (JSON null).
        if (body.contains("data"))
            data = body.at("data");
        return ApiException::business(bodyCode, bodyMessage, statusCode, traceId, std::move(data));
    }

    const auto make = [&](ApiExceptionType type, QString message) {
        return ApiException(type, std::move(message),
                            {std::nullopt, std::nullopt, statusCode, std::nullopt, cause});
    };
    switch (error.kind()) {
    case HttpErrorKind::ConnectionTimeout:
    case HttpErrorKind::SendTimeout:
    case HttpErrorKind::ReceiveTimeout:
        return make(ApiExceptionType::timeout, apitexts::timedOut());
    case HttpErrorKind::ConnectionError:
        return make(ApiExceptionType::connection, apitexts::connectionFailed());
    case HttpErrorKind::Cancelled:
        return make(ApiExceptionType::cancelled, apitexts::cancelled());
    case HttpErrorKind::BadCertificate:
        return make(ApiExceptionType::badCertificate, apitexts::badCertificate());
    case HttpErrorKind::ReplyTooLarge:
        return make(ApiExceptionType::invalidResponse, apitexts::malformedReply());
    case HttpErrorKind::BadResponse:
        // A 401 that gets this far had no non-zero code, so it is not presented as a business
        // refusal as a 403 would be.
        if (status == 401)
            return make(ApiExceptionType::server, apitexts::loginUnconfirmed());
        if (status >= 400)
            return make(ApiExceptionType::business, bodyMessage);
        // A bad response with a status below 400, such as 302, ends as unknown.
        return make(ApiExceptionType::unknown, bodyMessage);
    case HttpErrorKind::Unknown:
        break;
    }
    return make(ApiExceptionType::unknown, bodyMessage);
}

} // namespace orvat

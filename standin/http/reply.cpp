/*
 * Builds replies: JSON envelopes for success and refusal, and raw bytes without an envelope. data
 * and both failure overloads go through envelope, so they share one shape and each reply gets a
 * fresh trace id.
 */
#include "reply.h"

#include "framework/crypto/secure_random.h"

namespace orvat::standin {

namespace {
QByteArray contentTypeJson()
{
    return QByteArrayLiteral("application/json; charset=utf-8");
}

// Every reply carries its own id, so a report can name the exchange without
// anything of its content.
std::string traceId()
{
    // Eight random bytes give 16 hex digits.
    return SecureRandom::bytes(8).toHex().toStdString();
}

Reply envelope(int status, qint64 code, const QString &message, const OrderedJson &data)
{
    OrderedJson body = OrderedJson::object();
    body["code"] = code;
    body["message"] = message.toStdString();
    body["trace_id"] = traceId();
    body["data"] = data;
    Reply reply;
    reply.status = status;
    reply.contentType = contentTypeJson();
    reply.body = toJsonBytes(body);
    return reply;
}
} // namespace

Reply Reply::data(const OrderedJson &data)
{
    return envelope(200, 0, QStringLiteral("ok"), data);
}

Reply Reply::failure(const ApiError &error)
{
    return envelope(error.status(), error.code(), error.message(), nullptr);
}

Reply Reply::failure(const ApiError &error, const OrderedJson &data)
{
    return envelope(error.status(), error.code(), error.message(), data);
}

// The status stays at the default 200, and no trace id is added.
Reply Reply::bytes(QByteArray body, QByteArray contentType)
{
    Reply reply;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

} // namespace orvat::standin

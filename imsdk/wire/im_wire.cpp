/*
 * Converts between typed frames and their JSON text for both ends of the connection. The encoders
 * start from a common envelope with version and type and then add their own fields. The decoders
 * parse the text, check the version and type, and then check the fields of that type through small
 * helpers that return nothing when a field is missing, of the wrong kind or out of range. Such a
 * failure becomes a FrameError, which carries the request id where one could be read, so that the
 * other side's request can still be answered or failed.
 */
#include "im_wire.h"

#include <QRegularExpression>
#include <limits>

namespace orvat::imwire {

namespace {

Json envelope(const char *type)
{
    Json out = Json::object();
    out["v"] = ProtocolVersion;
    out["type"] = type;
    return out;
}

std::optional<Json> parseObject(const QByteArray &text)
{
    // The size is checked before parsing, so an oversized text costs no parsing work.
    if (text.size() > MaxFrameBytes)
        return std::nullopt;
    auto json = tryParseJson(text);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

// A missing field, one that is not a string and one that is too long all give the same empty
// result. The length is counted in UTF-16 units of the QString, not in bytes.
std::optional<QString> textField(const Json &frame, const char *key, qsizetype maxLength)
{
    const auto it = frame.find(key);
    if (it == frame.end() || !it->is_string())
        return std::nullopt;
    QString value = QString::fromStdString(it->get<std::string>());
    if (value.size() > maxLength)
        return std::nullopt;
    return value;
}

// A JSON integer that fits 64 signed bits; nlohmann keeps the larger ones
// unsigned, and reading those as qint64 wraps them round to negatives.
std::optional<qint64> signedInteger(const Json &value)
{
    // True for signed and unsigned integers alike, but not for a number written as 1.0, which is
    // parsed as floating point.
    if (!value.is_number_integer())
        return std::nullopt;
    // For example, 9223372036854775808 is one above the largest qint64 and is refused here, while
    // 5 is also stored unsigned but passes.
    if (value.is_number_unsigned() &&
        value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return value.get<qint64>();
}

std::optional<qint64> idField(const Json &frame)
{
    const auto it = frame.find("id");
    const std::optional<qint64> id = it == frame.end() ? std::nullopt : signedInteger(*it);
    // The upper bound is 9007199254740991, up to which a double holds every integer exactly, so an
    // id survives a peer that reads JSON numbers as doubles.
    if (!id || *id < 1 || *id > MaxRequestId)
        return std::nullopt;
    return id;
}

std::optional<int> codeField(const Json &frame)
{
    const auto it = frame.find("code");
    const std::optional<qint64> code = it == frame.end() ? std::nullopt : signedInteger(*it);
    // The range is checked while the value is still 64 bits wide; after the narrowing below, an
    // overflow could no longer be seen.
    if (!code || *code < std::numeric_limits<int>::min() || *code > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*code);
}

// The common head: a JSON object of this version with a type.
std::optional<QString> frameType(const Json &frame)
{
    const auto v = frame.find("v");
    if (v == frame.end() || !v->is_number_integer() || v->get<qint64>() != ProtocolVersion)
        return std::nullopt;
    // The longest type in use, "response", has 8 characters, so the limit of 16 leaves room for
    // others.
    return textField(frame, "type", 16);
}

} // namespace

bool isValidName(const QString &name)
{
    // One letter plus up to 63 more characters gives the limit of 64. The pattern is static so
    // that it is built only once.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]{0,63}$"));
    return pattern.match(name).hasMatch();
}

QByteArray encode(const Hello &frame)
{
    Json out = envelope("hello");
    out["client"] = frame.client.toStdString();
    return toJsonBytes(out);
}

QByteArray encode(const Welcome &frame)
{
    Json out = envelope("welcome");
    out["server_time"] = frame.serverTimeMs;
    return toJsonBytes(out);
}

QByteArray encode(const Request &frame)
{
    Json out = envelope("request");
    out["id"] = frame.id;
    out["method"] = frame.method.toStdString();
    // The decoder refuses params that are not an object, so anything else, such as null, is sent
    // as an empty object. Push data is treated the same way.
    out["params"] = frame.params.is_object() ? frame.params : Json::object();
    return toJsonBytes(out);
}

QByteArray encode(const Response &frame)
{
    Json out = envelope("response");
    out["id"] = frame.id;
    out["code"] = frame.code;
    out["desc"] = frame.desc.toStdString();
    // Unlike params and push data, the data of a response may be any JSON value, so it goes out
    // unchanged.
    out["data"] = frame.data;
    return toJsonBytes(out);
}

QByteArray encode(const Push &frame)
{
    Json out = envelope("push");
    out["event"] = frame.event.toStdString();
    out["data"] = frame.data.is_object() ? frame.data : Json::object();
    return toJsonBytes(out);
}

QByteArray encode(const Notice &frame)
{
    Json out = envelope("error");
    out["code"] = frame.code;
    out["desc"] = frame.desc.toStdString();
    return toJsonBytes(out);
}

ClientFrame decodeClientFrame(const QByteArray &text)
{
    const auto frame = parseObject(text);
    if (!frame)
        return FrameError{std::nullopt, QStringLiteral("not a JSON object")};
    const auto type = frameType(*frame);
    // The id is still looked for in a frame of an unknown version or type, so that the sender can
    // be told which request failed.
    if (!type)
        return FrameError{idField(*frame), QStringLiteral("bad version or type")};
    if (*type == QLatin1String("hello")) {
        const auto client = textField(*frame, "client", 64);
        if (!client)
            return FrameError{std::nullopt, QStringLiteral("bad hello")};
        return Hello{*client};
    }
    if (*type != QLatin1String("request"))
        return FrameError{idField(*frame), QStringLiteral("unexpected frame type")};
    const auto id = idField(*frame);
    if (!id)
        return FrameError{std::nullopt, QStringLiteral("bad request id")};
    const auto method = textField(*frame, "method", 64);
    // From here on the id is known to be good and goes into each error, which ties the refusal to
    // its request.
    if (!method || !isValidName(*method))
        return FrameError{id, QStringLiteral("bad method")};
    const auto params = frame->find("params");
    if (params == frame->end() || !params->is_object())
        return FrameError{id, QStringLiteral("bad params")};
    return Request{*id, *method, *params};
}

ServerFrame decodeServerFrame(const QByteArray &text)
{
    const auto frame = parseObject(text);
    if (!frame)
        return FrameError{std::nullopt, QStringLiteral("not a JSON object")};
    const auto type = frameType(*frame);
    if (!type)
        return FrameError{idField(*frame), QStringLiteral("bad version or type")};
    if (*type == QLatin1String("welcome")) {
        const auto time = frame->find("server_time");
        const std::optional<qint64> serverTime =
            time == frame->end() ? std::nullopt : signedInteger(*time);
        // The time is required: without a readable one there is no Welcome, and the client's
        // transport does not become ready.
        if (!serverTime)
            return FrameError{std::nullopt, QStringLiteral("bad welcome")};
        return Welcome{*serverTime};
    }
    if (*type == QLatin1String("response")) {
        const auto id = idField(*frame);
        if (!id)
            return FrameError{std::nullopt, QStringLiteral("bad response id")};
        const auto code = codeField(*frame);
        const auto desc = textField(*frame, "desc", 4096);
        if (!code || !desc)
            return FrameError{id, QStringLiteral("bad response code or desc")};
        const auto data = frame->find("data");
        // Missing data is accepted and read as JSON null, so a response without a result need not
        // send the field.
        return Response{*id, *code, *desc, data == frame->end() ? Json() : *data};
    }
    if (*type == QLatin1String("push")) {
        const auto event = textField(*frame, "event", 64);
        const auto data = frame->find("data");
        // A push belongs to no request, so its error carries no id and the transport can only log
        // and drop it.
        if (!event || !isValidName(*event) || data == frame->end() || !data->is_object())
            return FrameError{std::nullopt, QStringLiteral("bad push")};
        return Push{*event, *data};
    }
    if (*type == QLatin1String("error")) {
        const auto code = codeField(*frame);
        const auto desc = textField(*frame, "desc", 4096);
        if (!code || !desc)
            return FrameError{std::nullopt, QStringLiteral("bad error frame")};
        return Notice{*code, *desc};
    }
    return FrameError{std::nullopt, QStringLiteral("unexpected frame type")};
}

} // namespace orvat::imwire

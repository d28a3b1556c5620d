#pragma once

#include "framework/json/json.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

// The frames between the SDK and the IM service over the local WebSocket. Each
// is one compact JSON object in a text frame, versioned by "v":
//   client: {"v":1,"type":"hello","client":<text>}
//           {"v":1,"type":"request","id":<n>,"method":<name>,"params":{...}}
//   server: {"v":1,"type":"welcome","server_time":<ms>}
//           {"v":1,"type":"response","id":<n>,"code":<int>,"desc":<text>,"data":<any>}
//           {"v":1,"type":"push","event":<name>,"data":{...}}
//           {"v":1,"type":"error","code":<int>,"desc":<text>}   (a frame that could not be
//           answered)
// Decoding checks every field; what fails becomes a FrameError, never an exception.

namespace orvat::imwire {

inline constexpr int ProtocolVersion = 1;
// Images and files travel inside a frame (base64), so frames may be large.
inline constexpr qsizetype MaxFrameBytes = qsizetype(160) * 1024 * 1024;
inline constexpr qint64 MaxRequestId = (qint64(1) << 53) - 1;

struct Hello
{
    QString client;
};
struct Welcome
{
    qint64 serverTimeMs = 0;
};
struct Request
{
    qint64 id = 0;
    QString method;
    Json params = Json::object();
};
struct Response
{
    qint64 id = 0;
    int code = 0;
    QString desc;
    Json data;
};
struct Push
{
    QString event;
    Json data = Json::object();
};
// The server could not answer a frame (no readable id).
struct Notice
{
    int code = 0;
    QString desc;
};
// A frame that broke the format; `id` when the frame had a readable request id.
struct FrameError
{
    std::optional<qint64> id;
    QString reason;
};

using ClientFrame = std::variant<Hello, Request, FrameError>;
using ServerFrame = std::variant<Welcome, Response, Push, Notice, FrameError>;

QByteArray encode(const Hello &frame);
QByteArray encode(const Welcome &frame);
QByteArray encode(const Request &frame);
QByteArray encode(const Response &frame);
QByteArray encode(const Push &frame);
QByteArray encode(const Notice &frame);

ClientFrame decodeClientFrame(const QByteArray &text);
ServerFrame decodeServerFrame(const QByteArray &text);

// Method and event names: a letter, then letters and digits, 64 at most.
bool isValidName(const QString &name);

namespace event {
inline const QString connection = QStringLiteral("connection");
inline const QString kickedOffline = QStringLiteral("kickedOffline");
inline const QString userSigExpired = QStringLiteral("userSigExpired");
inline const QString newMessage = QStringLiteral("newMessage");
inline const QString messageRevoked = QStringLiteral("messageRevoked");
inline const QString c2cReadReceipt = QStringLiteral("c2cReadReceipt");
inline const QString groupReadReceipts = QStringLiteral("groupReadReceipts");
inline const QString newConversation = QStringLiteral("newConversation");
inline const QString conversationChanged = QStringLiteral("conversationChanged");
inline const QString conversationDeleted = QStringLiteral("conversationDeleted");
inline const QString groupEvent = QStringLiteral("groupEvent");
inline const QString userStatusChanged = QStringLiteral("userStatusChanged");
} // namespace event

} // namespace orvat::imwire

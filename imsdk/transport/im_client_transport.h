#pragma once

#include "framework/json/json.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace orvat {

class DeliveryQueue;
class SimScript;

// What the service answered to one request.
struct ImTransportReply
{
    int code = 0;
    QString desc;
    Json data;
};

// What a transport reports to the SDK; always through the SDK's delivery queue.
struct ImTransportEvents
{
    std::function<void()> onConnecting;
    std::function<void()> onConnected;
    std::function<void(int code, const QString &desc)> onConnectFailed;
    std::function<void(const QString &event, const Json &data)> onPush;
};

// How an SDK reaches the IM service: in process (tests) or over the local
// WebSocket (the running app). Answers and pushes come back on the queue given
// to start(), in the order the service sent them.
class ImClientTransport
{
public:
    virtual ~ImClientTransport() = default;

    virtual void start(DeliveryQueue &queue, ImTransportEvents events) = 0;
    virtual void stop() = 0;
    virtual QCoro::Task<ImTransportReply> request(QString method, Json params) = 0;

    // The test script of an in-process service; none over the WebSocket.
    virtual SimScript *script() const { return nullptr; }
    virtual QString deviceLabel() const = 0;
};

} // namespace orvat

#pragma once

#include "event_sink.h"
#include "event_subscription.h"
#include "method_call.h"
#include "method_reply.h"

#include <QHash>
#include <QObject>

#include <functional>

namespace orvat {

// The message bus between the application module and the plug-ins. Channels are
// named; a method call on a channel without a handler ends at once as a missing
// plug-in. Every answer and every event reaches its receiver on a later turn of
// the event loop, never inside the sender's call.
class BinaryMessenger : public QObject
{
    Q_OBJECT
public:
    using MethodHandler = std::function<void(const MethodCall &call, MethodReply reply)>;
    using ResultCallback = std::function<void(MethodResult)>;

    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // Method channels. A null handler removes the channel's handler.
    void setMethodHandler(const QString &channel, MethodHandler handler);
    bool hasMethodHandler(const QString &channel) const;
    void invokeMethod(const QString &channel, const MethodCall &call, ResultCallback done);

    // Event channels.
    void setStreamHandler(const QString &channel, StreamHandler handler);
    bool hasStreamHandler(const QString &channel) const;
    EventSubscription listen(const QString &channel, const QVariant &arguments,
                             EventCallbacks callbacks);

private:
    class Sink;
    void post(std::function<void()> work);

    QHash<QString, MethodHandler> m_methodHandlers;
    QHash<QString, StreamHandler> m_streamHandlers;
};

} // namespace orvat

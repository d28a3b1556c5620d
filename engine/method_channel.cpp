/*
 * Forwards each call to the messenger under a fixed channel name. The handlers live in the
 * messenger, so two channel objects with the same name and messenger reach the same handler.
 */
#include "method_channel.h"

namespace orvat {

// The messenger is not owned and must be alive whenever a call is forwarded.
MethodChannel::MethodChannel(BinaryMessenger *messenger, QString name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments,
                                 BinaryMessenger::ResultCallback done) const
{
    m_messenger->invokeMethod(m_name, MethodCall{method, arguments}, std::move(done));
}

void MethodChannel::setMethodCallHandler(BinaryMessenger::MethodHandler handler) const
{
    m_messenger->setMethodHandler(m_name, std::move(handler));
}

EventChannel::EventChannel(BinaryMessenger *messenger, QString name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{}

void EventChannel::setStreamHandler(StreamHandler handler) const
{
    m_messenger->setStreamHandler(m_name, std::move(handler));
}

// Keep the returned subscription: dropping it cancels the listen.
EventSubscription EventChannel::listen(const QVariant &arguments, EventCallbacks callbacks) const
{
    return m_messenger->listen(m_name, arguments, std::move(callbacks));
}

} // namespace orvat

#pragma once

#include "binary_messenger.h"

namespace orvat {

// A named method channel on a messenger: the caller's and the plug-in's view.
class MethodChannel
{
public:
    MethodChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return m_name; }
    BinaryMessenger *messenger() const { return m_messenger; }

    void invokeMethod(const QString &method, const QVariant &arguments,
                      BinaryMessenger::ResultCallback done) const;
    void setMethodCallHandler(BinaryMessenger::MethodHandler handler) const;

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

// A named event channel: a plug-in streams events to whoever listens.
class EventChannel
{
public:
    EventChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return m_name; }

    void setStreamHandler(StreamHandler handler) const;
    EventSubscription listen(const QVariant &arguments, EventCallbacks callbacks) const;

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

} // namespace orvat

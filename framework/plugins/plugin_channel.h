#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

namespace orvat {

class BinaryMessenger;

// One plug-in method channel, awaited as a coroutine. call() ends with the
// plug-in's value, or throws PluginUnavailableException (missing plug-in,
// unknown method, "unavailable" answer, engine gone) or PlatformException (any
// other error the plug-in answers with).
class PluginChannel
{
public:
    PluginChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return m_name; }
    BinaryMessenger *messenger() const;

    QCoro::Task<QVariant> call(const QString &method, const QVariant &arguments = {}) const;

private:
    QPointer<BinaryMessenger> m_messenger;
    QString m_name;
};

} // namespace orvat

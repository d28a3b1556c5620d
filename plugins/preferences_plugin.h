#pragma once

#include "channel_binding.h"
#include "preferences_call.h"
#include "serial_calls.h"

#include <QPointer>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class PlatformLog;
class PluginRegistrar;

// Key-value preferences in one JSON file in the app's config folder. The file
// is read once, on the first call; every change is written as a whole new file,
// and the in-memory copy follows only once the write has succeeded, so memory
// and disk never disagree. All work on the document runs on a worker thread,
// one call at a time, in the order the calls came; each write answers whether
// it was stored. A damaged file is moved aside and logged (never its content).
class PreferencesPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    PreferencesPlugin(BinaryMessenger *messenger, QString directory, PlatformLog *log = nullptr,
                      QObject *parent = nullptr);
    ~PreferencesPlugin() override;

    static QString defaultDirectory();
    static QString fileName() { return QStringLiteral("preferences.json"); }
    QString filePath() const;

private:
    struct Pending
    {
        PreferencesChange change;
        MethodReply reply;
    };

    void handle(const MethodCall &call, const MethodReply &reply);
    void logDamage(const PreferencesDamage &damage) const;

    static QCoro::Task<> run(QPointer<PreferencesPlugin> self, Pending pending);

    QString m_directory;
    QPointer<PlatformLog> m_log;
    ChannelBinding m_methods;
    SerialCalls<Pending> m_calls;
    // Null until the file is read, and while a call has it on the worker.
    std::shared_ptr<PreferencesState> m_state;
};

} // namespace orvat

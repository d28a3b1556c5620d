#pragma once

#include "channel_binding.h"
#include "serial_calls.h"

#include <deque>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class PluginRegistrar;
class PreferencesDocument;

// Key-value preferences in one JSON file in the app's config folder. The file
// is read once, on the first call; every change is written as a whole new file
// off the UI thread, and the in-memory copy follows only once the write has
// succeeded, so memory and disk never disagree. Calls run one at a time, in order.
class PreferencesPlugin : public QObject
{
    Q_OBJECT
public:
    static void registerWithRegistrar(PluginRegistrar *registrar);

    PreferencesPlugin(BinaryMessenger *messenger, QString directory, QObject *parent = nullptr);
    ~PreferencesPlugin() override;

    static QString defaultDirectory();
    static QString fileName() { return QStringLiteral("preferences.json"); }
    QString filePath() const;

private:
    enum class Operation { GetAll, Set, Remove, Clear };
    struct Pending
    {
        Operation operation;
        QString key; // the key, or the prefix for Clear
        QVariant value;
        MethodReply reply;
    };

    void handle(const MethodCall &call, const MethodReply &reply);

    static QCoro::Task<> run(QPointer<PreferencesPlugin> self, Pending pending);

    QString m_directory;
    ChannelBinding m_methods;
    SerialCalls<Pending> m_calls;
    std::unique_ptr<PreferencesDocument> m_document; // null until the file is read
};

} // namespace orvat

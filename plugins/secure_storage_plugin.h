#pragma once

#include "channel_binding.h"
#include "serial_calls.h"
#include "session_bus.h"

#include <QStringList>
#include <deque>
#include <optional>

namespace orvat {

class PluginRegistrar;
struct KeychainResult;

// Secrets in the system keychain through QtKeychain (the Secret Service, or
// KWallet on KDE), under a service name of our own. There is no plain-text
// fallback: without a session bus or a keychain service on it every call
// answers "unavailable" at once.
//
// The keychain cannot list entries, so the keys we wrote are kept in one more
// keychain entry, the index. It is updated before a value is written and after
// one is deleted, so it always lists at least every stored key. Calls run one at
// a time, in order.
class SecureStoragePlugin : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString service = QStringLiteral("com.brelmoxa.sorv");
        SessionBus::Connector connector; // empty: the session bus
    };

    static void registerWithRegistrar(PluginRegistrar *registrar);

    SecureStoragePlugin(BinaryMessenger *messenger, Options options, QObject *parent = nullptr);

    // The entry holding the index; no caller may use this key.
    static QString indexKey();

private:
    enum class Operation { Read, Write, Delete, ReadAll, DeleteAll };
    struct Pending
    {
        Operation operation;
        QString key;
        QString value;
        MethodReply reply;
    };

    void handle(const MethodCall &call, const MethodReply &reply);

    static QCoro::Task<> run(QPointer<SecureStoragePlugin> self, Pending pending);
    static QCoro::Task<std::optional<KeychainResult>>
    ensureIndex(QPointer<SecureStoragePlugin> self);
    static QCoro::Task<KeychainResult> saveIndex(QPointer<SecureStoragePlugin> self,
                                                 QStringList keys);

    Options m_options;
    SessionBus *m_bus;
    ChannelBinding m_methods;
    SerialCalls<Pending> m_calls;
    bool m_serviceSeen = false;
    std::optional<QStringList> m_index;
};

} // namespace orvat

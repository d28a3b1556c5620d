#pragma once

#include <QMap>
#include <QString>

namespace orvat {
class BinaryMessenger;
struct MethodCall;
class MethodResult;
} // namespace orvat

namespace orvat::bench {

// The desktop keychain, in memory: answers the secure-storage channel.
class MemoryKeychain
{
public:
    void install(BinaryMessenger *messenger);

private:
    MethodResult handle(const MethodCall &call);

    QMap<QString, QString> m_entries;
};

} // namespace orvat::bench

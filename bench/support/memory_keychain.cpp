/*
 * Answers the secure-storage channel from a map in memory. The handler installed on the messenger
 * passes each call to one dispatcher, which picks the operation by method name and replies at
 * once. Entries last as long as the object.
 */
#include "memory_keychain.h"

#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "engine/method_reply.h"
#include "engine/method_result.h"
#include "engine/platform_channels.h"

#include <QVariantMap>

namespace orvat::bench {

void MemoryKeychain::install(BinaryMessenger *messenger)
{
    messenger->setMethodHandler(
        QString::fromLatin1(channels::kSecureStorage),
        [this](const MethodCall &call, MethodReply reply) { reply.answer(handle(call)); });
}

MethodResult MemoryKeychain::handle(const MethodCall &call)
{
    const QVariantMap args = call.arguments.toMap();
    const QString key = args.value(QStringLiteral("key")).toString();
    if (call.method == QLatin1String("read")) {
        const auto found = m_entries.constFind(key);
        // A missing key succeeds with a null value, which differs from a stored empty string.
        return MethodResult::success(found == m_entries.constEnd() ? QVariant() : QVariant(*found));
    }
    if (call.method == QLatin1String("write")) {
        m_entries.insert(key, args.value(QStringLiteral("value")).toString());
        return MethodResult::success();
    }
    if (call.method == QLatin1String("delete")) {
        // Removing an absent key is also a success.
        m_entries.remove(key);
        return MethodResult::success();
    }
    if (call.method == QLatin1String("readAll")) {
        QVariantMap all;
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            all.insert(it.key(), it.value());
        return MethodResult::success(all);
    }
    if (call.method == QLatin1String("deleteAll")) {
        m_entries.clear();
        return MethodResult::success();
    }
    return MethodResult::notImplemented();
}

} // namespace orvat::bench

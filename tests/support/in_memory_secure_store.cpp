/*
 * Answers the secure storage channel from a map of texts held in memory. A channel call arrives in
 * handle(), which checks the arguments it needs before touching the map, so a rejected call leaves
 * the entries as they were. Tests work on the same map directly through seed(), value() and
 * contents(). The failNext functions pass a method name and an error to the base class; handle()
 * has no failure branch of its own for them.
 */
#include "in_memory_secure_store.h"

#include "engine/platform_channels.h"

namespace orvat::test {

namespace {
MethodResult badArguments(const QString &why)
{
    return MethodResult::error({QString::fromLatin1(channels::kErrorBadArguments), why, {}});
}
} // namespace

InMemorySecureStore::InMemorySecureStore()
    : FakePlugin(QString::fromLatin1(channels::kSecureStorage))
{}

std::optional<QString> InMemorySecureStore::value(const QString &key) const
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return *found;
}

void InMemorySecureStore::failNextRead(PlatformError error)
{
    // The text has to be the exact method name that handle() compares with; "read" and "readAll"
    // are separate operations.
    failNext(QStringLiteral("read"), std::move(error));
}

void InMemorySecureStore::failNextWrite(PlatformError error)
{
    failNext(QStringLiteral("write"), std::move(error));
}

void InMemorySecureStore::failNextDelete(PlatformError error)
{
    failNext(QStringLiteral("delete"), std::move(error));
}

void InMemorySecureStore::failNextReadAll(PlatformError error)
{
    failNext(QStringLiteral("readAll"), std::move(error));
}

void InMemorySecureStore::failNextDeleteAll(PlatformError error)
{
    failNext(QStringLiteral("deleteAll"), std::move(error));
}

MethodResult InMemorySecureStore::handle(const MethodCall &call)
{
    const QVariantMap args = call.arguments.toMap();
    const QVariant key = args.value(QStringLiteral("key"));
    // readAll and deleteAll take no key, so they skip the check below.
    const bool needsKey = call.method == QLatin1String("read") ||
                          call.method == QLatin1String("write") ||
                          call.method == QLatin1String("delete");
    // A missing key yields an invalid QVariant, so absent and wrongly typed keys are rejected
    // alike. An empty text still counts as a key.
    if (needsKey && key.typeId() != QMetaType::QString)
        return badArguments(call.method + QStringLiteral(" needs a text key"));

    if (call.method == QLatin1String("read")) {
        const auto found = value(key.toString());
        // An unknown key is a success with a null answer, which keeps it distinct from a stored
        // empty text.
        return MethodResult::success(found ? QVariant(*found) : QVariant());
    }
    if (call.method == QLatin1String("write")) {
        const QVariant text = args.value(QStringLiteral("value"));
        if (text.typeId() != QMetaType::QString)
            return badArguments(QStringLiteral("write needs a text value"));
        m_entries.insert(key.toString(), text.toString());
        return MethodResult::success();
    }
    if (call.method == QLatin1String("delete")) {
        m_entries.remove(key.toString());
        // Deleting a key that is not stored succeeds too.
        return MethodResult::success();
    }
    if (call.method == QLatin1String("readAll")) {
        // The entries are copied into a variant map for the reply; an empty store answers an empty
        // map, not null.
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

} // namespace orvat::test

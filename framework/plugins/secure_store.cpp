/*
 * Reads and writes text entries over the secure-storage channel, one operation at a time. Each
 * public method enqueues a job on the queue shared by all copies of the store, and the job runs
 * one of the coroutines below, which makes a single channel call and decodes its answer if it
 * needs one. Errors from the channel pass through to the caller's task.
 */
#include "secure_store.h"

#include "channel_values.h"
#include "engine/platform_channels.h"
#include "framework/async/serial_queue.h"
#include "plugin_channel.h"

namespace orvat {

namespace detail {
// Shared by copies of a SecureStore. The queue has to live here and not in each copy, or calls
// made through different copies could overtake one another.
struct SecureStoreState
{
    explicit SecureStoreState(BinaryMessenger *messenger)
        : channel(messenger, QString::fromLatin1(channels::kSecureStorage))
    {}

    PluginChannel channel;
    SerialQueue queue;
};
} // namespace detail

namespace {

QVariantMap keyArgument(const QString &key)
{
    return {{QStringLiteral("key"), key}};
}

// The helpers take channel and texts by value, because their frames outlive the job that starts
// them. An absent key comes back as nullopt, while a failed call throws at the co_await.
QCoro::Task<std::optional<QString>> readKey(PluginChannel channel, QString key)
{
    auto call = channel.call(QStringLiteral("read"), keyArgument(key));
    const QVariant answer = co_await call;
    co_return ChannelValueReader(channel.name(), QStringLiteral("read")).toOptionalText(answer);
}

QVariantMap keyValueArguments(const QString &key, const QString &value)
{
    return {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}};
}

// The answer carries nothing the caller needs, so it is dropped; failure is reported by exception
// alone.
QCoro::Task<> writeKey(PluginChannel channel, QString key, QString value)
{
    auto call = channel.call(QStringLiteral("write"), keyValueArguments(key, value));
    co_await call;
}

QCoro::Task<> removeKey(PluginChannel channel, QString key)
{
    auto call = channel.call(QStringLiteral("delete"), keyArgument(key));
    co_await call;
}

// Copies the answered map into a QMap of texts, so the result is sorted by key. If one value
// cannot be decoded and the reader throws, the whole call fails and no partial map is returned.
QCoro::Task<QMap<QString, QString>> readEveryKey(PluginChannel channel)
{
    auto call = channel.call(QStringLiteral("readAll"));
    const QVariant answer = co_await call;
    const ChannelValueReader reader(channel.name(), QStringLiteral("readAll"));
    QMap<QString, QString> entries;
    const QVariantMap map = reader.toMap(answer);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.insert(it.key(), reader.toText(it.value()));
    co_return entries;
}

QCoro::Task<> removeEveryKey(PluginChannel channel)
{
    auto call = channel.call(QStringLiteral("deleteAll"));
    co_await call;
}

} // namespace

SecureStore::SecureStore(BinaryMessenger *messenger)
    : d(std::make_shared<detail::SecureStoreState>(messenger))
{}

QCoro::Task<std::optional<QString>> SecureStore::read(const QString &key) const
{
    // The job captures copies of the channel and the key. The caller's reference may be gone when
    // its turn comes, and leaving d out keeps the queue from holding a reference to the state that
    // owns it.
    return d->queue.enqueue([channel = d->channel, key] { return readKey(channel, key); });
}

QCoro::Task<> SecureStore::write(const QString &key, const QString &value)
{
    return d->queue.enqueue(
        [channel = d->channel, key, value] { return writeKey(channel, key, value); });
}

QCoro::Task<> SecureStore::remove(const QString &key)
{
    return d->queue.enqueue([channel = d->channel, key] { return removeKey(channel, key); });
}

QCoro::Task<QMap<QString, QString>> SecureStore::readAll() const
{
    return d->queue.enqueue([channel = d->channel] { return readEveryKey(channel); });
}

// Takes its turn in the queue like the others: entries from writes called earlier are deleted too,
// while a write called later survives.
QCoro::Task<> SecureStore::removeAll()
{
    return d->queue.enqueue([channel = d->channel] { return removeEveryKey(channel); });
}

} // namespace orvat

/*
 * Keeps a key-value store in memory over a platform channel. open() loads all entries once into
 * the confirmed image; after that runWrite() lists each write as pending, sends it through a
 * serial queue and, when the store confirms it, applies it to the image. Reads look at pending
 * writes first and the image second, so a write is visible before its answer and vanishes if it
 * fails. The Preferences copies and the running coroutines share one state by shared_ptr.
 */
#include "preferences.h"

#include "channel_values.h"
#include "engine/method_call.h"
#include "engine/platform_channels.h"
#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "plugin_channel.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace orvat {

namespace {

enum class WriteKind { Set, Remove, Clear };

// A write that has been called but not yet answered. The id stays 0 until runWrite() assigns one,
// and value is used by Set only.
struct PendingWrite
{
    quint64 id = 0;
    WriteKind kind = WriteKind::Set;
    QString key; // the prefix for Clear
    QVariant value;

    // Whether this write decides what a read of k sees. A Clear with prefix "ui." covers
    // "ui.theme" but not "uid"; Set and Remove need the exact key.
    bool hides(const QString &k) const
    {
        return kind == WriteKind::Clear ? k.startsWith(key) : k == key;
    }
};

// Integers arrive as any integer type, lists of texts as either list type; keep
// one type of each so that typed reads compare type ids only.
QVariant normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QString:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant(value.toLongLong());
    case QMetaType::ULongLong:
        // An unsigned value above the qint64 maximum would change when converted, so it keeps its
        // type. 9223372036854775808 is therefore listed by keys() but read as absent by getInt().
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return QVariant(value.toLongLong());
        return value;
    case QMetaType::Float:
        return QVariant(value.toDouble());
    default:
        break;
    }
    if (auto texts = asTextList(value))
        return QVariant(*texts);
    return value; // an unknown type: listed among the keys, read as absent
}

// Applies one write to an ordered key list plus a lookup of what is present.
template <typename Present>
void applyWrite(const PendingWrite &w, QStringList &order, Present &present)
{
    switch (w.kind) {
    case WriteKind::Set:
        // Only a new key is appended, so overwriting keeps its place in the order. A key removed
        // and then set again goes to the end.
        if (!present.contains(w.key))
            order.append(w.key);
        // With a QHash this updates the confirmed values; with the QSet that keys() uses, only
        // presence matters and the value is skipped.
        if constexpr (std::is_same_v<Present, QHash<QString, QVariant>>)
            present.insert(w.key, w.value);
        else
            present.insert(w.key);
        break;
    case WriteKind::Remove:
        // remove() tells whether the key was there, which spares the linear search through the
        // order for an absent key.
        if (present.remove(w.key))
            order.removeOne(w.key);
        break;
    case WriteKind::Clear:
        // Drops each matching key from the order and from the lookup in the same pass, so the two
        // keep naming the same keys.
        order.removeIf([&](const QString &k) {
            if (!k.startsWith(w.key))
                return false;
            present.remove(k);
            return true;
        });
        break;
    }
}

// Translates a write into the channel's method and arguments. Clear leaves the switch and uses the
// final return, where key travels as "prefix".
MethodCall wireCall(const PendingWrite &w)
{
    switch (w.kind) {
    case WriteKind::Set: {
        // The wire carries a list of texts as a plain list.
        const QVariant value =
            w.value.typeId() == QMetaType::QStringList ? QVariant(w.value.toList()) : w.value;
        return {QStringLiteral("set"),
                QVariantMap{{QStringLiteral("key"), w.key}, {QStringLiteral("value"), value}}};
    }
    case WriteKind::Remove:
        return {QStringLiteral("remove"), QVariantMap{{QStringLiteral("key"), w.key}}};
    case WriteKind::Clear:
        break;
    }
    return {QStringLiteral("clear"), QVariantMap{{QStringLiteral("prefix"), w.key}}};
}

// The answer is the store's own verdict: false means the write was refused, while a failed call
// throws.
QCoro::Task<bool> sendWrite(PluginChannel channel, MethodCall call)
{
    auto pending = channel.call(call.method, call.arguments);
    const QVariant answer = co_await pending;
    co_return ChannelValueReader(channel.name(), call.method).toBool(answer);
}

} // namespace

namespace detail {

struct PreferencesState
{
    explicit PreferencesState(BinaryMessenger *messenger)
        : channel(messenger, QString::fromLatin1(channels::kPreferences))
    {}

    void requireOpen() const
    {
        if (!loaded)
            throw std::logic_error("Preferences used before open()");
    }

    // Searches the pending writes from newest to oldest, and the first one that covers the key
    // decides. With a=1 stored and Set a=2 then Clear "" pending, the Clear is met first and a
    // reads as absent; had the Set come last, a would read as 2.
    std::optional<QVariant> visible(const QString &key) const
    {
        requireOpen();
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            if (it->hides(key))
                return it->kind == WriteKind::Set ? std::optional(it->value) : std::nullopt;
        }
        const auto found = stored.constFind(key);
        if (found == stored.constEnd())
            return std::nullopt;
        return *found;
    }

    // Matches by id because several pending writes may share a key and kind, and only the answered
    // one may go.
    void forget(quint64 id)
    {
        std::erase_if(pending, [id](const PendingWrite &w) { return w.id == id; });
    }

    PluginChannel channel;
    bool loaded = false;
    SingleFlight<void> loading;
    // Holds the same keys as stored, in first-stored order, which a QHash does not keep. Both must
    // change together, as applyWrite() does.
    QStringList order;
    QHash<QString, QVariant> stored;
    std::vector<PendingWrite> pending; // in call order; what reads see over `stored`
    quint64 nextWriteId = 1;
    // Sends writes one after another; runWrite() enqueues them in the order it gives out ids.
    SerialQueue writes;
};

} // namespace detail

namespace {

using State = detail::PreferencesState;

QCoro::Task<> loadAll(std::shared_ptr<State> d)
{
    auto call = d->channel.call(QStringLiteral("getAll"));
    const QVariant answer = co_await call;
    const ChannelValueReader reader(d->channel.name(), QStringLiteral("getAll"));
    // Decodes into locals first: if an entry turns out malformed and the reader throws, the state
    // is untouched and still not loaded.
    QStringList order;
    QHash<QString, QVariant> values;
    for (const QVariant &item : reader.toList(answer)) {
        const QVariantMap entry = reader.toMap(item);
        const QString key = reader.toText(entry.value(QStringLiteral("key")));
        // Should a key occur twice, it keeps its first place but takes the later value.
        if (!values.contains(key))
            order.append(key);
        values.insert(key, normalized(entry.value(QStringLiteral("value"))));
    }
    d->order = std::move(order);
    d->stored = std::move(values);
    // Set last, with no suspension since the image was filled, so requireOpen() never lets a read
    // through to a half-loaded store.
    d->loaded = true;
}

QCoro::Task<> openStore(std::shared_ptr<State> d)
{
    if (d->loaded)
        co_return;
    // Callers that arrive while a load is running await that same load instead of sending another
    // "getAll".
    const SharedTask<void> load = d->loading.start([d] { return loadAll(d); });
    co_await load;
}

// Common path of all setters, remove() and clear(). The checks come before the write is listed, so
// a rejected write never shows in reads. As this is a coroutine, their exceptions reach the caller
// through the task.
QCoro::Task<bool> runWrite(std::shared_ptr<State> d, PendingWrite w)
{
    d->requireOpen();
    // Stops NaN and both infinities. Remove and Clear pass an empty QVariant, whose type is not
    // Double.
    if (w.value.typeId() == QMetaType::Double && !std::isfinite(w.value.toDouble()))
        throw std::invalid_argument("Preferences cannot store a non-finite number");
    w.id = d->nextWriteId++;
    // Listed before the first suspension, so reads see the value while the call is still queued.
    d->pending.push_back(w);
    bool stored = false;
    try {
        auto queued = d->writes.enqueue([d, w] { return sendWrite(d->channel, wireCall(w)); });
        stored = co_await queued;
    } catch (...) {
        // The call failed, so the pending entry is dropped without touching the image; reads fall
        // back to older pending writes or the confirmed value.
        d->forget(w.id);
        throw;
    }
    // Forgetting and applying happen without a suspension between them, so no read can see the
    // gap. With a=1 stored, a pending Set a=2 reads as 2; afterwards a stays 2 if the answer was
    // true and returns to 1 if it was false.
    d->forget(w.id);
    if (stored)
        applyWrite(w, d->order, d->stored);
    co_return stored;
}

} // namespace

Preferences::Preferences(BinaryMessenger *messenger)
    : d(std::make_shared<State>(messenger))
{}

QCoro::Task<> Preferences::open() const
{
    return openStore(d);
}

bool Preferences::isOpen() const
{
    return d->loaded;
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const auto v = d->visible(key);
    if (!v || v->typeId() != QMetaType::Bool)
        return std::nullopt;
    return v->toBool();
}

// Compares with LongLong alone, because normalized() and setInt() both store integers that way. A
// stored 5 reads here as 5, but getDouble() reports it as absent.
std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const auto v = d->visible(key);
    if (!v || v->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return v->toLongLong();
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    const auto v = d->visible(key);
    if (!v || v->typeId() != QMetaType::Double)
        return std::nullopt;
    return v->toDouble();
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const auto v = d->visible(key);
    if (!v || v->typeId() != QMetaType::QString)
        return std::nullopt;
    return v->toString();
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    const auto v = d->visible(key);
    if (!v || v->typeId() != QMetaType::QStringList)
        return std::nullopt;
    return v->toStringList();
}

// Looks at presence, not type: a key can be contained while every typed getter returns nothing for
// it.
bool Preferences::contains(const QString &key) const
{
    return d->visible(key).has_value();
}

// Replays the pending writes in call order over a copy of the confirmed order. With [a, b] stored
// and Remove a, Set a pending, the result is [b, a].
QStringList Preferences::keys(const QString &prefix) const
{
    d->requireOpen();
    QStringList order = d->order;
    if (!d->pending.empty()) {
        // A set of keys is enough for the replay and avoids copying the stored values.
        QSet<QString> present(order.cbegin(), order.cend());
        for (const PendingWrite &w : d->pending)
            applyWrite(w, order, present);
    }
    if (!prefix.isEmpty())
        order.removeIf([&](const QString &k) { return !k.startsWith(prefix); });
    return order;
}

// The 0 here and in the other writers is a placeholder id that runWrite() replaces.
QCoro::Task<bool> Preferences::setBool(const QString &key, bool value)
{
    return runWrite(d, {0, WriteKind::Set, key, QVariant(value)});
}

QCoro::Task<bool> Preferences::setInt(const QString &key, qint64 value)
{
    return runWrite(d, {0, WriteKind::Set, key, QVariant(value)});
}

QCoro::Task<bool> Preferences::setDouble(const QString &key, double value)
{
    return runWrite(d, {0, WriteKind::Set, key, QVariant(value)});
}

QCoro::Task<bool> Preferences::setString(const QString &key, const QString &value)
{
    return runWrite(d, {0, WriteKind::Set, key, QVariant(value)});
}

QCoro::Task<bool> Preferences::setStringList(const QString &key, const QStringList &value)
{
    return runWrite(d, {0, WriteKind::Set, key, QVariant(value)});
}

QCoro::Task<bool> Preferences::remove(const QString &key)
{
    return runWrite(d, {0, WriteKind::Remove, key, {}});
}

// The prefix travels in the key field; an empty one matches every key.
QCoro::Task<bool> Preferences::clear(const QString &prefix)
{
    return runWrite(d, {0, WriteKind::Clear, prefix, {}});
}

} // namespace orvat

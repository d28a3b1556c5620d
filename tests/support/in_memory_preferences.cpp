/*
 * Keeps preferences in memory and answers getAll, set, remove and clear on their channel. Values
 * pass through storable() on the way in, which brings them to a few stored types, and through
 * wireValue() on the way out. The values and a separate list of keys in insertion order must
 * change together, which store() and erase() see to. Writes first ask writeFails(), so a test can
 * make them fail.
 */
#include "in_memory_preferences.h"

#include "engine/platform_channels.h"

#include <cmath>

namespace orvat::test {

namespace {

// The value as the store keeps it, or nothing when the contract has no such type.
std::optional<QVariant> storable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
        return value;
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Both integer widths are kept as 64-bit, so an int 5 and a long long 5 read back as the
        // same type.
        return QVariant(value.toLongLong());
    case QMetaType::Double:
        if (!std::isfinite(value.toDouble()))
            return std::nullopt;
        return value;
    case QMetaType::QStringList:
        return QVariant(value.toStringList());
    // Accepted only when each item is text: ["a", "b"] becomes a string list, ["a", 1] is refused,
    // and an empty list becomes an empty string list.
    case QMetaType::QVariantList: {
        QStringList texts;
        for (const QVariant &item : value.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            texts.append(item.toString());
        }
        return QVariant(texts);
    }
    default:
        return std::nullopt;
    }
}

QVariant wireValue(const QVariant &value)
{
    // The reverse of the list case in storable(): a string list goes out as a general list of
    // variants.
    if (value.typeId() == QMetaType::QStringList)
        return QVariant(value.toList());
    return value;
}

MethodResult badArguments(const QString &why)
{
    return MethodResult::error({QString::fromLatin1(channels::kErrorBadArguments), why, {}});
}

} // namespace

InMemoryPreferences::InMemoryPreferences()
    : FakePlugin(QString::fromLatin1(channels::kPreferences))
{}

void InMemoryPreferences::seed(const QString &key, const QVariant &value)
{
    const auto kept = storable(value);
    // A value that storable() refuses is kept as given, so a test can plant what a set call would
    // reject.
    store(key, kept ? *kept : value);
}

void InMemoryPreferences::seed(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    for (const auto &[key, value] : entries)
        seed(key, value);
}

std::optional<QVariant> InMemoryPreferences::value(const QString &key) const
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

void InMemoryPreferences::store(const QString &key, const QVariant &value)
{
    // Overwriting keeps the key's place: storing a, b and a again leaves the order a, b.
    if (!m_values.contains(key))
        m_order.append(key);
    m_values.insert(key, value);
}

void InMemoryPreferences::erase(const QString &key)
{
    if (m_values.remove(key))
        m_order.removeOne(key);
}

// Call it once per write, as each call may use up one of the counted failures. While all writes
// fail, the count is left alone.
bool InMemoryPreferences::writeFails()
{
    if (m_failAllWrites)
        return true;
    if (m_failNextWrites > 0) {
        --m_failNextWrites;
        return true;
    }
    return false;
}

MethodResult InMemoryPreferences::handle(const MethodCall &call)
{
    // Arguments that are not a map become an empty one, so set and remove then fail their key
    // check.
    const QVariantMap args = call.arguments.toMap();
    if (call.method == QLatin1String("getAll")) {
        QVariantList entries;
        for (const QString &key : m_order) {
            entries.append(QVariantMap{{QStringLiteral("key"), key},
                                       {QStringLiteral("value"), wireValue(m_values.value(key))}});
        }
        return MethodResult::success(entries);
    }
    if (call.method == QLatin1String("set")) {
        const QVariant key = args.value(QStringLiteral("key"));
        const auto value = storable(args.value(QStringLiteral("value")));
        if (key.typeId() != QMetaType::QString)
            return badArguments(QStringLiteral("set needs a text key"));
        if (!value)
            return badArguments(QStringLiteral("set needs a bool, integer, finite double, text "
                                               "or list of texts"));
        // Asked after the argument checks, so a malformed call does not use up a planned failure.
        // A failed write is a successful reply holding false, not an error, and leaves the store
        // unchanged.
        if (writeFails())
            return MethodResult::success(false);
        store(key.toString(), *value);
        return MethodResult::success(true);
    }
    if (call.method == QLatin1String("remove")) {
        const QVariant key = args.value(QStringLiteral("key"));
        if (key.typeId() != QMetaType::QString)
            return badArguments(QStringLiteral("remove needs a text key"));
        if (writeFails())
            return MethodResult::success(false);
        erase(key.toString());
        return MethodResult::success(true);
    }
    if (call.method == QLatin1String("clear")) {
        // A missing prefix reads as empty text, which every key starts with, so the whole store is
        // cleared.
        const QString prefix = args.value(QStringLiteral("prefix")).toString();
        if (writeFails())
            return MethodResult::success(false);
        // Loops over a copy, since erase() removes keys from m_order.
        const QStringList keys = m_order;
        for (const QString &key : keys) {
            if (key.startsWith(prefix))
                erase(key);
        }
        return MethodResult::success(true);
    }
    return MethodResult::notImplemented();
}

} // namespace orvat::test

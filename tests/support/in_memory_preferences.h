#pragma once

#include "fake_plugin.h"

#include <QHash>
#include <initializer_list>
#include <optional>

namespace orvat::test {

// The preferences plug-in in memory, speaking the channel's contract: typed
// values (bool, integer, double, text, list of texts), keys in insertion order
// (a key written again keeps its place), writes that answer false and change
// nothing when told to fail.
class InMemoryPreferences : public FakePlugin
{
public:
    InMemoryPreferences();

    // Stores values as if an earlier run had written them, in this order. An
    // int is kept as a 64-bit integer; other values are kept as given, so a test
    // can also seed a type the contract does not know.
    void seed(const QString &key, const QVariant &value);
    void seed(std::initializer_list<std::pair<QString, QVariant>> entries);

    std::optional<QVariant> value(const QString &key) const;
    bool contains(const QString &key) const { return m_values.contains(key); }
    const QStringList &keys() const { return m_order; }

    // The next `count` writes (set, remove, clear) answer false and store nothing.
    void failNextWrite(int count = 1) { m_failNextWrites += count; }
    // Every write answers false until acceptWrites().
    void failAllWrites() { m_failAllWrites = true; }
    void acceptWrites() { m_failAllWrites = false; }

protected:
    MethodResult handle(const MethodCall &call) override;

private:
    bool writeFails();
    void store(const QString &key, const QVariant &value);
    void erase(const QString &key);

    QStringList m_order;
    QHash<QString, QVariant> m_values;
    int m_failNextWrites = 0;
    bool m_failAllWrites = false;
};

} // namespace orvat::test

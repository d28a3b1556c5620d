#pragma once

#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class BinaryMessenger;
namespace detail {
struct PreferencesState;
}

// The key-value preferences store. open() loads every stored value once; reads
// then come from memory, synchronously. Values are typed (bool, integer, double,
// text, list of texts): a value stored as another type reads as absent and is
// never converted. Keys keep the order in which they were first stored.
//
// Writes run one at a time in call order, so the last call on a key wins. A
// write shows in reads at once; when the store reports that it failed (false)
// or the call fails (an exception), it is taken back, so reads always end up
// matching what is stored. Copies of a Preferences share one memory image.
class Preferences
{
public:
    explicit Preferences(BinaryMessenger *messenger);

    // One "getAll"; concurrent opens share it and a finished one is kept. A failed
    // open is not: the next open tries again. Throws PlatformException (or
    // PluginUnavailableException).
    QCoro::Task<> open() const;
    bool isOpen() const;

    // Reads throw std::logic_error before the store is open.
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    bool contains(const QString &key) const;
    // Keys that start with `prefix` ("" = every key), oldest first.
    QStringList keys(const QString &prefix = {}) const;

    // true once stored; false when the store reports the write failed. Writing
    // to a key that exists keeps its place in the key order. A non-finite
    // double fails with std::invalid_argument; a write before open with
    // std::logic_error; a failed call with PlatformException.
    QCoro::Task<bool> setBool(const QString &key, bool value);
    QCoro::Task<bool> setInt(const QString &key, qint64 value);
    QCoro::Task<bool> setDouble(const QString &key, double value);
    QCoro::Task<bool> setString(const QString &key, const QString &value);
    QCoro::Task<bool> setStringList(const QString &key, const QStringList &value);
    QCoro::Task<bool> remove(const QString &key);
    // Removes every key that starts with `prefix` ("" = every key).
    QCoro::Task<bool> clear(const QString &prefix = {});

private:
    std::shared_ptr<detail::PreferencesState> d;
};

} // namespace orvat

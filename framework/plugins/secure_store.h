#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class BinaryMessenger;
namespace detail {
struct SecureStoreState;
}

// The secure key store (the desktop keychain). An absent key is a value
// (std::nullopt), never an error; a keychain that fails throws PlatformException
// (PluginUnavailableException when there is no keychain), never reads as absent.
// Operations through one store and its copies run one at a time, in call order,
// so a read sees every write called before it.
class SecureStore
{
public:
    explicit SecureStore(BinaryMessenger *messenger);

    QCoro::Task<std::optional<QString>> read(const QString &key) const;
    QCoro::Task<> write(const QString &key, const QString &value);
    // Removing an absent key succeeds.
    QCoro::Task<> remove(const QString &key);
    // Every key this application wrote.
    QCoro::Task<QMap<QString, QString>> readAll() const;
    QCoro::Task<> removeAll();

private:
    std::shared_ptr<detail::SecureStoreState> d;
};

} // namespace orvat

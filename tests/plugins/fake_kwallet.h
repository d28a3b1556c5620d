#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QThread>

namespace orvat::test {

// KWallet's service on a bus, as far as QtKeychain uses it: one network
// wallet holding passwords by folder and key. It answers on a thread of its
// own, because QtKeychain asks whether KWallet is there with a blocking call
// from the UI thread.
class FakeKWallet : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.KWallet")
public:
    // What is stored, as "folder/key" -> password; safe to call from any thread.
    QHash<QString, QString> passwords() const;

public slots:
    QString networkWallet();
    int open(const QString &wallet, qlonglong windowId, const QString &appId);
    bool hasFolder(int handle, const QString &folder, const QString &appId);
    bool createFolder(int handle, const QString &folder, const QString &appId);
    bool hasEntry(int handle, const QString &folder, const QString &key, const QString &appId);
    int entryType(int handle, const QString &folder, const QString &key, const QString &appId);
    QString readPassword(int handle, const QString &folder, const QString &key,
                         const QString &appId);
    int writePassword(int handle, const QString &folder, const QString &key, const QString &value,
                      const QString &appId);
    int removeEntry(int handle, const QString &folder, const QString &key, const QString &appId);

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_passwords;
};

// Runs a FakeKWallet as "org.kde.kwalletd5" on the bus at `address`.
class FakeKWalletService
{
public:
    explicit FakeKWalletService(const QString &address);
    ~FakeKWalletService();
    FakeKWalletService(const FakeKWalletService &) = delete;
    FakeKWalletService &operator=(const FakeKWalletService &) = delete;

    // Takes the service name; false when the bus or the name is not to be had.
    bool start();
    const FakeKWallet &wallet() const { return *m_wallet; }

private:
    QThread m_thread;
    FakeKWallet *m_wallet;
    QDBusConnection m_connection;
};

} // namespace orvat::test

/*
 * Answers the wallet calls from an in-memory map on a worker thread, with a mutex that lets a test
 * read the map from its own thread. FakeKWalletService starts that thread in its constructor, but
 * the wallet can be reached only after start() has succeeded.
 */
#include "fake_kwallet.h"

#include <QMutexLocker>

namespace orvat::test {

namespace {
const QString kConnectionName = QStringLiteral("fake_kwallet");
constexpr int kHandle = 7;

QString entryName(const QString &folder, const QString &key)
{
    return folder + QLatin1Char('/') + key;
}
} // namespace

QHash<QString, QString> FakeKWallet::passwords() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy made under the lock, so later writes do not change what the caller holds.
    return m_passwords;
}

QString FakeKWallet::networkWallet()
{
    return QStringLiteral("kdewallet");
}

int FakeKWallet::open(const QString &, qlonglong, const QString &)
{
    // Each open gets the same handle, and the other calls ignore the handle they are given.
    return kHandle;
}

bool FakeKWallet::hasFolder(int, const QString &, const QString &)
{
    // A folder is just the first part of an entry's name, so none has to be created before use.
    return true;
}

bool FakeKWallet::createFolder(int, const QString &, const QString &)
{
    return true;
}

bool FakeKWallet::hasEntry(int, const QString &folder, const QString &key, const QString &)
{
    QMutexLocker lock(&m_mutex);
    return m_passwords.contains(entryName(folder, key));
}

int FakeKWallet::entryType(int, const QString &folder, const QString &key, const QString &)
{
    QMutexLocker lock(&m_mutex);
    return m_passwords.contains(entryName(folder, key)) ? 1 : 0; // Password : Unknown
}

QString FakeKWallet::readPassword(int, const QString &folder, const QString &key, const QString &)
{
    QMutexLocker lock(&m_mutex);
    // A missing entry reads as a null string, not as an error.
    return m_passwords.value(entryName(folder, key));
}

int FakeKWallet::writePassword(int, const QString &folder, const QString &key, const QString &value,
                               const QString &)
{
    QMutexLocker lock(&m_mutex);
    m_passwords.insert(entryName(folder, key), value);
    return 0;
}

int FakeKWallet::removeEntry(int, const QString &folder, const QString &key, const QString &)
{
    QMutexLocker lock(&m_mutex);
    m_passwords.remove(entryName(folder, key));
    return 0;
}

FakeKWalletService::FakeKWalletService(const QString &address)
    : m_wallet(new FakeKWallet)
    , m_connection(QDBusConnection::connectToBus(address, kConnectionName))
{
    // D-Bus calls to an object run in the thread it lives in, so this move is what takes them off
    // the UI thread.
    m_wallet->moveToThread(&m_thread);
    m_thread.start();
}

FakeKWalletService::~FakeKWalletService()
{
    m_connection.unregisterService(QStringLiteral("org.kde.kwalletd5"));
    m_connection.unregisterObject(QStringLiteral("/modules/kwalletd5"));
    QDBusConnection::disconnectFromBus(kConnectionName);
    m_thread.quit();
    // The wallet may be deleted only once its thread has ended, or a call could still be running
    // in it.
    m_thread.wait();
    delete m_wallet;
}

bool FakeKWalletService::start()
{
    return m_connection.isConnected() &&
           m_connection.registerObject(QStringLiteral("/modules/kwalletd5"), m_wallet,
                                       QDBusConnection::ExportAllSlots) &&
           m_connection.registerService(QStringLiteral("org.kde.kwalletd5"));
}

} // namespace orvat::test

/*
 * Keeps media files in folders private to the user and removes them again. accountDirectory
 * resolves the base and makes or checks each level down to a folder named by a hash of the
 * account. To store a file, a caller builds its name with fileName, gets a temporary path from
 * reserveTemporary, writes there, then calls commit, or discard on failure. Copies share one State
 * holding the base and the accounts seen; removeAccountMedia turns these into paths and hands only
 * the paths to a worker thread, because State has no lock.
 */
#include "im_media_cache.h"

#include "app/services/media/media_file_exception.h"
#include "framework/crypto/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvat {

namespace {
constexpr int kMostIdCharacters = 64;
constexpr int kMostNameCharacters = 180;
const QString kAccountsFolder = QStringLiteral("im_media_v1");
const QString kOutgoingFolder = QStringLiteral("im_outgoing");

// Replaces each UTF-16 unit outside the kept set with '_', so the length stays the same. '/' is in
// neither set that fileName passes, so a name cannot point into another folder.
QString keepOnly(const QString &text, const QString &extra)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                           (u >= '0' && u <= '9') || extra.contains(c);
        out.append(plain ? c : QLatin1Char('_'));
    }
    return out;
}

// A directory of ours, not a link, private: made when missing.
bool ensurePrivateDirectory(const QString &path)
{
    // Makes a single level, so the parent must exist. A path already there is not an error: lstat,
    // which does not follow a link, then decides whether it is a directory of this user.
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    // Tightens an existing folder, for example from 0755 to 0700.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

// The hash gives any account text a fixed-length name without separators, and the same account the
// same folder in each run.
QString accountPath(const QString &base, const QString &account)
{
    return base + QLatin1Char('/') + kAccountsFolder + QLatin1Char('/') +
           Sha256::hex(account.toUtf8());
}

bool present(const QString &path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The folders that stayed.
QStringList removeAll(const QStringList &folders)
{
    QStringList stayed;
    // Goes on after a failure, so that one stuck folder does not keep the others from being
    // removed.
    for (const QString &folder : folders)
        if (!ImMediaCache::removePrivateDirectory(folder))
            stayed.append(folder);
    return stayed;
}

// The list is taken by value because the coroutine outlives the call that starts it; a reference
// could dangle across the co_await.
QCoro::Task<> removeFolders(QStringList folders)
{
    if (folders.isEmpty())
        co_return;
    const QStringList stayed = co_await QtConcurrent::run(removeAll, folders);
    if (!stayed.isEmpty())
        throw MediaFileException(MediaFileException::Operation::Write, stayed.first(),
                                 QStringLiteral("cannot remove the folder"));
}
} // namespace

struct ImMediaCache::State
{
    QString base;
    QSet<QString> accounts;

    // Empty when the user has no cache directory.
    QString resolvedBase() const
    {
        if (!base.isEmpty())
            return base;
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        return cache.isEmpty() ? QString() : cache + QStringLiteral("/sorvane");
    }
};

ImMediaCache::ImMediaCache(QString base)
    : d(std::make_shared<State>())
{
    d->base = std::move(base);
}

std::optional<QString> ImMediaCache::accountDirectory(const QString &account) const
{
    // Remembered before anything can fail, so a folder left by an earlier run is still removed
    // when this call returns nothing.
    adoptAccount(account);
    const QString base = d->resolvedBase();
    if (base.isEmpty() || !makePrivateDirectory(base) ||
        !ensurePrivateDirectory(base + QLatin1Char('/') + kAccountsFolder))
        return std::nullopt;
    const QString directory = accountPath(base, account);
    if (!ensurePrivateDirectory(directory))
        return std::nullopt;
    return directory;
}

std::optional<QString> ImMediaCache::accountFolder(const QString &account) const
{
    const QString base = d->resolvedBase();
    if (base.isEmpty())
        return std::nullopt;
    return accountPath(base, account);
}

void ImMediaCache::adoptAccount(const QString &account) const
{
    // Works in a const method because only the pointer `d` is const, not the State behind it.
    d->accounts.insert(account);
}

QString ImMediaCache::outgoingDirectory() const
{
    const QString base = d->resolvedBase();
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + kOutgoingFolder;
}

QCoro::Task<> ImMediaCache::removeAccountMedia() const
{
    const QString base = d->resolvedBase();
    QStringList candidates;
    if (!base.isEmpty()) {
        candidates.append(base + QLatin1Char('/') + kOutgoingFolder);
        for (const QString &account : std::as_const(d->accounts))
            candidates.append(accountPath(base, account));
    }
    // Only what is there goes to the worker: nothing to remove, no thread.
    QStringList folders;
    for (const QString &candidate : std::as_const(candidates))
        if (present(candidate))
            folders.append(candidate);
    // This method is no coroutine itself: the folders are chosen during the call, on the caller's
    // thread, so an account adopted later is not covered. The accounts stay remembered afterwards.
    return removeFolders(std::move(folders));
}

bool ImMediaCache::makePrivateDirectory(const QString &path)
{
    // mkpath supplies missing parents, which ensurePrivateDirectory cannot.
    return !path.isEmpty() && QDir().mkpath(QFileInfo(path).absolutePath()) &&
           ensurePrivateDirectory(path);
}

bool ImMediaCache::removePrivateDirectory(const QString &path)
{
    struct stat info
    {
    };
    // A path that does not exist counts as removed; another lstat error counts as a failure.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT;
    // Reports success for a link or a foreign folder, so that removeFolders does not throw over
    // something that must be left alone.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return true;
    // Links inside are removed as links: their targets stay.
    return QDir(path).removeRecursively();
}

QString ImMediaCache::fileName(const QString &messageId, const QString &name)
{
    // The id keeps its start. Id "a:1" and name "my doc.pdf" give "im-file-a_1-my_doc.pdf".
    const QString id = keepOnly(messageId, QStringLiteral("_-")).left(kMostIdCharacters);
    QString safe = keepOnly(name, QStringLiteral("._-"));
    // Keep the end, where the extension is.
    if (safe.size() > kMostNameCharacters)
        safe = safe.right(kMostNameCharacters);
    return QStringLiteral("im-file-") + id + QLatin1Char('-') + safe;
}

bool ImMediaCache::isOwnFile(const QString &path)
{
    struct stat info
    {
    };
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
}

std::optional<QString> ImMediaCache::reserveTemporary(const QString &finalPath)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString candidate = finalPath + QStringLiteral(".part-") +
                                  QString::number(QRandomGenerator::system()->generate64(), 16);
        const QByteArray native = QFile::encodeName(candidate);
        // O_EXCL makes the call fail if the name exists, even as a link, so a returned path is
        // always a newly made file. It lies in the folder of `finalPath`, which keeps the later
        // rename within one directory.
        const int fd =
            ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        // Only a name already taken is worth another random try; a missing folder or a full disk
        // would fail again.
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

bool ImMediaCache::commit(const QString &temporaryPath, const QString &finalPath)
{
    if (!isOwnFile(temporaryPath))
        return false;
    const QByteArray from = QFile::encodeName(temporaryPath);
    const QByteArray to = QFile::encodeName(finalPath);
    // The mode is set before the rename, so the file never appears under its final name with
    // another mode. rename replaces an existing file in one step. On failure the temporary file
    // may remain for the caller to discard.
    return ::chmod(from.constData(), 0600) == 0 && ::rename(from.constData(), to.constData()) == 0;
}

void ImMediaCache::discard(const QString &path)
{
    // The result is ignored, so a file already gone is no error.
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace orvat

#include "im_media_cache.h"

#include "framework/crypto/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvat {

namespace {
constexpr int kMostIdCharacters = 64;
constexpr int kMostNameCharacters = 180;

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
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}
} // namespace

ImMediaCache::ImMediaCache(QString root)
    : m_root(std::move(root))
{}

std::optional<QString> ImMediaCache::accountDirectory(const QString &account) const
{
    QString root = m_root;
    if (root.isEmpty()) {
        const QString cache =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (cache.isEmpty())
            return std::nullopt;
        root = cache + QStringLiteral("/sorvane");
        if (!QDir().mkpath(cache) || !ensurePrivateDirectory(root))
            return std::nullopt;
        root += QStringLiteral("/im_media_v1");
    } else if (!QDir().mkpath(QFileInfo(root).absolutePath())) {
        return std::nullopt;
    }
    if (!ensurePrivateDirectory(root))
        return std::nullopt;
    const QString directory = root + QLatin1Char('/') + Sha256::hex(account.toUtf8());
    if (!ensurePrivateDirectory(directory))
        return std::nullopt;
    return directory;
}

QString ImMediaCache::fileName(const QString &messageId, const QString &name)
{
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
        const int fd =
            ::open(native.constData(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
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
    return ::chmod(from.constData(), 0600) == 0 && ::rename(from.constData(), to.constData()) == 0;
}

void ImMediaCache::discard(const QString &path)
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace orvat

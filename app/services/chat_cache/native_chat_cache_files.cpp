/*
 * Opens and deletes the per-binding SQLite folders of the chat cache. open() and remove() check
 * the binding, then pass copies of what they need to the static coroutines openOn() and
 * removeOn(), which do the file work through the one ChatCacheWorker. A successful open wraps the
 * new connection, together with that same worker, in a SqliteChatCacheDatabase, so later queries
 * follow the same path as the folder work.
 */
#include "native_chat_cache_files.h"

#include "chat_cache_connection.h"
#include "chat_cache_digests.h"
#include "chat_cache_errors.h"
#include "chat_cache_worker.h"
#include "sqlite_chat_cache_database.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>

namespace orvat {

namespace {

const QString kFolder = QStringLiteral("chat_read_v1");
const QString kDatabaseFile = QStringLiteral("messages.sqlite");

// The binding becomes a folder name, and remove() deletes that folder recursively, so both callers
// check it before they build a path. bindingDirectory() does not check it.
void requireBinding(const QString &binding)
{
    if (!isChatCacheBinding(binding))
        throw ChatCacheFormatError(QStringLiteral("Invalid chat cache namespace"));
}

// Creates each missing folder of `path` for the user alone; the last one is
// made private even when it was there already.
void makePrivateDirectory(const QString &path)
{
    // Walks the path from the top: "/a/b" tries "/a", then "/a/b". A path without a leading slash
    // starts from the current directory.
    const QString clean = QDir::cleanPath(path);
    QString prefix = clean.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        prefix += part;
        const QByteArray native = QFile::encodeName(prefix);
        // EEXIST is the usual case for the upper folders, which keep the mode they have.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw ChatCacheStorageError(QStringLiteral("chat cache folder could not be created"));
        prefix += QLatin1Char('/');
    }
    // mkdir() leaves an existing folder's mode alone and filters a new one's through the umask;
    // chmod() sets exactly 0700.
    if (::chmod(QFile::encodeName(clean).constData(), 0700) != 0)
        throw ChatCacheStorageError(QStringLiteral("chat cache folder could not be made private"));
}

} // namespace

NativeChatCacheFiles::NativeChatCacheFiles(QString cacheRoot, ChatCacheShareCodec share)
    : m_root(std::move(cacheRoot))
    , m_share(std::move(share))
    , m_worker(std::make_shared<ChatCacheWorker>())
{}

QString NativeChatCacheFiles::bindingDirectory(const QString &binding) const
{
    return QDir(m_root).filePath(kFolder + QLatin1Char('/') + binding);
}

QCoro::Task<std::shared_ptr<ChatCacheDatabase>> NativeChatCacheFiles::open(QString binding,
                                                                           QByteArray key)
{
    // Checked inside the task, so a caller sees the refusal where it awaits.
    requireBinding(binding);
    // openOn() is static and owns its arguments, so the work under way does not need this object
    // to stay alive.
    co_return co_await openOn(m_worker, QDir(m_root).filePath(kFolder), bindingDirectory(binding),
                              binding, std::move(key), m_share);
}

QCoro::Task<std::shared_ptr<ChatCacheDatabase>>
NativeChatCacheFiles::openOn(std::shared_ptr<ChatCacheWorker> worker, QString root,
                             QString directory, QString binding, QByteArray key,
                             ChatCacheShareCodec share)
{
    // Named first: a temporary inside a co_await expression is destroyed twice.
    auto work = [root, directory, binding, key, share] {
        // Two calls, because each one tightens only the last folder of its path: a single call for
        // `directory` would leave an existing `root` with its old mode.
        makePrivateDirectory(root);
        makePrivateDirectory(directory);
        return std::shared_ptr<ChatCacheConnection>(ChatCacheConnection::open(
            QDir(directory).filePath(kDatabaseFile), binding, key, ChatMessageCodec(share)));
    };
    std::shared_ptr<ChatCacheConnection> connection = co_await worker->run(std::move(work));
    co_return std::make_shared<SqliteChatCacheDatabase>(worker, std::move(connection));
}

QCoro::Task<> NativeChatCacheFiles::remove(QString binding)
{
    requireBinding(binding);
    co_await removeOn(m_worker, bindingDirectory(binding));
}

QCoro::Task<> NativeChatCacheFiles::removeOn(std::shared_ptr<ChatCacheWorker> worker,
                                             QString directory)
{
    auto work = [directory] {
        QDir folder(directory);
        // A folder that is not there counts as deleted, so removing a binding twice succeeds.
        if (folder.exists() && !folder.removeRecursively())
            throw ChatCacheStorageError(QStringLiteral("chat cache folder could not be deleted"));
    };
    co_await worker->run(std::move(work));
}

QString chatCacheRootDirectory()
{
    // Qt derives this path from the application's name, so that has to be set before the files are
    // created; m_root keeps the value read then.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

std::shared_ptr<ChatCacheFiles> createChatCacheFiles(ChatCacheShareCodec share)
{
    return std::make_shared<NativeChatCacheFiles>(chatCacheRootDirectory(), std::move(share));
}

} // namespace orvat

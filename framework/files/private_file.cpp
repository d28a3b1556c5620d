#include "private_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvat {

namespace {

int retryingFsync(int descriptor)
{
    int result = 0;
    do {
        result = ::fsync(descriptor);
    } while (result != 0 && errno == EINTR);
    return result;
}

QString systemError(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

bool renameReplacing(const QString &from, const QString &to, QString *error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Writes all of `bytes`; short writes and interruptions are carried on.
bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(descriptor, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// The temporary file written and on the disk; empty on success.
QString writeTemporary(const QString &temporary, const QByteArray &bytes, const DiskSync &sync)
{
    const QByteArray name = QFile::encodeName(temporary);
    // 0600 from the start; a file left by a killed write keeps its old mode
    // through O_TRUNC, so the mode is set again before any byte goes in.
    const int descriptor =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return systemError("cannot open the temporary file");
    QString error;
    if (::fchmod(descriptor, 0600) != 0)
        error = systemError("cannot make the temporary file private");
    else if (!writeAll(descriptor, bytes))
        error = systemError("cannot write the temporary file");
    // The bytes must be on the disk before the rename publishes them:
    // without it a crash can bring back an empty file after "saved".
    else if (!sync.file || !sync.file(descriptor))
        error = QStringLiteral("cannot flush the temporary file to disk");
    if (::close(descriptor) != 0 && error.isEmpty())
        error = systemError("cannot close the temporary file");
    return error;
}

} // namespace

DiskSync systemDiskSync()
{
    DiskSync sync;
    sync.file = [](int descriptor) { return retryingFsync(descriptor) == 0; };
    sync.folder = [](const QString &folder) {
        const QByteArray name = QFile::encodeName(folder);
        const int descriptor = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return false;
        const bool synced = retryingFsync(descriptor) == 0;
        ::close(descriptor);
        return synced;
    };
    return sync;
}

bool makePrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    if (!QFileInfo::exists(path)) {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat status
    {
    };
    if (::stat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    // What the owner allows himself stays; group and others lose everything,
    // also on a folder an older version made with the umask's rights.
    if ((status.st_mode & 077) == 0)
        return true;
    return ::chmod(name.constData(), status.st_mode & 0700) == 0;
}

QString writePrivateFile(const QString &path, const QByteArray &bytes, const PrivateFileWrite &how)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!makePrivateFolder(folder))
        return QStringLiteral("cannot create the folder");
    const QString temporary = path + QStringLiteral(".tmp");
    QString error = writeTemporary(temporary, bytes, how.sync);
    if (error.isEmpty()) {
        QString renameError;
        const bool renamed = how.rename ? how.rename(temporary, path, &renameError)
                                        : renameReplacing(temporary, path, &renameError);
        if (!renamed)
            error = QStringLiteral("cannot replace the file: ") + renameError;
    }
    if (!error.isEmpty()) {
        ::unlink(QFile::encodeName(temporary).constData());
        return error;
    }
    // The rename lives in the folder: without this a crash can bring back the
    // old file after "saved" was reported.
    if (!how.sync.folder || !how.sync.folder(folder))
        return QStringLiteral("cannot flush the folder to disk");
    return {};
}

} // namespace orvat

/*
 * Reads and writes attachment files on worker threads and reports the result to the awaiting
 * coroutine. The blocking helpers return failures as values, an outcome or an error text, and the
 * two coroutines at the end turn these into exceptions. Reading enforces a size bound as it goes,
 * while writing prepares a temporary file with its permissions and then puts it in place of the
 * target.
 */
#include "attachment_file_io.h"

#include "attachment_errors.h"
#include "media_file_exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <sys/types.h>

namespace orvat {

namespace {

constexpr qint64 kReadChunkBytes = 1024 * 1024;

struct ReadOutcome
{
    // Kept apart because TooLarge becomes a text for the user, while Unreadable becomes a
    // MediaFileException carrying detail.
    enum class Failure { None, TooLarge, Unreadable };
    QByteArray data;
    Failure failure = Failure::None;
    QString detail;
};

ReadOutcome readBounded(const QString &path, qint64 maxBytes)
{
    using Failure = ReadOutcome::Failure;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, Failure::Unreadable, file.errorString()};
    if (!file.isSequential() && file.size() > maxBytes)
        return {{}, Failure::TooLarge, {}};
    // Read in steps all the same: the size of a special file says nothing.
    QByteArray data;
    for (;;) {
        // Asks for at most one byte past the bound, which is enough to detect an oversize file.
        // With maxBytes 10 the first read asks for 11: a 10-byte file then leaves a request for 1
        // that comes back empty, while an 11-byte file fails.
        const QByteArray chunk = file.read(qMin(kReadChunkBytes, maxBytes + 1 - data.size()));
        if (chunk.isEmpty())
            break;
        data += chunk;
        if (data.size() > maxBytes)
            return {{}, Failure::TooLarge, {}};
    }
    // An empty chunk means either the end of the file or a read error, and this tells them apart.
    if (file.error() != QFileDevice::NoError)
        return {{}, Failure::Unreadable, file.errorString()};
    return {data, Failure::None, {}};
}

// The umask of the process without changing it (umask(2) can only read by
// setting, which races with other threads creating files).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: "Umask:" followed by 0022 gives 022.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask);
            }
        }
    }
    // Used when the file or its Umask line cannot be read.
    return 022;
}

// Execute bits are not offered at all. A umask of 027 yields 0640: read and write for the owner,
// read for the group, nothing for others.
QFileDevice::Permissions readWriteAllowedByUmask()
{
    const mode_t mask = currentUmask();
    QFileDevice::Permissions permissions;
    const auto allow = [&](mode_t bit, QFileDevice::Permission permission) {
        if (!(mask & bit))
            permissions |= permission;
    };
    allow(0400, QFileDevice::ReadOwner);
    allow(0200, QFileDevice::WriteOwner);
    allow(0040, QFileDevice::ReadGroup);
    allow(0020, QFileDevice::WriteGroup);
    allow(0004, QFileDevice::ReadOther);
    allow(0002, QFileDevice::WriteOther);
    // The owner must be able to open what was just saved, whatever the umask.
    return permissions | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

// Empty when written; otherwise what went wrong.
QString writeAtomically(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and renames it on commit(), so returning before that
    // leaves the target as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    // A received file must never become a program, even when it replaces one.
    QFileDevice::Permissions permissions = readWriteAllowedByUmask();
    const QFileInfo existing(path);
    // An existing file can only narrow the permissions: 0644 from the umask over a file with 0600
    // gives 0600, so replacing a private file does not expose it.
    if (existing.exists())
        permissions &= existing.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // Set before commit(), so the file does not appear under its final name with other
    // permissions.
    if (!file.setPermissions(permissions)) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace

QCoro::Task<QByteArray> readAttachmentFile(QString path, qint64 maxBytes)
{
    // The worker receives its own copies of the arguments.
    const ReadOutcome outcome = co_await QtConcurrent::run(readBounded, path, maxBytes);
    switch (outcome.failure) {
    case ReadOutcome::Failure::None:
        break;
    case ReadOutcome::Failure::TooLarge:
        throw AttachmentStateException(kAttachmentTooLargeText);
    case ReadOutcome::Failure::Unreadable:
        throw MediaFileException(MediaFileException::Operation::Read, path, outcome.detail);
    }
    co_return outcome.data;
}

QCoro::Task<> writeReceivedFile(QString path, QByteArray bytes)
{
    const QString error = co_await QtConcurrent::run(writeAtomically, path, bytes);
    if (!error.isEmpty())
        throw MediaFileException(MediaFileException::Operation::Write, path, error);
}

} // namespace orvat

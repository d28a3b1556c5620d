/*
 * Recognises voice containers by their leading bytes and decides whether a cached file is fit to
 * play. The two coroutines run the blocking file work on a pool thread and await it; one passes
 * read errors to the caller, the other turns them into false. Only MP4 data is examined beyond its
 * signature, by walking its boxes.
 */
#include "voice_media_files.h"

#include "app/services/media/media_file_exception.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <qcoro/qcorofuture.h>

namespace orvat {

namespace {

// Enough for every signature tested below; the longest reach is 8 bytes, for ftyp at offset 4.
constexpr qsizetype kHeadBytes = 16;

bool startsWith(QByteArrayView bytes, const char *prefix)
{
    return bytes.startsWith(QByteArrayView(prefix));
}

bool hasFtypAt4(QByteArrayView bytes)
{
    return bytes.size() >= 8 && bytes.sliced(4, 4) == QByteArrayView("ftyp");
}

// The caller must have checked that offset + width lies within the bytes. For example 00 00 00 18
// gives 24.
quint64 bigEndian(QByteArrayView bytes, quint64 offset, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes[qsizetype(offset) + i]);
    return value;
}

QString readExtension(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MediaFileException(MediaFileException::Operation::Read, path, file.errorString());
    const QByteArray head = file.read(kHeadBytes);
    // An empty file is not a read error; it goes on and is named "audio".
    if (head.isEmpty() && file.error() != QFileDevice::NoError)
        throw MediaFileException(MediaFileException::Operation::Read, path, file.errorString());
    return voiceContainerOf(head);
}

bool checkUsable(const QString &path)
{
    QFile file(path);
    // The size is checked before opening, so an oversized file is never loaded into memory. A
    // missing file has size 0 and fails here too.
    const qint64 length = file.size();
    if (length <= 0 || length > kMaxVoiceCacheBytes)
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // Rejects a short read, or a file whose length changed since it was measured.
    if (bytes.size() != length)
        return false;
    return hasFtypAt4(bytes) ? isCompleteM4a(bytes) : true;
}

} // namespace

QString voiceContainerOf(QByteArrayView head)
{
    if (hasFtypAt4(head))
        return QStringLiteral("m4a");
    if (startsWith(head, "#!AMR"))
        return QStringLiteral("amr");
    if (startsWith(head, "RIFF"))
        return QStringLiteral("wav");
    if (startsWith(head, "OggS"))
        return QStringLiteral("ogg");
    if (startsWith(head, "fLaC"))
        return QStringLiteral("flac");
    if (startsWith(head, "ID3"))
        return QStringLiteral("mp3");
    if (head.size() >= 2 && quint8(head[0]) == 0xFF) {
        const quint8 second = quint8(head[1]);
        // AAC has to be tested first, since its headers pass the wider MP3 mask as well. FF F1
        // gives F1 & F6 = F0, so aac; FF FB gives F2, fails here, and passes the next test as mp3.
        if ((second & 0xF6) == 0xF0)
            return QStringLiteral("aac");
        if ((second & 0xE0) == 0xE0)
            return QStringLiteral("mp3");
    }
    return QStringLiteral("audio");
}

bool isCompleteM4a(QByteArrayView bytes)
{
    const quint64 length = quint64(bytes.size());
    if (length < 8)
        return false;
    quint64 offset = 0;
    bool ftyp = false;
    bool moov = false;
    bool mdat = false;
    while (length - offset >= 8) {
        quint64 size = bigEndian(bytes, offset, 4);
        const QByteArrayView type = bytes.sliced(qsizetype(offset) + 4, 4);
        quint64 header = 8;
        // In MP4 a size of 1 means that a 64-bit size follows the type, and 0 means that the box
        // runs to the end of the file.
        if (size == 1) {
            if (length - offset < 16)
                return false;
            size = bigEndian(bytes, offset + 8, 8);
            header = 16;
        } else if (size == 0) {
            size = length - offset;
        }
        // Compared against what remains, never as offset + size: a 64-bit
        // size near its top would wrap around and pass.
        if (size < header || size > length - offset)
            return false;
        if (type == QByteArrayView("ftyp"))
            ftyp = size >= header + 8;
        else if (type == QByteArrayView("moov"))
            moov = size > header;
        else if (type == QByteArrayView("mdat"))
            mdat = size > header;
        // The size is at least the header's 8 bytes here, so the walk always moves forward.
        offset += size;
    }
    // One to seven stray bytes after the last box end the loop with offset short of length, and
    // the file is refused.
    return offset == length && ftyp && moov && mdat;
}

QCoro::Task<QString> voiceCacheExtension(QString path)
{
    // The error travels back as a value: QFuture would wrap it in its own type.
    struct Outcome
    {
        QString extension;
        std::exception_ptr error;
    };
    QFuture<Outcome> reading = QtConcurrent::run([path] {
        try {
            return Outcome{readExtension(path), nullptr};
        } catch (...) {
            return Outcome{QString(), std::current_exception()};
        }
    });
    const Outcome outcome = co_await reading;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.extension;
}

QCoro::Task<bool> isUsableVoiceCache(QString path)
{
    QFuture<bool> checking = QtConcurrent::run([path] {
        try {
            return checkUsable(path);
        } catch (...) {
            return false;
        }
    });
    co_return co_await checking;
}

} // namespace orvat

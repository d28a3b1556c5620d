/*
 * Reads at most the first 16 bytes of a file and matches them against the signatures of known
 * audio containers; a file that can't be opened gives no bytes and ends as "audio".
 */
#include "im_voice_file_probe.h"

#include "im_media_cache.h"

#include <QFile>

namespace orvat {

namespace {
QString extensionOf(const QByteArray &head)
{
    // Plain char may be signed, and then the byte FF would read as -1 and not equal 0xFF.
    const auto at = [&head](int i) { return static_cast<unsigned char>(head.at(i)); };
    if (head.size() >= 12 && head.mid(4, 4) == "ftyp")
        return QStringLiteral("m4a");
    if (head.startsWith("#!AMR"))
        return QStringLiteral("amr");
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return QStringLiteral("wav");
    if (head.startsWith("OggS"))
        return QStringLiteral("ogg");
    if (head.startsWith("fLaC"))
        return QStringLiteral("flac");
    if (head.startsWith("ID3"))
        return QStringLiteral("mp3");
    if (head.size() >= 2 && at(0) == 0xFF) {
        // ADTS (AAC) sets layer bits 00; MPEG audio frames set 01..11.
        if ((at(1) & 0xF6) == 0xF0)
            return QStringLiteral("aac");
        // FF FB gives FB & E0 = E0 and FB & 06 = 02, so mp3; FF F1 has already left as aac.
        if ((at(1) & 0xE0) == 0xE0 && (at(1) & 0x06) != 0)
            return QStringLiteral("mp3");
    }
    return QStringLiteral("audio");
}

QByteArray headOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(16);
}
} // namespace

QString voiceFileExtension(const QString &path)
{
    return extensionOf(headOf(path));
}

bool isUsableVoiceFile(const QString &path)
{
    // Asked before opening, so a refused path is not read.
    if (path.isEmpty() || !ImMediaCache::isOwnFile(path))
        return false;
    return extensionOf(headOf(path)) != QStringLiteral("audio");
}

} // namespace orvat

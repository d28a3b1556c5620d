/*
 * Checks how voice files are recognised and accepted before playback. Helpers build MP4 boxes and
 * short file heads in memory; the first tests pass them straight to the container and completeness
 * checks, the later ones write them to a temporary directory and use the checks that take a path.
 * The content decides the type, and a size limit applies on top.
 */
#include "app/services/media/media_file_exception.h"
#include "app/services/voice/voice_media_files.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// The size is what the header states and includes the 8 header bytes, so a size of 24 gives 16
// bytes of content. Below 8 there is no content, yet the box still takes 8 bytes; sizes 0 and 4 in
// the cases rely on that.
QByteArray box(const char *type, quint32 size)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(size, bytes.data());
    bytes += QByteArray(type, 4);
    return bytes + QByteArray(qsizetype(size >= 8 ? size - 8 : 0), 'x');
}

// A box with a 64-bit size (size field 1).
QByteArray largeBox(const char *type, quint64 size, qsizetype contentBytes)
{
    // The stated size and the real content are given separately, so a test can make them disagree.
    // They match for size 20 with 4 content bytes: 4 + 4 + 8 + 4 = 20.
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(1, bytes.data());
    bytes += QByteArray(type, 4);
    QByteArray large(8, '\0');
    qToBigEndian<quint64>(size, large.data());
    return bytes + large + QByteArray(contentBytes, 'x');
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

TEST(VoiceMediaFilesTest, TheFirstBytesTellTheContainer)
{
    struct Case
    {
        QByteArray head;
        QString container;
    };
    // The head with leading zero bytes is given with its length, because a plain C string would
    // end at the first zero.
    const Case cases[] = {
        {bytes({0xFF, 0xF1, 0x50}), "aac"},
        {bytes({0xFF, 0xF9}), "aac"},
        {bytes({0xFF, 0xFB, 0x90}), "mp3"},
        {bytes({0xFF, 0xE2}), "mp3"},
        {"ID3\x04", "mp3"},
        {"RIFF\x10", "wav"},
        {QByteArray("\0\0\0\x20", 4) + "ftypM4A ", "m4a"},
        {"#!AMR\n", "amr"},
        {"OggS\0", "ogg"},
        {"fLaC", "flac"},
        {bytes({0xFF}), "audio"},
        {"ftyp", "audio"}, // "ftyp" must sit at bytes 4 to 7
        {QByteArray(), "audio"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(voiceContainerOf(c.head), c.container) << c.head.toHex().constData();
}

TEST(VoiceMediaFilesTest, Mp4FilesMustBeWholeWithContent)
{
    const QByteArray ftyp = box("ftyp", 16);
    struct Case
    {
        const char *what;
        QByteArray file;
        bool complete;
    };
    // A moov of 9 has one byte of content and passes; one of 8 has none and fails. The wrapping
    // size starts at offset 16, where 16 + 0xFFFFFFFFFFFFFFF8 comes to 8 in 64 bits, so a plain
    // sum would seem to lie inside the file. The last literal is split because the f after \x08
    // would otherwise be read as part of the escape.
    const Case cases[] = {
        {"ftyp, moov, mdat", ftyp + box("moov", 24) + box("mdat", 100), true},
        {"boxes in another order", box("mdat", 100) + ftyp + box("moov", 9), true},
        {"an empty moov", ftyp + box("moov", 8) + box("mdat", 100), false},
        {"an empty mdat", ftyp + box("moov", 24) + box("mdat", 8), false},
        {"no mdat", ftyp + box("moov", 24), false},
        {"a short ftyp", box("ftyp", 12) + box("moov", 24) + box("mdat", 100), false},
        {"a trailing byte", ftyp + box("moov", 24) + box("mdat", 100) + "x", false},
        {"a last box of size 0 runs to the end", ftyp + box("moov", 24) + box("mdat", 0) + "abc",
         true},
        {"a box smaller than its header", ftyp + box("moov", 4) + box("mdat", 100), false},
        {"a box past the end", ftyp + box("moov", 24) + box("mdat", 100).left(60), false},
        {"a 64-bit size", ftyp + largeBox("moov", 20, 4) + box("mdat", 100), true},
        {"a 64-bit size that would wrap",
         ftyp + largeBox("moov", 0xFFFFFFFFFFFFFFF8ull, 4) + box("mdat", 100), false},
        {"a 64-bit size cut short",
         ftyp + box("moov", 24) + box("mdat", 100) + bytes({0, 0, 0, 1}) + "free", false},
        {"fewer than 8 bytes",
         QByteArray("\0\0\0\x08"
                    "ft",
                    6),
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isCompleteM4a(c.file), c.complete) << c.what;
}

class VoiceCacheFileTest : public ::testing::Test
{
protected:
    // The QFile closes as it goes out of scope, so the content is written out before the caller
    // opens the path.
    QString write(const QString &name, const QByteArray &content)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QTemporaryDir dir;
};

TEST_F(VoiceCacheFileTest, DownloadedFilesAreCheckedBeforeTheyPlay)
{
    const QByteArray ftyp = box("ftyp", 16);
    struct Case
    {
        const char *what;
        QByteArray content;
        QString extension;
        bool usable;
    };
    const Case cases[] = {
        {"aac", bytes({0xFF, 0xF1, 0x50, 0x80}) + QByteArray(200, '\x11'), "aac", true},
        {"mp3", bytes({0xFF, 0xFB, 0x90, 0x64}) + QByteArray(200, '\x22'), "mp3", true},
        {"complete m4a", ftyp + box("moov", 24) + box("mdat", 100), "m4a", true},
        {"m4a with an empty moov", ftyp + box("moov", 8) + box("mdat", 100), "m4a", false},
        {"m4a with a trailing byte", ftyp + box("moov", 24) + box("mdat", 100) + "x", "m4a", false},
        {"m4a with a last box of size 0", ftyp + box("moov", 24) + box("mdat", 0) + "abc", "m4a",
         true},
        {"empty", QByteArray(), "audio", false},
    };
    for (const Case &c : cases) {
        // These names carry no extension, so the type has to come from the bytes. An m4a with an
        // empty moov still reports m4a, but is not usable.
        const QString path = write(QString::fromLatin1(c.what), c.content);
        EXPECT_EQ(runTask(voiceCacheExtension(path)), c.extension) << c.what;
        EXPECT_EQ(runTask(isUsableVoiceCache(path)), c.usable) << c.what;
    }
}

TEST_F(VoiceCacheFileTest, FilesAboveTheLimitAreRefusedWhateverTheyHold)
{
    const QString atLimit = write("limit.aac", bytes({0xFF, 0xF1}));
    // resize() fills the file up with zero bytes, so two real bytes are enough. A file of exactly
    // the limit is accepted, one byte more is not.
    QFile(atLimit).resize(kMaxVoiceCacheBytes);
    EXPECT_TRUE(runTask(isUsableVoiceCache(atLimit)));

    const QString above = write("above.aac", bytes({0xFF, 0xF1}));
    QFile(above).resize(kMaxVoiceCacheBytes + 1);
    EXPECT_FALSE(runTask(isUsableVoiceCache(above)));
}

// The two checks differ on a missing file: one answers false, the other throws.
TEST_F(VoiceCacheFileTest, AMissingFileIsUnusableAndItsTypeUnreadable)
{
    const QString missing = dir.filePath("missing.m4a");
    EXPECT_FALSE(runTask(isUsableVoiceCache(missing)));
    EXPECT_THROW(runTask(voiceCacheExtension(missing)), MediaFileException);
}

} // namespace

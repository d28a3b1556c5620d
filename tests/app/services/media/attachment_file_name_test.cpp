/*
 * Checks three functions with tables of cases: one turns a received name into one fit for a file
 * system, one derives an image extension from the leading bytes, and one joins the two, so that
 * the extension follows the content and not the sender's name. The sample byte arrays are shared
 * by the last two tests.
 */
#include "app/services/media/attachment_errors.h"
#include "app/services/media/attachment_file_name.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Takes ints because a value such as 0x89 does not fit a signed char in a braced list. padTo is a
// minimum: shorter lists are filled with zero bytes, longer ones stay whole.
QByteArray bytes(std::initializer_list<int> values, qsizetype padTo = 0)
{
    QByteArray out;
    for (const int v : values)
        out.append(static_cast<char>(v));
    while (out.size() < padTo)
        out.append('\0');
    return out;
}

const QByteArray kPng = bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 16);
const QByteArray kJpeg = bytes({0xFF, 0xD8, 0xFF});
const QByteArray kGif = QByteArray("GIF89a");
// The explicit length is needed: the literal holds zero bytes, and without it QByteArray would
// stop at the first one, after 5 bytes instead of 16.
const QByteArray kWebp = QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16);
const QByteArray kBmp = QByteArray("BM\x36\0\0\0\0\0\0\0\x36\0\0\0", 14);

QString repeated(const QString &part, int times)
{
    return part.repeated(times);
}

} // namespace

TEST(AttachmentFileName, CleansReceivedNames)
{
    struct Case
    {
        const char *what;
        QString name;
        QString expected;
    };
    // The limit is 255 bytes of UTF-8, and a short extension is kept by shortening what precedes
    // it: 251 + 4 = 255 for the ASCII name. 图 takes 3 bytes, so 83 of them and .png make 253,
    // while 84 would make 256. The emoji takes 4 bytes, so 63 give 252. Controls are replaced
    // before trimming, so a leading tab survives as _ while spaces vanish.
    const Case cases[] = {
        {"plain name", QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg")},
        {"CJK and spaces kept", QStringLiteral("聊天记录 2024.pdf"),
         QStringLiteral("聊天记录 2024.pdf")},
        {"reserved characters", QStringLiteral("a/b\\c:d*e?f\"g<h>i|j.txt"),
         QStringLiteral("a_b_c_d_e_f_g_h_i_j.txt")},
        {"lone colon", QStringLiteral(":"), QStringLiteral("_")},
        {"colon and spaces", QStringLiteral("  :  "), QStringLiteral("_")},
        {"empty", QString(), QStringLiteral("附件")},
        {"blank", QStringLiteral("   "), QStringLiteral("附件")},
        {"dot", QStringLiteral("."), QStringLiteral("附件")},
        {"dot dot", QStringLiteral(".."), QStringLiteral("附件")},
        {"dot dot in spaces", QStringLiteral(" .. "), QStringLiteral("附件")},
        {"three dots are a name", QStringLiteral("..."), QStringLiteral("...")},
        {"climbing path", QStringLiteral("../../.ssh/authorized_keys"),
         QStringLiteral(".._.._.ssh_authorized_keys")},
        {"absolute path", QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd")},
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b.txt"),
         QStringLiteral("a_b.txt")},
        {"controls become _ before trimming", QStringLiteral("\tname\n"), QStringLiteral("_name_")},
        {"unit separator", QStringLiteral("a\x1F"), QStringLiteral("a_")},
        {"right-to-left override", QStringLiteral("invoice\u202Efdp.exe"),
         QStringLiteral("invoice_fdp.exe")},
        {"embeddings and overrides", QStringLiteral("\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee.txt"),
         QStringLiteral("_a_b_c_d_e.txt")},
        {"isolates", QStringLiteral("\u2066a\u2067b\u2068c\u2069.txt"),
         QStringLiteral("_a_b_c_.txt")},
        {"long name keeps its extension", repeated(QStringLiteral("a"), 300) + ".txt",
         repeated(QStringLiteral("a"), 251) + ".txt"},
        {"long CJK name cut by bytes", repeated(QStringLiteral("图"), 100) + ".png",
         repeated(QStringLiteral("图"), 83) + ".png"},
        {"long emoji name never splits a character", repeated(QStringLiteral("😀"), 70),
         repeated(QStringLiteral("😀"), 63)},
        {"long tail after the dot is not an extension",
         QStringLiteral("x.") + repeated(QStringLiteral("b"), 300),
         QStringLiteral("x.") + repeated(QStringLiteral("b"), 253)},
    };
    for (const auto &c : cases) {
        const QString cleaned = attachmentFileName(c.name);
        EXPECT_EQ(cleaned, c.expected) << c.what;
        EXPECT_LE(cleaned.toUtf8().size(), 255) << c.what;
    }
}

TEST(ImageFileExtension, ComesFromTheSignature)
{
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString expected; // empty: unsupported
    };
    // Each cut row lacks one byte of what its format needs: 7 of 8 for PNG, 5 of 6 for GIF, 11 of
    // 12 for WebP. The BMP row is not cut and is still refused.
    const Case cases[] = {
        {"JPEG, shortest", kJpeg, QStringLiteral("jpg")},
        {"PNG", kPng, QStringLiteral("png")},
        {"PNG signature but 7 bytes", kPng.left(7), QString()},
        {"GIF", kGif, QStringLiteral("gif")},
        {"GIF too short", QByteArray("GIF89"), QString()},
        {"WebP", kWebp, QStringLiteral("webp")},
        {"WebP cut before its tag ends", kWebp.left(11), QString()},
        {"BMP", kBmp, QString()},
        {"text", QByteArray("hello world!"), QString()},
        {"nothing", QByteArray(), QString()},
    };
    for (const auto &c : cases) {
        if (c.expected.isEmpty()) {
            try {
                imageFileExtension(c.bytes);
                ADD_FAILURE() << c.what << ": accepted";
            } catch (const AttachmentFormatException &e) {
                EXPECT_EQ(e.message(), QStringLiteral("不支持的图片格式")) << c.what;
            }
        } else {
            EXPECT_EQ(imageFileExtension(c.bytes), c.expected) << c.what;
        }
    }
}

TEST(ChatImageFileName, TakesTheExtensionOfTheBytes)
{
    struct Case
    {
        QByteArray bytes;
        QString name;
        QString expected;
    };
    // Just the last suffix is replaced, so archive.tar.gz keeps its .tar. In .jpg nothing is left
    // before the suffix, which leads to the fallback name. The long name ends at 83 × 3 + 4 = 253
    // bytes, so the new extension counts towards the limit.
    const Case cases[] = {
        {kPng, QStringLiteral("photo.jpg"), QStringLiteral("photo.png")},
        {kWebp, QStringLiteral("sticker"), QStringLiteral("sticker.webp")},
        {kJpeg, QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar.jpg")},
        {kGif, QStringLiteral("a/b.png"), QStringLiteral("a_b.gif")},
        {kPng, QStringLiteral("evil\u202Egnp.exe"), QStringLiteral("evil_gnp.png")},
        {kPng, QString(), QStringLiteral("附件.png")},
        {kPng, QStringLiteral(".jpg"), QStringLiteral("附件.png")},
        {kJpeg, repeated(QStringLiteral("图"), 100), repeated(QStringLiteral("图"), 83) + ".jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(chatImageFileName(c.bytes, c.name), c.expected) << qPrintable(c.name);

    // A matching name does not help: bytes of an unsupported format raise the error rather than
    // keeping the sender's extension.
    EXPECT_THROW(chatImageFileName(kBmp, QStringLiteral("scan.bmp")), AttachmentFormatException);
}

/*
 * Checks both Base64 alphabets, the standard one with padding and the URL one without, in each
 * direction. The encoders write one fixed form; the decoders accept padding or its absence but
 * answer malformed text with nullopt.
 */
#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(Base64, EncodesTheRfcVectorsInBothAlphabets)
{
    struct Case
    {
        QByteArray bytes;
        const char *standard;
        const char *url;
    };
    // The last two rows reach the characters in which the alphabets differ: fb ff splits into the
    // six-bit values 62, 63 and 60, written +/8 or -_8.
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {QByteArray::fromHex("fbff"), "+/8=", "-_8"},
        {QByteArray::fromHex("fbefbe"), "++++", "----"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.standard);
        EXPECT_EQ(Base64::encode(c.bytes), QLatin1String(c.standard));
        EXPECT_EQ(Base64::encodeUrl(c.bytes), QLatin1String(c.url));
        EXPECT_EQ(Base64::decode(QString::fromLatin1(c.standard)), c.bytes);
        EXPECT_EQ(Base64::decodeUrl(QString::fromLatin1(c.url)), c.bytes);
    }
}

TEST(Base64, DecodersTakeTextWithOrWithoutPadding)
{
    EXPECT_EQ(Base64::decodeUrl(u"Zg=="), QByteArray("f"));
    EXPECT_EQ(Base64::decodeUrl(u"Zm8="), QByteArray("fo"));
    EXPECT_EQ(Base64::decode(u"Zg"), QByteArray("f"));
    EXPECT_EQ(Base64::decode(u"-_8="), std::nullopt) << "URL alphabet is not standard";
    EXPECT_EQ(Base64::decodeUrl(u"+/8="), std::nullopt) << "standard alphabet is not URL";
}

TEST(Base64, RoundTripsRandomBytesOfEveryTailLength)
{
    // Sizes 0 to 39 meet each remainder modulo 3, and so each length of padding, many times.
    for (int size = 0; size < 40; ++size) {
        const QByteArray bytes = SecureRandom::bytes(size);
        EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
        EXPECT_EQ(Base64::decodeUrl(Base64::encodeUrl(bytes)), bytes);
    }
}

TEST(Base64, RejectsMalformedText)
{
    // Both decoders must refuse each entry, so none relies on a character that just one alphabet
    // has. In "Zh==" the h stands for 100001: its first two bits finish the byte, and the other
    // four, 0001, would have to be zero.
    const char16_t *const invalid[] = {
        u"Z",        // one character cannot hold a byte
        u"Zm9vY",    // nor can five
        u"Zg=",      // padding must complete a group of four
        u"Zg===",    //
        u"Zm9v====", // padding after a full group
        u"=Zg=",     // padding in front
        u"Zg==Zg==", // padding in the middle
        u"Zm 8",     // white space
        u"Zm8\n",    //
        u"Zm8.",     // outside the alphabet
        u"Zm8ë",     //
        u"Zh==",     // unused bits set: not what an encoder writes for "f"
        u"Zm9=",     //
    };
    for (const char16_t *text : invalid) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        EXPECT_EQ(Base64::decode(text), std::nullopt);
        EXPECT_EQ(Base64::decodeUrl(text), std::nullopt);
    }
}

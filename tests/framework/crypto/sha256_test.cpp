/*
 * Checks SHA-256 against known digests, in hex and as raw bytes, and that text is hashed through
 * its UTF-8 form.
 */
#include "framework/crypto/sha256.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(Sha256, KnownAnswers)
{
    struct Case
    {
        QByteArray input;
        const char *hex;
    };
    // The last row needs its explicit length: built from the bare literal, the array would end at
    // the NUL and hold just "a".
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {QByteArray("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const Case &c : cases) {
        // Cut to 20 bytes because one input is a million bytes long.
        SCOPED_TRACE(c.input.left(20).toStdString());
        EXPECT_EQ(Sha256::hex(c.input), QLatin1String(c.hex));
        EXPECT_EQ(Sha256::digest(c.input), QByteArray::fromHex(c.hex));
    }
}

TEST(Sha256, TextIsHashedAsUtf8)
{
    const QString text = QStringLiteral("北京时间：二〇二四年");
    EXPECT_EQ(Sha256::hexOfUtf8(text),
              QLatin1String("2c72642d65d12d8ba55966910be516dc233909235ecb0bad8fda9c576c8c044c"));
    EXPECT_EQ(Sha256::hexOfUtf8(u""), Sha256::hex(""));
}

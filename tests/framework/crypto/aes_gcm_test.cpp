/*
 * Checks AES-256-GCM sealing and opening against fixed vectors, by round trips and by spoiling one
 * input at a time. A sealed box carries nonce, ciphertext and tag, while key and associated data
 * travel outside it and must be given again to open it. Opening either returns the plaintext or
 * throws a CryptoException, whose error code tells a wrong size from a failed authentication. The
 * last test covers the flat form of a box, where the fixed sizes of nonce and tag mark where the
 * ciphertext lies.
 */
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/crypto_exception.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Runs the action and returns the code of the CryptoException it throws. An action that throws
// nothing marks the test as failed, and the value returned after that merely satisfies the
// signature. An exception of another type passes through to GoogleTest, which reports it.
CryptoError errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const CryptoException &e) {
        return e.error();
    }
    ADD_FAILURE() << "no CryptoException";
    return CryptoError::Backend;
}

// The array comes by value, so the caller's bytes stay as they were. XOR with 1 changes the byte
// whatever it held; the index must lie inside the array.
QByteArray flipped(QByteArray bytes, qsizetype index)
{
    bytes[index] = char(bytes[index] ^ 0x01);
    return bytes;
}

const QByteArray key =
    QByteArray::fromHex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");

} // namespace

// The AES-256 cases of the original GCM paper (test cases 13 to 16).
TEST(AesGcm, OpensKnownAnswerVectors)
{
    // 60 bytes, three full blocks of 16 and 12 bytes over, so the last block is a partial one.
    const QByteArray text =
        QByteArray::fromHex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                            "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
    const QByteArray cipher =
        QByteArray::fromHex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                            "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662");
    struct Case
    {
        const char *name;
        QByteArray key, nonce, plaintext, aad, ciphertext, tag;
    };
    const Case cases[] = {
        {"empty",
         QByteArray(32, 0),
         QByteArray(12, 0),
         {},
         {},
         {},
         QByteArray::fromHex("530f8afbc74536b9a963b4f1c4cb738b")},
        {"one block",
         QByteArray(32, 0),
         QByteArray(12, 0),
         QByteArray(16, 0),
         {},
         QByteArray::fromHex("cea7403d4d606b6e074ec5d3baf39d18"),
         QByteArray::fromHex("d0d1c8a799996bf0265b98b5d48ab919")},
        {"with associated data", key, QByteArray::fromHex("cafebabefacedbaddecaf888"), text,
         QByteArray::fromHex("feedfacedeadbeeffeedfacedeadbeefabaddad2"), cipher,
         QByteArray::fromHex("76fc6ece0f4e1768cddf8853bb2d551b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AesGcm::open(c.key, SealedBox{c.nonce, c.ciphertext, c.tag}, c.aad), c.plaintext);
    }
}

TEST(AesGcm, SealsWithFreshNonceAndOpensWithAndWithoutAssociatedData)
{
    const QByteArray plaintext =
        QStringLiteral("{\"saved\":\"2024-05-01\",\"data\":\"你好\"}").toUtf8();
    const QByteArray aad = "scope:view";

    const SealedBox a = AesGcm::seal(key, plaintext, aad);
    const SealedBox b = AesGcm::seal(key, plaintext, aad);
    EXPECT_EQ(a.nonce.size(), AesGcm::NonceSize);
    EXPECT_EQ(a.tag.size(), AesGcm::TagSize);
    // GCM encrypts as a stream and adds no padding.
    EXPECT_EQ(a.ciphertext.size(), plaintext.size());
    // A nonce used twice under one key would reveal the XOR of the two plaintexts, so sealing the
    // same input again must draw another.
    EXPECT_NE(a.nonce, b.nonce);
    EXPECT_NE(a.ciphertext, plaintext);
    EXPECT_EQ(AesGcm::open(key, a, aad), plaintext);
    EXPECT_EQ(AesGcm::open(key, b, aad), plaintext);

    const SealedBox plain = AesGcm::seal(key, plaintext);
    EXPECT_EQ(AesGcm::open(key, plain), plaintext);
    EXPECT_EQ(AesGcm::open(key, AesGcm::seal(key, {})), QByteArray());
}

TEST(AesGcm, AnyChangeFailsAuthentication)
{
    const QByteArray aad = "[1,\"binding\",\"c2c:42\",\"msg-1\"]";
    const SealedBox box = AesGcm::seal(key, "hello, 世界", aad);

    struct Case
    {
        const char *name;
        QByteArray key;
        SealedBox box;
        QByteArray aad;
    };
    // The ciphertext is 13 bytes (7 for "hello, " and 3 for each Chinese character), the tag 16
    // and the nonce 12, so each flipped index exists.
    const Case cases[] = {
        {"ciphertext", key, {box.nonce, flipped(box.ciphertext, 3), box.tag}, aad},
        {"tag", key, {box.nonce, box.ciphertext, flipped(box.tag, 15)}, aad},
        {"nonce", key, {flipped(box.nonce, 0), box.ciphertext, box.tag}, aad},
        {"associated data", key, box, flipped(aad, 5)},
        {"associated data left out", key, box, {}},
        {"wrong key", AesGcm::generateKey(), box, aad},
        {"truncated ciphertext", key, {box.nonce, box.ciphertext.chopped(1), box.tag}, aad},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { AesGcm::open(c.key, c.box, c.aad); }),
                  CryptoError::AuthenticationFailed);
    }
}

TEST(AesGcm, RejectsWrongSizes)
{
    const SealedBox box = AesGcm::seal(key, "x");
    // 16 bytes would be a valid AES-128 key, but a key here must have 32.
    EXPECT_EQ(errorOf([&] { AesGcm::seal(key.left(16), "x"); }), CryptoError::InvalidKey);
    EXPECT_EQ(errorOf([&] { AesGcm::seal(key + 'x', "x"); }), CryptoError::InvalidKey);
    EXPECT_EQ(errorOf([&] { AesGcm::open({}, box); }), CryptoError::InvalidKey);
    EXPECT_EQ(errorOf([&] {
                  AesGcm::open(key, {box.nonce.left(8), box.ciphertext, box.tag});
              }),
              CryptoError::InvalidNonce);
    EXPECT_EQ(errorOf([&] {
                  AesGcm::open(key, {box.nonce + 'x', box.ciphertext, box.tag});
              }),
              CryptoError::InvalidNonce);
    // A short tag would let a forger guess fewer bits.
    EXPECT_EQ(errorOf([&] {
                  AesGcm::open(key, {box.nonce, box.ciphertext, box.tag.left(12)});
              }),
              CryptoError::InvalidTag);
}

TEST(AesGcm, GeneratesDistinctFullSizeKeys)
{
    const QByteArray a = AesGcm::generateKey();
    EXPECT_EQ(a.size(), AesGcm::KeySize);
    EXPECT_NE(a, AesGcm::generateKey());
}

TEST(SealedBox, CombinedLayoutIsNonceThenCiphertextThenTag)
{
    const SealedBox box = AesGcm::seal(key, "payload", "aad");
    const QByteArray blob = box.combined();
    ASSERT_EQ(blob.size(), 12 + 7 + 16);
    EXPECT_EQ(blob.left(12), box.nonce);
    EXPECT_EQ(blob.mid(12, 7), box.ciphertext);
    EXPECT_EQ(blob.right(16), box.tag);

    const auto split = SealedBox::fromCombined(blob);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(AesGcm::open(key, *split, "aad"), QByteArray("payload"));

    // 28 bytes are a 12-byte nonce and a 16-byte tag, the shortest form that splits. The split has
    // no key and cannot judge the content: the last 16 bytes here are really the ciphertext and 9
    // bytes of the tag.
    const auto empty = SealedBox::fromCombined(blob.left(28));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->ciphertext.isEmpty());
    EXPECT_FALSE(SealedBox::fromCombined(blob.left(27)).has_value());
}

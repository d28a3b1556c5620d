/*
 * Checks the size and variety of random bytes and that random integers fill their whole type.
 */
#include "framework/crypto/secure_random.h"

#include <QSet>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace orvat;

TEST(SecureRandom, GivesTheAskedNumberOfBytesAndDifferentDraws)
{
    EXPECT_TRUE(SecureRandom::bytes(0).isEmpty());
    const QByteArray a = SecureRandom::bytes(32);
    const QByteArray b = SecureRandom::bytes(32);
    EXPECT_EQ(a.size(), 32);
    EXPECT_NE(a, b);
    EXPECT_THROW(SecureRandom::bytes(-1), std::invalid_argument);
}

TEST(SecureRandom, IntegersCoverTheirWholeWidth)
{
    // 64 draws that never set the top byte would mean a truncated fill.
    QSet<quint64> seen;
    bool highBits64 = false;
    bool highBits32 = false;
    for (int i = 0; i < 64; ++i) {
        const quint64 v = SecureRandom::nextUInt64();
        seen.insert(v);
        // The top byte is zero in about one draw of 256, so 64 such draws in a row do not happen
        // by chance.
        highBits64 = highBits64 || (v >> 56) != 0;
        highBits32 = highBits32 || (SecureRandom::nextUInt32() >> 24) != 0;
    }
    // A repeat among 64 values of 64 bits is as good as impossible.
    EXPECT_EQ(seen.size(), 64);
    EXPECT_TRUE(highBits64);
    EXPECT_TRUE(highBits32);
}

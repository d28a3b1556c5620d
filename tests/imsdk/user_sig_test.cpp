/*
 * Checks signed user signatures by issuing them with issueUserSig and passing them to
 * verifyUserSig, both under one fixed app, secret and time. The current time is an argument, so
 * expiry is tested without waiting. One table starts from a single good signature and varies the
 * text or the call's arguments to pin which verdict comes back. Issuing reports bad input by
 * throwing, while verifying reports it as a verdict.
 */
#include "framework/crypto/base64.h"
#include "imsdk/usersig/user_sig.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

const QByteArray kSecret = QByteArrayLiteral("0123456789abcdef-secret");
constexpr qint64 kApp = 1400000001;
constexpr qint64 kNow = 1767225600;

TEST(UserSigTest, AFreshSignatureIsValidForItsAppUserAndLifetime)
{
    const QString sig = issueUserSig(kApp, QStringLiteral("u42"), kNow + 3600, kSecret);
    const UserSigVerdict verdict = verifyUserSig(sig, kApp, QStringLiteral("u42"), kNow, kSecret);
    EXPECT_EQ(verdict.check, UserSigCheck::valid);
    EXPECT_EQ(verdict.expiresAtEpochSeconds, kNow + 3600);
}

TEST(UserSigTest, EachWayOfBeingWrongIsToldApart)
{
    const QString sig = issueUserSig(kApp, QStringLiteral("u42"), kNow + 60, kSecret);
    QString tampered = sig;
    // The last base64 character can carry bits that decoding discards, so the one before it is
    // changed. 'A' becomes 'B' and anything else becomes 'A', which guarantees a difference.
    tampered[tampered.size() - 2] =
        tampered[tampered.size() - 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // The claims of another user, signed with this sig's MAC: a forged payload.
    const QStringList parts = sig.split(QLatin1Char('.'));
    // App, user and expiry all suit the "forged claims" call, which asks for u43, so only the MAC
    // can give this payload away.
    const QString otherClaims =
        Base64::encodeUrl(QByteArrayLiteral(R"({"app":1400000001,"user":"u43","exp":9999999999})"));
    const QString forged = parts[0] + QLatin1Char('.') + otherClaims + QLatin1Char('.') + parts[2];

    struct Case
    {
        const char *name;
        QString sig;
        qint64 app;
        QString user;
        qint64 now;
        QByteArray secret;
        UserSigCheck expected;
    };
    // The lifetime excludes its last second: a signature expiring at kNow + 60 is already expired
    // when checked at kNow + 60.
    const Case cases[] = {
        {"other app", sig, kApp + 1, QStringLiteral("u42"), kNow, kSecret, UserSigCheck::otherApp},
        {"other user", sig, kApp, QStringLiteral("u43"), kNow, kSecret, UserSigCheck::otherUser},
        {"expired at the second", sig, kApp, QStringLiteral("u42"), kNow + 60, kSecret,
         UserSigCheck::expired},
        {"other secret", sig, kApp, QStringLiteral("u42"), kNow,
         QByteArrayLiteral("another-secret-of-16+"), UserSigCheck::badSignature},
        {"tampered mac", tampered, kApp, QStringLiteral("u42"), kNow, kSecret,
         UserSigCheck::badSignature},
        {"forged claims", forged, kApp, QStringLiteral("u43"), kNow, kSecret,
         UserSigCheck::badSignature},
        {"empty", QString(), kApp, QStringLiteral("u42"), kNow, kSecret, UserSigCheck::malformed},
        {"a mock signature", QStringLiteral("mock_usersig_u42"), kApp, QStringLiteral("u42"), kNow,
         kSecret, UserSigCheck::malformed},
        {"two parts", parts[0] + QLatin1Char('.') + parts[1], kApp, QStringLiteral("u42"), kNow,
         kSecret, UserSigCheck::malformed},
        {"short secret never verifies", sig, kApp, QStringLiteral("u42"), kNow,
         QByteArrayLiteral("short"), UserSigCheck::malformed},
    };
    for (const auto &c : cases)
        EXPECT_EQ(verifyUserSig(c.sig, c.app, c.user, c.now, c.secret).check, c.expected) << c.name;
}

TEST(UserSigTest, IssuingRefusesAShortSecretOrMissingIdentity)
{
    EXPECT_THROW(issueUserSig(kApp, QStringLiteral("u42"), kNow, QByteArrayLiteral("short")),
                 std::invalid_argument);
    EXPECT_THROW(issueUserSig(0, QStringLiteral("u42"), kNow, kSecret), std::invalid_argument);
    // A null user is refused just like app 0 above.
    EXPECT_THROW(issueUserSig(kApp, QString(), kNow, kSecret), std::invalid_argument);
}

} // namespace

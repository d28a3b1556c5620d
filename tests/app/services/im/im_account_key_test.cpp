/*
 * Checks that the account key is "sub:" and the subject from the access token's payload, or, when
 * the subject can't be read, "token:" and the whole token.
 */
#include "app/services/im/im_account_key.h"
#include "framework/crypto/base64.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

SessionState withToken(const std::optional<QString> &token)
{
    SessionState state;
    state.accessToken = token;
    state.refreshToken = QStringLiteral("r");
    return state;
}

// Only the middle part carries data. With `urlSafe` false it is written in standard Base64, which
// must be read as well.
QString tokenWith(const QByteArray &payload, bool urlSafe = true)
{
    const QString middle = urlSafe ? Base64::encodeUrl(payload) : Base64::encode(payload);
    return QStringLiteral("h.") + middle + QStringLiteral(".s");
}

TEST(ImAccountKeyTest, NamesTheAccountByTheTokensSubject)
{
    struct Case
    {
        std::optional<QString> token;
        std::optional<QString> key;
    };
    const QString garbled = QStringLiteral("h.!!!.s");
    const QString noSub = tokenWith(R"({"name":"x"})");
    // Text " 42 " is trimmed and the number 42 gives the same key. A payload that is no object, a
    // token without three parts and an empty or absent token give no key.
    const Case cases[] = {
        {tokenWith(R"({"sub":" 42 "})"), QStringLiteral("sub:42")},
        {tokenWith(R"({"sub":42})"), QStringLiteral("sub:42")},
        {tokenWith(R"({"sub":"4?>"})", false), QStringLiteral("sub:4?>")},
        {noSub, QStringLiteral("token:") + noSub},
        {garbled, QStringLiteral("token:") + garbled},
        {tokenWith(R"([1])"), std::nullopt},
        {QStringLiteral("only.two"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.token.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(imAccountKey(withToken(c.token)), c.key);
    }
}

} // namespace

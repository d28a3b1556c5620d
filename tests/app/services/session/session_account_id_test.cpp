/*
 * Checks which account id is found for a session that is ending. A numeric user id wins; otherwise
 * the "sub" claim in the access token's payload is used, and there is no id if neither gives a
 * positive whole number. Each case builds a session from the two values and compares the result of
 * endingAccountId().
 */
#include "app/services/session/session_account_id.h"
#include "framework/crypto/base64.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The payload is encoded as given, whether or not it is JSON, so a case can break the content
// while the three-part form stays intact. The outer parts are fixed.
QString tokenWithPayload(const QByteArray &payload)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + Base64::encodeUrl(payload) +
           QStringLiteral(".c2lnbmF0dXJl");
}

TEST(SessionAccountIdTest, ReadsTheUserIdThenTheTokenSubject)
{
    struct Case
    {
        const char *name;
        std::optional<QString> userId;
        std::optional<QString> accessToken;
        std::optional<qint64> id;
    };
    const QString sub77 = tokenWithPayload(R"({"sub":77,"exp":1})");
    // With user id 42 and subject 77 the result is 42; "abc" falls through to 77. A subject of
    // 77.0 counts as whole and 77.5 does not, and true is not taken for 1. The two-part token has
    // a good subject but is still refused for its form.
    const Case cases[] = {
        {"numeric user id", QStringLiteral("42"), sub77, 42},
        {"padded user id", QStringLiteral(" 42 "), std::nullopt, 42},
        {"user id no number", QStringLiteral("abc"), sub77, 77},
        {"no user id", std::nullopt, sub77, 77},
        {"subject as text", std::nullopt, tokenWithPayload(R"({"sub":"77"})"), 77},
        {"subject as whole float", std::nullopt, tokenWithPayload(R"({"sub":77.0})"), 77},
        {"subject with a fraction", std::nullopt, tokenWithPayload(R"({"sub":77.5})"),
         std::nullopt},
        {"subject zero", std::nullopt, tokenWithPayload(R"({"sub":0})"), std::nullopt},
        {"subject negative", std::nullopt, tokenWithPayload(R"({"sub":"-3"})"), std::nullopt},
        {"subject missing", std::nullopt, tokenWithPayload(R"({"uid":5})"), std::nullopt},
        {"subject a word", std::nullopt, tokenWithPayload(R"({"sub":"abc"})"), std::nullopt},
        {"subject true", std::nullopt, tokenWithPayload(R"({"sub":true})"), std::nullopt},
        {"payload not an object", std::nullopt, tokenWithPayload("[77]"), std::nullopt},
        {"payload not JSON", std::nullopt, tokenWithPayload("sub=77"), std::nullopt},
        {"payload not base64url", std::nullopt, QStringLiteral("a.b*c.d"), std::nullopt},
        {"two parts", std::nullopt, QStringLiteral("a.") + Base64::encodeUrl(R"({"sub":7})"),
         std::nullopt},
        {"empty token", std::nullopt, QString(), std::nullopt},
        {"no token", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SessionState session{c.accessToken, QStringLiteral("r"), std::nullopt, c.userId, 1};
        EXPECT_EQ(endingAccountId(session), c.id);
    }
}

} // namespace

/*
 * Checks how ImSession::fromJson reads loosely typed answers and when isUsable() accepts the
 * result. In these cases a malformed or absent value does not throw but becomes zero or an empty
 * optional, so callers have to ask isUsable().
 */
#include "app/api/im/im_session.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(ImSession, NumbersMayComeAsTextsAndMalformedOnesReadAsZero)
{
    struct Case
    {
        Json appId;
        qint64 decoded;
    };
    // Numbers are read whole or not at all: "14x" gives 0 and not 14, 1.5 is not cut to 1, and
    // true does not count as 1.
    const Case cases[] = {
        {1400000001, 1400000001},
        {"1400000001", 1400000001},
        {"14x", 0},
        {nullptr, 0},
        {1.5, 0},
        {true, 0},
    };
    for (const Case &c : cases) {
        const ImSession session = ImSession::fromJson(
            {{"sdk_app_id", c.appId}, {"im_user_id", "u42"}, {"user_sig", "sig"}});
        EXPECT_EQ(session.sdkAppId, c.decoded) << c.appId.dump();
        // The user id and signature are filled in each case, so the app id alone decides.
        EXPECT_EQ(session.isUsable(), c.decoded > 0);
    }
    EXPECT_EQ(ImSession::fromJson(Json::object()).sdkAppId, 0);
}

TEST(ImSession, DecodesEveryField)
{
    const ImSession session = ImSession::fromJson({{"sdk_app_id", 7},
                                                   {"im_user_id", "u42"},
                                                   {"user_sig", "sig"},
                                                   {"expires_at", "2026-01-01T01:00:00Z"},
                                                   {"environment", "prod"},
                                                   {"account_status", "active"},
                                                   {"retry_after_seconds", "3"}});
    EXPECT_EQ(session.imUserId, QStringLiteral("u42"));
    EXPECT_EQ(session.userSig, QStringLiteral("sig"));
    ASSERT_TRUE(session.expiresAt);
    // 2026 starts at 1,767,225,600 s in UTC; one hour adds 3,600 s.
    EXPECT_EQ(session.expiresAt->toMSecsSinceEpoch(), 1'767'229'200'000);
    EXPECT_EQ(session.environment, QStringLiteral("prod"));
    EXPECT_EQ(session.accountStatus, QStringLiteral("active"));
    EXPECT_EQ(session.retryAfterSeconds, 3);

    EXPECT_FALSE(ImSession::fromJson({{"expires_at", "soon"}}).expiresAt);
    EXPECT_FALSE(ImSession::fromJson({{"expires_at", nullptr}}).expiresAt);
    // An app id above zero is not enough while one of the texts is empty.
    EXPECT_FALSE((ImSession{7, QStringLiteral("u"), QString()}).isUsable());
}

} // namespace

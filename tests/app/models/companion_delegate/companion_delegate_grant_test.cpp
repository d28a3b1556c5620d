/*
 * Decodes companion delegate grants from JSON and checks both sides of the rule: optional fields
 * degrade to a default or to no value, while a grant whose id is missing, empty or null is refused
 * with a FormatException. The records are built inline and share no state.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/companion_delegate/companion_delegate_grant.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;

TEST(CompanionDelegateGrant, ReadsValuesLenientlyAndTheIdStrictly)
{
    const CompanionDelegateGrant full =
        CompanionDelegateGrant::fromJson({{"id", 31},
                                          {"version", "4"},
                                          {"status", "pending"},
                                          {"buyer_name", "李女士"},
                                          {"booking_id", 1008},
                                          {"expires_at", "2026-12-20T04:00:00Z"}});
    // Conversion runs both ways: the numeric id 31 becomes text, and the text version "4" becomes
    // a number.
    EXPECT_EQ(full.id, QStringLiteral("31"));
    EXPECT_EQ(full.version, 4);
    EXPECT_TRUE(full.isPending());
    EXPECT_EQ(full.bookingId, QStringLiteral("1008")) << "a number's text form";
    ASSERT_TRUE(full.expiresAt.has_value());
    EXPECT_EQ(full.expiresAt->toUTC(), QDateTime(QDate(2026, 12, 20), QTime(4, 0), Qt::UTC));

    const CompanionDelegateGrant sparse =
        CompanionDelegateGrant::fromJson({{"id", "g2"},
                                          {"version", 2.5},
                                          {"status", "revoked"},
                                          {"booking_id", nullptr},
                                          {"expires_at", "soon"}});
    // The fraction 2.5 is not cut down to 2; it counts as unreadable and gives 0.
    EXPECT_EQ(sparse.version, 0);
    EXPECT_FALSE(sparse.isPending());
    EXPECT_FALSE(sparse.isAccepted());
    EXPECT_EQ(sparse.bookingId, std::nullopt);
    EXPECT_EQ(sparse.expiresAt, std::nullopt);

    for (const json &bad : {json{{"status", "pending"}}, json{{"id", ""}}, json{{"id", nullptr}}}) {
        try {
            CompanionDelegateGrant::fromJson(bad);
            // ADD_FAILURE records the miss without leaving the test, so the remaining bad records
            // are still tried.
            ADD_FAILURE() << bad.dump();
        } catch (const FormatException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("服务数据缺少标识")) << bad.dump();
        }
    }
}

} // namespace
} // namespace orvat

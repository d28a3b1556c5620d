/*
 * Tests how the public view of a member's appearance is read from JSON that may be incomplete or
 * wrong. Faults do not throw here: a bad time window empties the whole projection, while a bad id,
 * address or badge flag affects only its own part. The helper supplies a projection with usable
 * addresses and times, so each test has to replace only what it is about.
 */
#include "app/models/appearance/membership_public_projection.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace std::chrono_literals;

namespace {

Json projection(Json frame, Json theme, Json badge = true)
{
    return {{"frame_id", frame},
            {"theme_id", theme},
            {"badge_visible", badge},
            {"frame_uri", "https://cdn.example.com/frame.webp"},
            {"theme_uri", "https://cdn.example.com/theme.webp"},
            {"evaluated_at", "2026-05-01T08:00:00Z"},
            {"valid_until", "2026-05-01T08:10:00Z"}};
}

TEST(MembershipPublicProjectionTest, ReadsIdsUrisBadgeAndLifetime)
{
    const auto read =
        MembershipPublicProjection::fromJson(projection("member_frame_02", "member_theme_03"));
    EXPECT_EQ(read.frameId, QStringLiteral("member_frame_02"));
    EXPECT_EQ(read.themeId, QStringLiteral("member_theme_03"));
    EXPECT_EQ(read.frameUri, QStringLiteral("https://cdn.example.com/frame.webp"));
    EXPECT_TRUE(read.badgeVisible);
    // The lifetime is the distance between the two service times, 08:00 to 08:10, and does not
    // depend on the local clock.
    EXPECT_EQ(read.lifetime, 10min);
}

TEST(MembershipPublicProjectionTest, AnythingWithoutAValidWindowIsEmpty)
{
    struct Case
    {
        const char *what;
        Json evaluated;
        Json until;
    };
    // The end must lie after the start, so even equal times leave nothing. Ids and addresses are
    // valid in these cases, which shows that the window alone empties the result.
    const Case cases[] = {
        {"same instant", "2026-05-01T08:00:00Z", "2026-05-01T08:00:00Z"},
        {"backwards", "2026-05-01T08:00:00Z", "2026-05-01T07:59:59Z"},
        {"unparsable", "yesterday", "2026-05-01T08:10:00Z"},
        {"a number", 1714550400, "2026-05-01T08:10:00Z"},
        {"missing", nullptr, "2026-05-01T08:10:00Z"},
    };
    for (const Case &c : cases) {
        Json json = projection("member_frame_02", "member_theme_01");
        json["evaluated_at"] = c.evaluated;
        json["valid_until"] = c.until;
        EXPECT_EQ(MembershipPublicProjection::fromJson(json), MembershipPublicProjection::empty())
            << c.what;
    }
}

TEST(MembershipPublicProjectionTest, UnknownIdsAndUntrustedUrisFallAway)
{
    // Only the http address is lost; the frame id and the theme's https address stay.
    Json http = projection("member_frame_02", "member_theme_01");
    http["frame_uri"] = "http://cdn.example.com/frame.webp";
    const auto plain = MembershipPublicProjection::fromJson(http);
    EXPECT_EQ(plain.frameId, QStringLiteral("member_frame_02"));
    EXPECT_FALSE(plain.frameUri);
    EXPECT_TRUE(plain.themeUri);

    // Both addresses are good https ones, yet they go with their unknown ids: an address is not
    // kept without a known id. The frame falls back to none, the theme to "default".
    const auto unknown =
        MembershipPublicProjection::fromJson(projection("member_frame_09", "member_theme_07"));
    EXPECT_FALSE(unknown.frameId);
    EXPECT_FALSE(unknown.frameUri);
    EXPECT_EQ(unknown.themeId, QStringLiteral("default"));
    EXPECT_FALSE(unknown.themeUri);

    // Only a JSON true shows the badge; 1 and "true" do not.
    for (const Json &badge : {Json(1), Json("true"), Json(nullptr), Json(false)}) {
        EXPECT_FALSE(
            MembershipPublicProjection::fromJson(projection("member_frame_01", "default", badge))
                .badgeVisible)
            << badge.dump();
    }
}

} // namespace

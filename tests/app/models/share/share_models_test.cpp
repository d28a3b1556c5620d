/*
 * Checks that share targets and presentations decode from loosely typed JSON without throwing:
 * numbers and text convert into each other, and unusable values become defaults.
 */
#include "app/models/share/share_presentation.h"
#include "app/models/share/share_target.h"

#include <gtest/gtest.h>

using namespace orvat;

TEST(ShareTarget, ReadsAnyValueAsText)
{
    EXPECT_EQ(ShareTarget::fromJson({{"type", "post"}, {"id", 42}}),
              (ShareTarget{QStringLiteral("post"), 42}));
    EXPECT_EQ(ShareTarget::fromJson({{"type", "post"}, {"id", "42"}}).id, 42);
    // An unreadable id leaves 0, so the result equals a default target.
    EXPECT_EQ(ShareTarget::fromJson({{"id", "x"}}), ShareTarget{});
    // A fraction is not truncated: 4.5 gives 0, not 4.
    EXPECT_EQ(ShareTarget::fromJson({{"id", 4.5}}).id, 0);
    EXPECT_EQ(ShareTarget::fromJson(Json::array({1})), ShareTarget{});
}

TEST(SharePresentation, FallsBackToItsDefaults)
{
    EXPECT_EQ(SharePresentation::fromJson(Json::object()).title, QStringLiteral("Sorvane 分享"));
    EXPECT_EQ(SharePresentation::fromJson({{"title", nullptr}}).title,
              QStringLiteral("Sorvane 分享"));
    EXPECT_EQ(SharePresentation::fromJson({{"title", 12}}).title, QStringLiteral("12"));

    const auto p = SharePresentation::fromJson(
        {{"metrics", {{"like_count", "7"}, {"comment_count", nullptr}, {"post_count", 3}}}});
    EXPECT_EQ(p.metrics.value(QStringLiteral("like_count")), 7);
    // The fallback of -1 tells a stored 0 from a missing key, so this proves that the null metric
    // stays in the map.
    EXPECT_EQ(p.metrics.value(QStringLiteral("comment_count"), -1), 0);
    EXPECT_EQ(p.metrics.value(QStringLiteral("post_count")), 3);
    EXPECT_TRUE(SharePresentation::fromJson({{"metrics", Json::array({1, 2})}}).metrics.isEmpty());
}

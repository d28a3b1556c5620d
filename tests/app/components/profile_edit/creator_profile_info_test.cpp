// The creator card's level and tag texts.
#include "app/components/profile_edit/creator_profile_info.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Whitespace around the level is trimmed and case is ignored, so " LV3 " reads as "Lv.3". A space
// inside, a bare digit and the neighbours just outside the range, 0 and 5, all give the same text
// as no level at all.
TEST(CreatorProfileInfo, LevelsOneToFourInAnyCaseOnly)
{
    struct Case
    {
        std::optional<QString> level;
        const char *label;
    };
    const Case cases[] = {
        {QStringLiteral(" LV3 "), "Lv.3"},   {QStringLiteral("lv1"), "Lv.1"},
        {QStringLiteral("Lv4"), "Lv.4"},     {QStringLiteral("lv5"), "暂未设置"},
        {QStringLiteral("lv0"), "暂未设置"}, {QStringLiteral("lv 2"), "暂未设置"},
        {QStringLiteral("3"), "暂未设置"},   {std::nullopt, "暂未设置"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(creatorLevelLabel(c.level), QString::fromUtf8(c.label))
            << c.level.value_or(QStringLiteral("<none>")).toStdString();
}

// Uniqueness is judged on the trimmed text: " 旅行 " and "旅行" count as one tag. Blank tags leave no
// gap in the joined text, and a list with nothing but blanks reads like an empty one.
TEST(CreatorProfileInfo, TagsAreTrimmedUniqueAndJoined)
{
    EXPECT_EQ(creatorTagsText({QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("b"),
                               QStringLiteral("a")}),
              QStringLiteral("a | b"));
    EXPECT_EQ(creatorTagsText({QStringLiteral(" 旅行 "), QStringLiteral("旅行")}),
              QStringLiteral("旅行"));
    EXPECT_EQ(creatorTagsText({QStringLiteral("  ")}), QStringLiteral("暂未设置"));
    EXPECT_EQ(creatorTagsText({}), QStringLiteral("暂未设置"));
}

} // namespace

// The small rules of the account-settings records.
#include "app/models/mine/mine_blocked_user.h"
#include "app/models/mine/mine_profile.h"
#include "app/models/mine/sorv_id_settings.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

TEST(MineSettingsRecordsTest, OnlyAPlainPositiveNumberIsAUsableUserId)
{
    struct Case
    {
        QString raw;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("12"), QStringLiteral("12")},
        {QStringLiteral(" 12 "), QStringLiteral("12")},
        {QStringLiteral("007"), QStringLiteral("7")},
        {QStringLiteral("9223372036854775807"), QStringLiteral("9223372036854775807")},
        {QStringLiteral("9223372036854775808"), std::nullopt},
        {QStringLiteral("../x"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("0"), std::nullopt},
        {QStringLiteral("-1"), std::nullopt},
        {QStringLiteral("+1"), std::nullopt},
        {QStringLiteral("1e3"), std::nullopt},
        {QStringLiteral("1 2"), std::nullopt},
        {QStringLiteral("٣"), std::nullopt}, // a digit, but not an ASCII one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(blockableUserId(c.raw), c.expected);
    }
}

TEST(MineSettingsRecordsTest, TheSorvIdRuleTakesSixToTwentyCharactersFromALetter)
{
    const std::pair<const char *, bool> cases[] = {
        {"abc_12", true},   {"A1234567890123456789", true}, {"abc12", false},
        {"1abcde", false},  {"_abcde", false},              {"A12345678901234567890", false},
        {"abc-12", false},  {"abcdé1", false},              {"", false},
    };
    for (const auto &[text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(isValidSorvId(QString::fromUtf8(text)), valid);
    }
}

TEST(MineSettingsRecordsTest, ARegionNamesEachLevelOnceAndLeavesOutEmptyOnes)
{
    const auto region = [](const char *province, const char *city, const char *district) {
        return MineRegion{QStringLiteral("p"), QString::fromUtf8(province), QStringLiteral("c"),
                          QString::fromUtf8(city),   QStringLiteral("d"), QString::fromUtf8(district)};
    };
    EXPECT_EQ(region("北京市", "北京市", "东城区").displayName(), QStringLiteral("北京市 东城区"));
    EXPECT_EQ(region("广东省", "广州市", "天河区").displayName(),
              QStringLiteral("广东省 广州市 天河区"));
    EXPECT_EQ(region("广东省", "东莞市", "").displayName(), QStringLiteral("广东省 东莞市"));
    EXPECT_EQ(region("某省", "", "").displayName(), QStringLiteral("某省"));
}

} // namespace

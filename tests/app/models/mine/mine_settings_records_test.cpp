// The small rules of the account-settings records.
#include "app/models/mine/china_region_catalog.h"
#include "app/models/mine/mine_blocked_user.h"
#include "app/models/mine/mine_profile.h"
#include "app/models/mine/sorv_id_settings.h"

#include "app/core/errors/format_exception.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The result is the number written plainly, not the input: " 12 " loses its outer spaces and "007"
// its zeros, while the inner space of "1 2" is refused. The upper bound is the largest signed
// 64-bit value, so a text ending in 807 passes and the next number, ending in 808, does not. Signs
// and exponents are refused even where the value itself would fit.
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
    // The lengths sit on both sides of the limits: "abc_12" has 6 characters and "abc12" 5, and
    // the two long ones have 20 and 21. "abcdé1" is six characters once decoded from UTF-8, so it
    // fails for its é and not for its length.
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
    // The codes are fixed letters because the expected names contain none of them; only the three
    // names vary.
    const auto region = [](const char *province, const char *city, const char *district) {
        return MineRegion{QStringLiteral("p"), QString::fromUtf8(province), QStringLiteral("c"),
                          QString::fromUtf8(city),   QStringLiteral("d"), QString::fromUtf8(district)};
    };
    // City and province are the same text here, so it appears once.
    EXPECT_EQ(region("北京市", "北京市", "东城区").displayName(), QStringLiteral("北京市 东城区"));
    EXPECT_EQ(region("广东省", "广州市", "天河区").displayName(),
              QStringLiteral("广东省 广州市 天河区"));
    // An empty level must not leave a space at the end.
    EXPECT_EQ(region("广东省", "东莞市", "").displayName(), QStringLiteral("广东省 东莞市"));
    EXPECT_EQ(region("某省", "", "").displayName(), QStringLiteral("某省"));
}

ChinaRegionCatalog readCatalogue(const QByteArray &text)
{
    // Nothing is caught here, so an error from reading or from finish() reaches the caller, which
    // the broken texts below depend on.
    JsonReader reader(text);
    ChinaRegionCatalog catalog = ChinaRegionCatalog::read(reader);
    reader.finish();
    return catalog;
}

TEST(MineSettingsRecordsTest, ARegionNeedsItsCodeAndNameAsTextWhateverTheMembersOrder)
{
    // One text holds several things the reader must put up with: the unknown members "extra" and
    // "level", the latter with nested values to skip, a name ahead of its code, and "children"
    // that is an object and counts as empty.
    const QByteArray good = QByteArray(R"({"version": "v1", "scope": "cn", "extra": 1, "provinces": [
        {"name": "北京市", "code": "110000", "level": {"n": [1, "x"]}, "children": [
            {"code": "110100", "name": "北京市", "children": [{"code": "110101", "name": "东城区", "children": []}]}]},
        {"code": "441900", "name": "东莞市", "children": {"not": "a list"}}]})");
    const ChinaRegionCatalog catalog = readCatalogue(good);
    // The lines below index both provinces, so the test has to stop here if the count is wrong.
    ASSERT_EQ(catalog.provinces.size(), 2);
    EXPECT_EQ(catalog.provinces[0].code, QStringLiteral("110000"));
    EXPECT_EQ(catalog.provinces[0].children[0].children[0].name, QStringLiteral("东城区"));
    EXPECT_TRUE(catalog.provinces[0].children[0].children[0].children.isEmpty());
    EXPECT_TRUE(catalog.provinces[1].children.isEmpty());

    // Each text breaks one rule: a code or name that is missing or not text, an entry in
    // "children" that is no object, a version that is a number or absent, or a root that is a
    // list. Note the contrast with the good text: "children" of the wrong type is let through, but
    // a wrong entry inside a real list is an error.
    const char *const broken[] = {
        R"({"version": "v1", "scope": "cn", "provinces": [{"name": "无编码"}]})",
        R"({"version": "v1", "scope": "cn", "provinces": [{"code": "1"}]})",
        R"({"version": "v1", "scope": "cn", "provinces": [{"code": 110000, "name": "北京市"}]})",
        R"({"version": "v1", "scope": "cn", "provinces": [{"code": "1", "name": null}]})",
        R"({"version": "v1", "scope": "cn", "provinces": [{"code": "1", "name": "甲",
            "children": [{"code": "2", "name": "乙", "children": ["三"]}]}]})",
        R"({"version": 1, "scope": "cn", "provinces": []})",
        R"({"scope": "cn", "provinces": []})",
        R"([])",
    };
    for (const char *text : broken) {
        SCOPED_TRACE(text);
        EXPECT_THROW(readCatalogue(text), JsonTypeError);
    }
}

} // namespace

// The profile editor's small rules: dates, the birthday and region columns,
// and how a picked avatar is named.
#include "app/viewmodels/profile_edit/birthday_wheels.h"
#include "app/viewmodels/profile_edit/profile_edit_form.h"
#include "app/viewmodels/profile_edit/region_wheels.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// The children default to none, so an entry without a lower level is written by leaving the last
// argument out, as 东莞市 is. A leaf district and a city without districts are therefore built the
// same way; only their depth tells them apart.
ChinaRegionNode node(const char *code, const char *name, QList<ChinaRegionNode> children = {})
{
    return {QString::fromUtf8(code), QString::fromUtf8(name), std::move(children)};
}

// A municipality, a province with two cities (one without districts) and a
// province without cities.
std::shared_ptr<const ChinaRegionCatalog> catalog()
{
    // Built as a mutable object and handed out as a pointer to const, so the wheels under test can
    // only read it. Each call makes a fresh catalog.
    auto made = std::make_shared<ChinaRegionCatalog>();
    made->version = QStringLiteral("1");
    made->scope = QStringLiteral("cn");
    // The index checks rely on this order: 北京市 is 0, 广东省 is 1 and 台湾省 is 2. Beijing's only city
    // carries the same name as its province, which gives the display name a duplicate to deal
    // with.
    made->provinces = {
        node("110000", "北京市",
             {node("110100", "北京市", {node("110101", "东城区"), node("110102", "西城区")})}),
        node("440000", "广东省",
             {node("440100", "广州市", {node("440103", "荔湾区"), node("440104", "越秀区")}),
              node("441900", "东莞市")}),
        node("710000", "台湾省"),
    };
    return made;
}

} // namespace

TEST(ProfileEditForm, DatesAndBirthdays)
{
    // The year is padded to four digits, so 987 is written as 0987.
    EXPECT_EQ(profileDateValue(QDate(987, 3, 5)), QStringLiteral("0987-03-05"));
    EXPECT_EQ(defaultProfileBirthday(QDate(2026, 12, 16)), QDate(2006, 12, 16));
    EXPECT_EQ(defaultProfileBirthday(QDate(2024, 2, 29)), QDate(2004, 2, 29)) << "a leap year";
    EXPECT_EQ(defaultProfileBirthday(QDate(2028, 2, 29)), QDate(2008, 2, 29));
    EXPECT_EQ(defaultProfileBirthday(QDate(2025, 2, 28)), QDate(2005, 2, 28));
    EXPECT_EQ(defaultProfileBirthday(QDate(2021, 2, 28)), QDate(2001, 2, 28));
    // 29 February twenty years after a leap year falls in a common year.
    EXPECT_EQ(defaultProfileBirthday(QDate(2116, 2, 29)), QDate(2096, 2, 29));
    // 2120 minus 20 is 2100, which divides by 100 but not by 400 and so has no 29 February; the
    // day drops to the 28th instead of giving an invalid date.
    EXPECT_EQ(defaultProfileBirthday(QDate(2120, 2, 29)), QDate(2100, 2, 28));

    struct Case
    {
        std::optional<QString> text;
        std::optional<QDate> expected;
    };
    // Spaces around the date and a time after it are accepted, but a further digit right after the
    // day is not, so 1990-07-012 must not pass as 1 July. 1990-02-30 has the right shape and still
    // fails because no such day exists. Empty and absent text both give no date.
    const Case cases[] = {
        {QStringLiteral("1990-07-01"), QDate(1990, 7, 1)},
        {QStringLiteral(" 1990-07-01 "), QDate(1990, 7, 1)},
        {QStringLiteral("1990-07-01T00:00:00Z"), QDate(1990, 7, 1)},
        {QStringLiteral("1990-02-30"), std::nullopt},
        {QStringLiteral("1990-07-012"), std::nullopt},
        {QStringLiteral("生日"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(parseProfileBirthday(c.text), c.expected);
    }
}

TEST(ProfileEditForm, GenderAndAvatarNames)
{
    EXPECT_EQ(profileGenderLabel(QStringLiteral("male")), QStringLiteral("男"));
    EXPECT_EQ(profileGenderLabel(QStringLiteral("female")), QStringLiteral("女"));
    EXPECT_EQ(profileGenderLabel(QStringLiteral("unknown")), QStringLiteral("不公开"));
    // The code is matched with its case, so "Male" gets the same label as an unknown gender.
    EXPECT_EQ(profileGenderLabel(QStringLiteral("Male")), QStringLiteral("不公开"));
    QStringList sheet;
    // Joining code and label lets one comparison check the order, the codes and the labels
    // together. The code "unknown" reads 保密 among these options, while profileGenderLabel gives
    // 不公开 for it.
    for (const ProfileGenderOption &option : profileGenderOptions())
        sheet << option.code + QLatin1Char(':') + option.label;
    EXPECT_EQ(sheet, (QStringList{QStringLiteral("male:男"), QStringLiteral("female:女"),
                                  QStringLiteral("unknown:保密")}));

    struct Case
    {
        const char *declared;
        const char *name;
        const char *type;
        const char *fileName;
    };
    // A declared type wins over the extension, and the name then stays as it is: cat.png declared
    // as image/webp keeps its name. Without a declared type the trimmed name's extension decides
    // regardless of case, and an extension such as gif falls back to image/jpeg. A blank name
    // becomes "avatar" with the extension of the type.
    const Case cases[] = {
        {"image/webp", "cat.png", "image/webp", "cat.png"},
        {"", "  cat.PNG ", "image/png", "cat.PNG"},
        {"", "cat.webp", "image/webp", "cat.webp"},
        {"", "cat.gif", "image/jpeg", "cat.gif"},
        {"", "", "image/jpeg", "avatar.jpg"},
        {"image/png", "  ", "image/png", "avatar.png"},
        {"image/webp", "", "image/webp", "avatar.webp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString type = profileAvatarMimeType(QString::fromUtf8(c.declared),
                                                   QString::fromUtf8(c.name));
        EXPECT_EQ(type, QString::fromUtf8(c.type));
        // The name is built from the type just computed, not from the expected one, so a wrong
        // type can fail both checks for a blank name.
        EXPECT_EQ(profileAvatarFileName(QString::fromUtf8(c.name), type),
                  QString::fromUtf8(c.fileName));
    }
}

TEST(BirthdayWheelsTest, NothingPastTodayAndTheLaterColumnsFollow)
{
    const QDate today(2026, 12, 16);
    // Without a birthday the sheet is given the default, which opens as it is.
    BirthdayWheels wheels(today, defaultProfileBirthday(today));
    EXPECT_EQ(wheels.selectedDate(), QDate(2006, 12, 16));
    // The first row is 1900, so a year's index is the year minus 1900; the setYearIndex calls
    // below count on that.
    EXPECT_EQ(wheels.yearLabels().first(), QStringLiteral("1900年"));
    EXPECT_EQ(wheels.yearLabels().last(), QStringLiteral("2026年"));
    EXPECT_EQ(wheels.monthLabels().size(), 12);
    EXPECT_EQ(wheels.dayLabels().size(), 31);
    EXPECT_EQ(wheels.dayLabels().first(), QStringLiteral("01日"));

    // This year: the months end at this month, the days of this month at today.
    BirthdayWheels thisYear(QDate(2026, 5, 10), QDate(2026, 5, 9));
    EXPECT_EQ(thisYear.monthLabels().last(), QStringLiteral("05月"));
    // The selected day is the 9th, yet the column runs to the 10th: the limit comes from today,
    // not from the selection.
    EXPECT_EQ(thisYear.dayLabels().last(), QStringLiteral("10日"));
    // Month indexes start at 0, so 3 is April. A past month of this year shows all its days and is
    // not cut at today's day number.
    thisYear.setMonthIndex(3);
    EXPECT_EQ(thisYear.dayLabels().size(), 30) << "April";

    // A date after today or before 1900 is pulled in.
    EXPECT_EQ(BirthdayWheels(today, QDate(2030, 1, 1)).selectedDate(), today);
    // The whole date moves to the lower limit; 1 June is not kept with the year changed to 1900.
    EXPECT_EQ(BirthdayWheels(today, QDate(1850, 6, 1)).selectedDate(), QDate(1900, 1, 1));

    // Turning back to this year pulls month and day back to today.
    BirthdayWheels late(QDate(2026, 5, 10), QDate(2020, 8, 31));
    // Index 126 is 2026. August is past the current month, so the month falls to May, and the 31st
    // then falls to the 10th, the last day offered there.
    late.setYearIndex(2026 - 1900);
    EXPECT_EQ(late.selectedDate(), QDate(2026, 5, 10));
    // 31 March into February of a common year ends on the 28th, of a leap year the 29th.
    BirthdayWheels march(today, QDate(2023, 3, 31));
    march.setMonthIndex(1);
    EXPECT_EQ(march.selectedDate(), QDate(2023, 2, 28));
    // Index 27 is the 28th. Going on to 2024 adds a 29th to the column, but the selection must
    // stay on the 28th and not follow the end of the month.
    march.setDayIndex(27);
    march.setYearIndex(2024 - 1900);
    EXPECT_EQ(march.selectedDate(), QDate(2024, 2, 28));
    march.setDayIndex(28);
    EXPECT_EQ(march.selectedDate(), QDate(2024, 2, 29));
    // Only the year changes here, and the day still has to be cut from the 29th to the 28th.
    march.setYearIndex(2025 - 1900);
    EXPECT_EQ(march.selectedDate(), QDate(2025, 2, 28));
}

TEST(RegionWheelsTest, StartsAtTheCurrentCodesAndATurnResetsTheLaterColumns)
{
    MineRegion current{QStringLiteral("440000"), QStringLiteral("广东省"),
                       QStringLiteral("440100"), QStringLiteral("广州市"),
                       QStringLiteral("440104"), QStringLiteral("越秀区")};
    RegionWheels wheels(catalog(), current);
    EXPECT_EQ(wheels.provinceLabels(),
              (QStringList{QStringLiteral("北京市"), QStringLiteral("广东省"),
                           QStringLiteral("台湾省")}));
    // 广东省 is the second province, 广州市 its first city and 越秀区 that city's second district, hence 1,
    // 0, 1.
    EXPECT_EQ(wheels.provinceIndex(), 1);
    EXPECT_EQ(wheels.cityIndex(), 0);
    EXPECT_EQ(wheels.districtIndex(), 1);

    // Beijing has a second district too, so the old district index 1 would still be valid; getting
    // 0 shows that a turn resets the later columns and does not merely clamp them.
    wheels.setProvinceIndex(0);
    EXPECT_EQ(wheels.cityIndex(), 0);
    EXPECT_EQ(wheels.districtIndex(), 0);
    EXPECT_EQ(wheels.districtLabels(),
              (QStringList{QStringLiteral("东城区"), QStringLiteral("西城区")}));
    const MineRegion beijing = wheels.selectedRegion();
    EXPECT_EQ(beijing.districtCode, QStringLiteral("110101"));
    // Province and city are both 北京市, and the repeated name is shown once.
    EXPECT_EQ(beijing.displayName(), QStringLiteral("北京市 东城区"));

    // A city without districts, then a province without cities: the absent
    // parts are empty and left out of what is shown.
    wheels.setProvinceIndex(1);
    // The district is moved off 0 first, so that the 0 after the city turn proves a reset. With no
    // districts the index is still 0, so an index alone does not mean that a row exists.
    wheels.setDistrictIndex(1);
    wheels.setCityIndex(1);
    EXPECT_EQ(wheels.districtIndex(), 0);
    EXPECT_TRUE(wheels.districtLabels().isEmpty());
    const MineRegion dongguan = wheels.selectedRegion();
    EXPECT_EQ(dongguan.cityCode, QStringLiteral("441900"));
    EXPECT_TRUE(dongguan.districtCode.isEmpty());
    EXPECT_TRUE(dongguan.districtName.isEmpty());
    EXPECT_EQ(dongguan.displayName(), QStringLiteral("广东省 东莞市"));

    wheels.setProvinceIndex(2);
    EXPECT_TRUE(wheels.cityLabels().isEmpty());
    const MineRegion taiwan = wheels.selectedRegion();
    EXPECT_EQ(taiwan.provinceCode, QStringLiteral("710000"));
    EXPECT_TRUE(taiwan.cityCode.isEmpty());
    EXPECT_EQ(taiwan.displayName(), QStringLiteral("台湾省"));

    // An unknown code opens on the first entry.
    MineRegion unknown = current;
    // Only the province code changes; the province name and the Guangdong city and district codes
    // stay. The wheels still open on Beijing's first district, so a matching name does not stand
    // in for the code.
    unknown.provinceCode = QStringLiteral("999999");
    RegionWheels fallback(catalog(), unknown);
    EXPECT_EQ(fallback.provinceIndex(), 0);
    EXPECT_EQ(fallback.selectedRegion().districtName, QStringLiteral("东城区"));
}

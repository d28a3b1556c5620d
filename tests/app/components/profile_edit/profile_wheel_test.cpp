// The painted wheel and the sheets made of it: keys, drag, the mouse wheel,
// what assistive technology sees, and how the columns follow each other.
#include "app/components/profile_edit/profile_choice_sheet.h"
#include "app/components/profile_edit/profile_wheel.h"
#include "app/components/profile_edit/profile_wheel_sheet.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Each entry's text is its own index, so a test can check a position and a text with the same
// number.
QStringList numbers(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << QString::number(i);
    return items;
}

// A node made without children stands for a place with no level below it, as 东莞市 does in the
// catalog.
ChinaRegionNode node(const char *code, const char *name, QList<ChinaRegionNode> children = {})
{
    return {QString::fromUtf8(code), QString::fromUtf8(name), std::move(children)};
}

// Two provinces of uneven shape: 北京市 has a single city with the province's own name, while 广东省 has
// three cities with two, three and no districts. The region test relies on these positions, for
// example 东莞市 at city index 2.
std::shared_ptr<const ChinaRegionCatalog> catalog()
{
    auto made = std::make_shared<ChinaRegionCatalog>();
    made->provinces = {
        node("110000", "北京市",
             {node("110100", "北京市", {node("110101", "东城区"), node("110102", "西城区")})}),
        node("440000", "广东省",
             {node("440100", "广州市", {node("440103", "荔湾区"), node("440104", "越秀区")}),
              node("440300", "深圳市", {node("440303", "罗湖区"), node("440304", "福田区"),
                                         node("440305", "南山区")}),
              node("441900", "东莞市")}),
    };
    return made;
}

// The wheel starts on entry 5 of 0 to 19, so there is room to move both ways. Its height is a
// whole number of rows, which lets the tests express drags in multiples of itemHeight.
class ShownWheel : public ::testing::Test
{
protected:
    ShownWheel()
    {
        wheel.setAccessibleName(QStringLiteral("年"));
        wheel.setItems(numbers(20), 5);
        wheel.resize(120, ProfileWheel::itemHeight * ProfileWheel::visibleRows);
        wheel.show();
        // This is EXPECT and not ASSERT because the ASSERT macros return from the enclosing
        // function with a value expression, which a constructor doesn't allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&wheel));
    }

    ProfileWheel wheel;
};

} // namespace

TEST_F(ShownWheel, KeysMoveByOneByAPageAndToTheEnds)
{
    QSignalSpy moved(&wheel, &ProfileWheel::currentIndexChanged);
    struct Case
    {
        Qt::Key key;
        int expected;
    };
    // The rows build on each other: each key starts from the entry the row before it left. A page
    // is five entries, so from 5 PageDown gives 10 and two PageUps give 5 and then 0. The repeated
    // keys at 0 and at 19 check that the wheel stops there and doesn't wrap round.
    const Case cases[] = {
        {Qt::Key_Down, 6},     {Qt::Key_Up, 5},    {Qt::Key_PageDown, 10}, {Qt::Key_PageUp, 5},
        {Qt::Key_PageUp, 0},   {Qt::Key_Up, 0},    {Qt::Key_End, 19},      {Qt::Key_Down, 19},
        {Qt::Key_PageDown, 19}, {Qt::Key_Home, 0},
    };
    // The expected number of signals is counted from the table instead of being written down. Of
    // the ten keys, Up at 0 and Down and PageDown at 19 leave the entry as it is, which leaves
    // seven changes.
    int changes = 0;
    int last = wheel.currentIndex();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(&wheel, c.key);
        EXPECT_EQ(wheel.currentIndex(), c.expected);
        if (c.expected != last)
            ++changes;
        last = c.expected;
    }
    EXPECT_EQ(moved.count(), changes) << "a key at an end reports nothing";
}

TEST_F(ShownWheel, ADragSettlesOnTheNearestEntryAndAClickChoosesANeighbour)
{
    QSignalSpy moved(&wheel, &ProfileWheel::currentIndexChanged);
    const QPoint centre = wheel.rect().center();
    QTest::mousePress(&wheel, Qt::LeftButton, {}, centre);
    // Dragging upwards brings later entries to the centre. The drag ends 2.4 rows up, at 5 + 2.4 =
    // 7.4, and the release settles on 7.
    QTest::mouseMove(&wheel, centre - QPoint(0, ProfileWheel::itemHeight));
    QTest::mouseMove(&wheel, centre - QPoint(0, int(ProfileWheel::itemHeight * 2.4)));
    EXPECT_EQ(moved.count(), 0) << "nothing is chosen while the finger is down";
    QTest::mouseRelease(&wheel, Qt::LeftButton, {},
                        centre - QPoint(0, int(ProfileWheel::itemHeight * 2.4)));
    EXPECT_EQ(wheel.currentIndex(), 7);
    // One signal for the whole drag, although it passed over entry 6 on the way.
    EXPECT_EQ(moved.count(), 1);

    // Far past the end stops at the last entry.
    QTest::mousePress(&wheel, Qt::LeftButton, {}, centre);
    // Forty rows up from 7 would be 47, so the result has to be clamped to the last index, 19.
    QTest::mouseMove(&wheel, centre - QPoint(0, ProfileWheel::itemHeight * 40));
    QTest::mouseRelease(&wheel, Qt::LeftButton, {}, centre - QPoint(0, ProfileWheel::itemHeight * 40));
    EXPECT_EQ(wheel.currentIndex(), 19);

    // The rectangle is read after the drag has settled, because the click must land where entry 18
    // is drawn now that 19 is chosen.
    const QRect above = wheel.itemRect(18);
    QTest::mouseClick(&wheel, Qt::LeftButton, {}, above.center());
    EXPECT_EQ(wheel.currentIndex(), 18);

    // The mouse wheel: a notch down is the next entry, half notches add up.
    const auto turn = [this](int delta) {
        // The event is built by hand to control its angle delta, which counts 120 for one ordinary
        // notch. The pixel delta stays empty, so the wheel has only the angle to go by.
        QWheelEvent event(QPointF(60, 100), wheel.mapToGlobal(QPointF(60, 100)), {},
                          QPoint(0, delta), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&wheel, &event);
    };
    // A positive delta turns towards earlier entries, from 18 to 17. The first -60 is half a notch
    // and moves nothing, but it has to be remembered: the second one completes -120 and brings 18
    // back.
    turn(120);
    EXPECT_EQ(wheel.currentIndex(), 17);
    turn(-60);
    EXPECT_EQ(wheel.currentIndex(), 17);
    turn(-60);
    EXPECT_EQ(wheel.currentIndex(), 18);
}

TEST_F(ShownWheel, AssistiveTechnologySeesAListWithItsChosenEntry)
{
    // This interface is kept for the whole test, so the later checks also show that it follows the
    // wheel's state instead of a copy taken here.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&wheel);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("年"));
    EXPECT_EQ(list->text(QAccessible::Value), QStringLiteral("5"));
    // All 20 entries are children, not just the rows that are drawn. An entry outside the visible
    // rows, such as 19 while 5 is chosen, is marked offscreen instead of being left out.
    ASSERT_EQ(list->childCount(), 20);
    QAccessibleInterface *chosen = list->child(5);
    EXPECT_EQ(chosen->role(), QAccessible::ListItem);
    EXPECT_EQ(chosen->text(QAccessible::Name), QStringLiteral("5"));
    EXPECT_TRUE(chosen->state().selected);
    EXPECT_FALSE(list->child(6)->state().selected);
    EXPECT_TRUE(list->child(19)->state().offscreen);
    // Child and index must agree in both directions, or a screen reader would announce a wrong
    // position in the list.
    EXPECT_EQ(list->indexOfChild(list->child(3)), 3);

    // Pressing an entry does what a click does.
    QSignalSpy moved(&wheel, &ProfileWheel::currentIndexChanged);
    // The press goes through the entry's own action interface and not through the list, and it
    // reports the change once like any choice of the user.
    QAccessibleActionInterface *action = list->child(3)->actionInterface();
    ASSERT_NE(action, nullptr);
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(wheel.currentIndex(), 3);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_TRUE(list->child(3)->state().selected);

    // New entries replace the children; the new list is not a change the user made.
    wheel.setItems({QStringLiteral("甲"), QStringLiteral("乙")}, 1);
    EXPECT_EQ(moved.count(), 1);
    // The list interface fetched before setItems still answers, now with two children in place of
    // twenty.
    ASSERT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("乙"));
    EXPECT_TRUE(list->child(1)->state().selected);
}

TEST(ProfileWheelSheets, TurningAColumnResetsTheColumnsAfterIt)
{
    // In the catalog this region lies at province 1, city 1 and district 2. None of the columns
    // starts at 0, so a column that falls back to 0 later can be told from one that never moved.
    const MineRegion current{QStringLiteral("440000"), QStringLiteral("广东省"),
                             QStringLiteral("440300"), QStringLiteral("深圳市"),
                             QStringLiteral("440305"), QStringLiteral("南山区")};
    RegionPickerSheet sheet(catalog(), current);
    const QList<ProfileWheel *> wheels = sheet.wheels();
    ASSERT_EQ(wheels.size(), 3);
    EXPECT_EQ(wheels[0]->accessibleName(), QStringLiteral("省"));
    EXPECT_EQ(wheels[2]->accessibleName(), QStringLiteral("区/县"));
    EXPECT_EQ(wheels[1]->currentText(), QStringLiteral("深圳市"));
    EXPECT_EQ(wheels[2]->currentText(), QStringLiteral("南山区"));

    // City 0 is 广州市. Its two districts replace the three of 深圳市, and the district column starts
    // again at 0 instead of keeping index 2, which the new list doesn't have.
    wheels[1]->setCurrentIndex(0);
    EXPECT_EQ(wheels[2]->items(),
              (QStringList{QStringLiteral("荔湾区"), QStringLiteral("越秀区")}));
    EXPECT_EQ(wheels[2]->currentIndex(), 0);

    // The district is moved off 0 first, since otherwise the reset caused by the province change
    // would not show.
    wheels[2]->setCurrentIndex(1);
    wheels[0]->setCurrentIndex(0);
    EXPECT_EQ(wheels[1]->currentIndex(), 0);
    EXPECT_EQ(wheels[2]->currentIndex(), 0);
    // Province and city are both called 北京市 here, and the display name gives that name once: "北京市
    // 东城区".
    EXPECT_EQ(sheet.selectedRegion().displayName(), QStringLiteral("北京市 东城区"));

    // 东莞市 has no districts. The third column is then empty and the region ends at the city, with
    // an empty district code instead of one left over from the previous city.
    wheels[0]->setCurrentIndex(1);
    wheels[1]->setCurrentIndex(2);
    EXPECT_TRUE(wheels[2]->items().isEmpty());
    EXPECT_EQ(sheet.selectedRegion().cityName, QStringLiteral("东莞市"));
    EXPECT_TRUE(sheet.selectedRegion().districtCode.isEmpty());
}

TEST(ProfileWheelSheets, TheBirthdayColumnsEndToday)
{
    const QDate today(2026, 12, 16);
    // The second argument is the last day that can be chosen. With 2026-05-10 the year 2026 offers
    // months up to 05, and May offers days up to 10.
    BirthdayPickerSheet sheet(QDate(2026, 2, 28), QDate(2026, 5, 10));
    const QList<ProfileWheel *> wheels = sheet.wheels();
    EXPECT_EQ(wheels[0]->currentText(), QStringLiteral("2026年"));
    EXPECT_EQ(wheels[1]->items().last(), QStringLiteral("05月"));
    // Going from February to May keeps day 28 only as far as May allows. The day column now ends
    // at 10, so the date becomes 2026-05-10.
    QTest::keyClick(wheels[1], Qt::Key_End);
    EXPECT_EQ(wheels[2]->items().last(), QStringLiteral("10日"));
    EXPECT_EQ(sheet.selectedDate(), QDate(2026, 5, 10)) << "28 pulled back to today";
    // In 2025 no limit applies and all twelve months are back. Month and day keep their values
    // here, unlike in the region sheet where later columns restart at 0. The day stays at 10, as
    // the earlier 28 is not remembered.
    QTest::keyClick(wheels[0], Qt::Key_Up);
    EXPECT_EQ(wheels[1]->items().size(), 12);
    EXPECT_EQ(sheet.selectedDate(), QDate(2025, 5, 10));

    // A date inside the range opens as it was given.
    BirthdayPickerSheet open(QDate(2006, 12, 16), today);
    EXPECT_EQ(open.selectedDate(), QDate(2006, 12, 16));
}

TEST(ProfileWheelSheets, TheChoiceSheetMarksOneChoiceUntilConfirmed)
{
    ProfileChoiceSheet sheet(QStringLiteral("选择性别"),
                             {{QStringLiteral("male"), QStringLiteral("男")},
                              {QStringLiteral("female"), QStringLiteral("女")},
                              {QStringLiteral("unknown"), QStringLiteral("保密")}},
                             QStringLiteral("female"));
    EXPECT_EQ(sheet.selectedCode(), QStringLiteral("female"));
    const QList<QAbstractButton *> rows = sheet.rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2]->accessibleName(), QStringLiteral("保密"));
    // The rows exclude each other: choosing the third unmarks the second. Clicking the marked row
    // again must not unmark it, or the sheet would be left without a choice.
    rows[2]->click();
    EXPECT_EQ(sheet.selectedCode(), QStringLiteral("unknown"));
    EXPECT_FALSE(rows[1]->isChecked());
    rows[2]->click();
    EXPECT_TRUE(rows[2]->isChecked()) << "a second click keeps the choice";

    // A starting code that matches none of the choices marks nothing, and the selected code is
    // empty instead of repeating "gone".
    ProfileChoiceSheet none(QStringLiteral("选择职业"), {{QStringLiteral("a"), QStringLiteral("甲")}},
                            QStringLiteral("gone"));
    EXPECT_TRUE(none.selectedCode().isEmpty());
}

TEST(ProfileWheelSheets, Snapshots)
{
    applyAppTheme();
    const MineRegion current{QStringLiteral("440000"), QStringLiteral("广东省"),
                             QStringLiteral("440300"), QStringLiteral("深圳市"),
                             QStringLiteral("440305"), QStringLiteral("南山区")};
    RegionPickerSheet region(catalog(), current);
    // Nothing lays the sheets out here, so the test gives them a fixed width and takes the height
    // from each sheet's own size hint.
    region.resize(390, region.sizeHint().height());
    saveSnapshots(region, QStringLiteral("profile_region_sheet"));
    BirthdayPickerSheet birthday(QDate(1995, 4, 3), QDate(2026, 12, 16));
    birthday.resize(390, birthday.sizeHint().height());
    saveSnapshots(birthday, QStringLiteral("profile_birthday_sheet"));
    ProfileChoiceSheet gender(QStringLiteral("选择性别"),
                              {{QStringLiteral("male"), QStringLiteral("男")},
                               {QStringLiteral("female"), QStringLiteral("女")},
                               {QStringLiteral("unknown"), QStringLiteral("保密")}},
                              QStringLiteral("female"));
    gender.resize(390, gender.sizeHint().height());
    saveSnapshots(gender, QStringLiteral("profile_gender_sheet"));
    // The body compares nothing itself; it draws the three sheets and saves the pictures.
    SUCCEED();
}

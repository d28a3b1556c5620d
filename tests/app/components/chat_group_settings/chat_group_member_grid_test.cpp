// The member preview's arithmetic (tile sizes and tiles per row), the
// shortened names with their tooltips and accessible names, and how many
// tiles a viewer who may or may not invite sees.

#include "app/components/chat_group_settings/chat_group_member_grid.h"
#include "app/constants/orvat_text_styles.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
namespace Grid = ChatGroupMemberGridLayout;

namespace {

ChatGroupMember memberNamed(qint64 id, const QString &name)
{
    ChatGroupMember m;
    m.userId = id;
    m.nickname = name;
    return m;
}

TEST(ChatGroupMemberGridTest, TheSmallestTileIsFiveTextSizesButAtLeast44)
{
    // Five times 8 is 40, which is raised to 44, while five times 11 is 55 and stands.
    EXPECT_EQ(Grid::minTileWidth(8), 44);
    EXPECT_EQ(Grid::minTileWidth(11), 55);
    EXPECT_EQ(Grid::minTileWidth(22), 110) << "text scaled twice";
    const qreal small = Grid::textSize(orvatFont(11));
    const qreal large = Grid::textSize(orvatFont(22));
    EXPECT_GT(small, 0);
    // Font metrics need not scale exactly, so doubling the font may give a ratio from 1.75 to
    // 2.25.
    EXPECT_NEAR(large / small, 2.0, 0.25) << "the size follows the font";
}

TEST(ChatGroupMemberGridTest, RowsHoldTwoToFiveTilesAndOneBelow92)
{
    struct Case
    {
        qreal available, minTile;
        int columns;
    };
    // The gap of 4 is added to both the width and the tile, because a row has one gap fewer than
    // tiles. The quotient is rounded down and kept between 2 and 5, so 1004 / 48 = 20.9 gives 5.
    // Below 92 there is one column: 91 gives it, though 92 with nearly the same quotient is held
    // at 2.
    const Case cases[] = {
        {328, 55, 5},                 // (328 + 4) / 59 = 5.6
        {300, 55, 5},                 // 5.15
        {290, 55, 4},                 // 4.98
        {1000, 44, 5}, {120, 110, 2}, // 1.09, held at 2
        {92, 55, 2},   {91, 55, 1},   {60, 44, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Grid::columns(c.available, c.minTile), c.columns)
            << c.available << " / " << c.minTile;
    }
    // Five tiles have four gaps of 4 between them, hence the 16. A single tile has no gap and
    // takes the full width.
    EXPECT_DOUBLE_EQ(Grid::tileWidth(328, 5), 62.4); // (328 - 16) / 5
    EXPECT_DOUBLE_EQ(Grid::tileWidth(91, 1), 91);
}

TEST(ChatGroupMemberGridTest, NamesLongerThanFiveCharactersKeepFiveAndAnEllipsis)
{
    // It takes four QChars, so with four more characters the name has eight QChars but must still
    // pass uncut.
    const QString thumbs = QStringLiteral("👍🏽"); // an emoji with a skin tone is one character
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("一二三四五"), QStringLiteral("一二三四五")},
        {QStringLiteral("一二三四五六"), QStringLiteral("一二三四五…")},
        {thumbs + QStringLiteral("二三四五"), thumbs + QStringLiteral("二三四五")},
        {thumbs + QStringLiteral("二三四五六"), thumbs + QStringLiteral("二三四五…")},
        {QStringLiteral("abcdefg"), QStringLiteral("abcde…")},
    };
    for (const auto &[name, shown] : cases) {
        EXPECT_EQ(Grid::shortName(name), shown) << name.toStdString();
    }

    ChatGroupMemberTile tile(memberNamed(3, QStringLiteral("一二三四五六")),
                             QStringLiteral("一二三四五六"));
    EXPECT_EQ(tile.shownName(), QStringLiteral("一二三四五…"));
    EXPECT_EQ(tile.toolTip(), QStringLiteral("一二三四五六"));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&tile);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->role(), QAccessible::Button);
    // The accessible name carries the full name, not the shortened one the tile shows.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("查看一二三四五六的个人主页"));
}

TEST(ChatGroupMemberGridTest, AViewerWhoMayInviteSeesSevenTilesAndTheInviteTileElseEight)
{
    applyAppTheme();
    QList<ChatGroupMember> members;
    QStringList names;
    for (int i = 1; i <= 10; ++i) {
        members.append(memberNamed(i, QStringLiteral("成员%1").arg(i)));
        names.append(QStringLiteral("成员%1").arg(i));
    }
    ChatGroupMemberGrid grid;
    // The width is fixed before any members are set, so the number of columns follows from 328.
    grid.resize(328, grid.heightForWidth(328));
    QSignalSpy members_(&grid, &ChatGroupMemberGrid::memberActivated);
    QSignalSpy invites(&grid, &ChatGroupMemberGrid::inviteActivated);

    // The same grid is filled again and again, so each call must replace the earlier tiles and add
    // or remove the invite tile. The invite tile takes one of eight places. With three members
    // nothing is padded.
    grid.setMembers(members, names, true);
    EXPECT_EQ(grid.tiles().size(), 7);
    ASSERT_TRUE(grid.inviteTile());
    grid.setMembers(members, names, false);
    EXPECT_EQ(grid.tiles().size(), 8);
    EXPECT_FALSE(grid.inviteTile());
    grid.setMembers(members.mid(0, 3), names.mid(0, 3), true);
    EXPECT_EQ(grid.tiles().size(), 3);

    // Brings the invite tile back for the click below. The tiles are looked up after this call, as
    // it is the last one to change them.
    grid.setMembers(members, names, true);
    grid.show();
    const int perRow = grid.columns();
    ASSERT_GE(perRow, 2);
    // Equal widths, gaps of 4, the next row under the first.
    const QRect first = grid.tiles()[0]->geometry();
    const QRect second = grid.tiles()[1]->geometry();
    // QRect::right() is left + width - 1, so one more is taken off to get the gap. The tolerance
    // of 1 covers widths rounded to whole pixels.
    EXPECT_NEAR(second.left() - first.right() - 1, 4, 1);
    EXPECT_NEAR(first.width(), second.width(), 1);
    // The tile at index perRow is the first of the second row. With at most five to a row, seven
    // tiles are enough to have one.
    EXPECT_GT(grid.tiles()[perRow]->geometry().top(), first.bottom());
    EXPECT_EQ(grid.heightForWidth(328) > 0, true);

    QTest::mouseClick(grid.tiles()[1], Qt::LeftButton);
    ASSERT_EQ(members_.size(), 1);
    // Ids start at 1, so the second tile belongs to member 2.
    EXPECT_EQ(members_[0][0].value<ChatGroupMember>().userId, 2);
    QTest::mouseClick(grid.inviteTile(), Qt::LeftButton);
    EXPECT_EQ(invites.size(), 1);
    saveSnapshots(grid, QStringLiteral("chat_group_member_grid"));
}

} // namespace

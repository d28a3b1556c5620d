/*
 * Builds the rows from an optional group code and an optional handle, then judges them only
 * through their child widgets. Accessible names give the rows' order and wording, divider and
 * label lookups show what the flag and the style add, and a simulated click is read back from the
 * clipboard. Each rows widget lives on the stack, so no state but the clipboard outlives a test.
 */
#include "app/components/chat_group/chat_group_number_rows.h"
#include "app/components/mine/mine_card_divider.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;

namespace {

// findChildren follows the order of the child list, so comparing this list checks the order of the
// rows as well as their wording.
QStringList accessibleNames(const ChatGroupNumberRows &rows)
{
    QStringList names;
    for (const QAbstractButton *row : rows.findChildren<QAbstractButton *>())
        names.append(row->accessibleName());
    return names;
}

TEST(ChatGroupNumberRows, ListsTheDedicatedNumberFirstAndSkipsBlankValues)
{
    struct Case
    {
        std::optional<QString> code;
        std::optional<QString> handle;
        QStringList names;
    };
    const QList<Case> cases = {
        {QStringLiteral(" group_a1b2c3d4 "),
         QStringLiteral("readers"),
         {QStringLiteral("复制群专属号 readers"), QStringLiteral("复制群号 group_a1b2c3d4")}},
        {QStringLiteral("group_a1b2c3d4"),
         QStringLiteral("   "),
         {QStringLiteral("复制群号 group_a1b2c3d4")}},
        {std::nullopt, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        for (const auto style :
             {ChatGroupNumberRows::Style::compact, ChatGroupNumberRows::Style::settingRow}) {
            ChatGroupNumberRows rows(c.code, c.handle, false, style);
            // In the first case " group_a1b2c3d4 " is announced without its padding and after the
            // handle. A handle of three spaces counts as absent, as nullopt does.
            EXPECT_EQ(accessibleNames(rows), c.names) << c.names.join('|').toStdString();
        }
    }
}

TEST(ChatGroupNumberRows, DividersFollowEachRowOnlyWhenAskedFor)
{
    ChatGroupNumberRows with(QStringLiteral("g"), QStringLiteral("h"), true,
                             ChatGroupNumberRows::Style::settingRow);
    // Two values give two dividers, so the last row is followed by one too.
    EXPECT_EQ(with.findChildren<MineCardDivider *>().size(), 2);
    ChatGroupNumberRows without(QStringLiteral("g"), QStringLiteral("h"), false,
                                ChatGroupNumberRows::Style::compact);
    EXPECT_TRUE(without.findChildren<MineCardDivider *>().isEmpty());
}

TEST(ChatGroupNumberRows, TheSettingRowStyleShowsTheValueBeforeTheCopyMark)
{
    ChatGroupNumberRows rows(QStringLiteral("group_a1b2c3d4"), QStringLiteral("readers"), false,
                             ChatGroupNumberRows::Style::settingRow);
    QStringList shown;
    for (QLabel *value : rows.findChildren<QLabel *>(QStringLiteral("chat_group_number_value"))) {
        shown.append(value->text());
        EXPECT_EQ(value->toolTip(), value->text());
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("readers"), QStringLiteral("group_a1b2c3d4")}));
}

TEST(ChatGroupNumberRows, ATapCopiesTheValue)
{
    ChatGroupNumberRows rows(QStringLiteral(" group_a1b2c3d4 "), std::nullopt, false,
                             ChatGroupNumberRows::Style::compact);
    // mouseClick aims at the button's centre, so the rows get a real size and are shown first.
    rows.resize(320, 40);
    rows.show();
    QAbstractButton *row = rows.findChild<QAbstractButton *>();
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("group_a1b2c3d4"));
}

} // namespace

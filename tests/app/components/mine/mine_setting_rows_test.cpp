// The settings rows: when a row can be tapped, what stands at its end, how a
// long value is cut, and the switch row as one toggle.

#include "app/components/mine/mine_inline_notice.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/mine/mine_setting_row.h"
#include "app/components/mine/mine_setting_switch_row.h"
#include "app/constants/orvat_colors.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

class MineKitRowsTest : public ::testing::Test
{
protected:
    void SetUp() override { test::applyAppTheme(); }

    // Shows `row` at `width` and returns it.
    template <typename Row> Row *shown(Row *row, int width = 360)
    {
        m_host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(m_host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
        // Keeps the row at its natural height at the top instead of stretching it over the 200
        // pixels of the host.
        layout->addStretch(1);
        m_host->resize(width, 200);
        m_host->show();
        QCoreApplication::processEvents();
        return row;
    }
    static void tap(QWidget *row)
    {
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }

    // Owns whatever was shown last and lives until the next call of shown() or the end of the
    // test.
    std::unique_ptr<QWidget> m_host;
};

TEST_F(MineKitRowsTest, ARowIsTappableOnlyWhenEveryGateIsOpenAndShowsItsChevronToMatch)
{
    struct Case
    {
        const char *what;
        bool enabled, tapEnabled, hasTap, loading, showChevron;
        bool tappable, chevron, progress;
        QColor title;
    };
    // A row is tappable if it is enabled, its tap gate is open, it has a callback and it is not
    // loading. The chevron ignores the tap gate: with that shut, the row keeps its chevron though
    // it cannot be tapped. Progress needs loading and an enabled row, so a disabled loading row
    // shows neither progress nor chevron. Only being disabled greys the title.
    const Case cases[] = {
        {"plain", true, true, true, false, true, true, true, false, OrvatColors::text},
        {"disabled", false, true, true, false, true, false, false, false,
         OrvatColors::secondaryText},
        {"tap gate shut", true, false, true, false, true, false, true, false, OrvatColors::text},
        {"no tap", true, true, false, false, true, false, false, false, OrvatColors::text},
        {"loading", true, true, true, true, true, false, false, true, OrvatColors::text},
        {"loading without tap", true, true, false, true, true, false, false, true,
         OrvatColors::text},
        {"chevron not asked", true, true, true, false, false, true, false, false,
         OrvatColors::text},
        {"loading disabled", false, true, true, true, true, false, false, false,
         OrvatColors::secondaryText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int taps = 0;
        MineSettingRowOptions options;
        options.enabled = c.enabled;
        options.tapEnabled = c.tapEnabled;
        options.loading = c.loading;
        options.showChevron = c.showChevron;
        // Left unset, the callback is empty, and that alone makes the row inert even with every
        // flag open.
        if (c.hasTap)
            options.onTap = [&taps] { ++taps; };
        auto *row = shown(new MineSettingRow(QStringLiteral("好友备注"), options));
        EXPECT_EQ(row->isTappable(), c.tappable);
        EXPECT_EQ(row->showsChevron(), c.chevron);
        EXPECT_EQ(row->showsProgress(), c.progress);
        EXPECT_EQ(row->titleColor(), c.title);
        tap(row);
        // Assistive technology presses without a hit test: the same gates hold.
        row->click();
        // Two attempts were made, one with the mouse and one through click(), so the count is 2 or
        // 0. A count of 1 would mean that the two paths obey different gates.
        EXPECT_EQ(taps, c.tappable ? 2 : 0);
        // A row that cannot be tapped must not be a stop for the Tab key either.
        EXPECT_EQ(row->focusPolicy(), c.tappable ? Qt::StrongFocus : Qt::NoFocus);
    }
}

TEST_F(MineKitRowsTest, ADestructiveTitleIsRedWhateverItsState)
{
    for (const bool enabled : {true, false}) {
        MineSettingRowOptions options;
        // The error colour takes precedence over the grey that a disabled row would otherwise get.
        options.destructive = true;
        options.enabled = enabled;
        auto *row = shown(new MineSettingRow(QStringLiteral("删除"), options));
        EXPECT_EQ(row->titleColor(), OrvatColors::error);
    }
}

TEST_F(MineKitRowsTest, ADenseValueTakesAtMostFortyPercentAndKeepsTheWholeTextInItsTooltip)
{
    // Sixty wide characters cannot fit in the share of a 400 pixel row that a dense value may
    // take, so the text has to be cut.
    const QString longValue = QString(60, QChar(u'长'));
    MineSettingRowOptions options;
    options.dense = true;
    options.value = longValue;
    options.onTap = [] {};
    auto *row = shown(new MineSettingRow(QStringLiteral("签名"), options), 400);

    const QString shownValue = row->shownValue();
    // U+2026 is the single ellipsis character, not three full stops.
    EXPECT_TRUE(shownValue.endsWith(QChar(0x2026)));
    EXPECT_LT(shownValue.size(), longValue.size());
    QWidget *value = nullptr;
    // The value's widget is found by its tooltip, which holds the uncut text. This checks the
    // tooltip at the same time: without it, no widget is found and the assertion below stops the
    // test.
    for (QWidget *child : row->findChildren<QWidget *>()) {
        if (child->toolTip() == longValue)
            value = child;
    }
    ASSERT_NE(value, nullptr);
    EXPECT_LE(value->width(), int(400 * MineSettingRow::denseTrailingShare));
    // The uncut text also has to reach assistive technology, which would otherwise read out the
    // shortened value.
    EXPECT_TRUE(row->accessibleDescription().contains(longValue));

    // A short value shows whole.
    row->setValue(QStringLiteral("未设置"));
    QCoreApplication::processEvents();
    EXPECT_EQ(row->shownValue(), QStringLiteral("未设置"));
}

TEST_F(MineKitRowsTest, ATrailingWidgetReplacesTheValueAndAnEmptyValueShowsNothing)
{
    MineSettingRowOptions options;
    // Set together with the trailing widget so that the two compete. The value has to lose, and
    // shownValue() reports it as empty.
    options.value = QStringLiteral("不应显示");
    options.trailing = new QLabel(QStringLiteral("自定义"));
    auto *row = shown(new MineSettingRow(QStringLiteral("标题"), options));
    EXPECT_TRUE(row->shownValue().isEmpty());
    EXPECT_TRUE(row->trailingWidget()->isVisible());

    // This call deletes the host of the first row, so `row` must not be touched from here on.
    auto *plain = shown(new MineSettingRow(QStringLiteral("标题")));
    EXPECT_TRUE(plain->shownValue().isEmpty());
    EXPECT_TRUE(plain->accessibleDescription().isEmpty());
}

TEST_F(MineKitRowsTest, TheSwitchRowIsOneToggleThatReportsTheNegatedValue)
{
    // The list holds each value the row asked for, so it shows both how often the callback ran and
    // with what.
    QList<bool> reported;
    auto *row = shown(new MineSettingSwitchRow(QStringLiteral("消息免打扰"), false,
                                               [&reported](bool next) { reported.append(next); }));
    tap(row);
    EXPECT_EQ(reported, QList<bool>{true});
    // The owner decides: nothing flips until it says so.
    EXPECT_FALSE(row->value());
    // The owner's answer changes the value without a report of its own: after the next tap the
    // list holds exactly two entries, true and then false.
    row->setValue(true);
    tap(row);
    EXPECT_EQ(reported, (QList<bool>{true, false}));

    // The row presents itself as one checkbox with its title as the name, so a screen reader meets
    // a single control and not a row with a separate switch in it.
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(row);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->role(), QAccessible::CheckBox);
    EXPECT_TRUE(toggle->state().checked);
    EXPECT_EQ(toggle->text(QAccessible::Name), QStringLiteral("消息免打扰"));
    EXPECT_FALSE(row->showsChevron());

    // Saving does not shut the row: this tap is still reported as the third, so an owner has to
    // expect another change while the first is being saved.
    row->setSaving(true);
    EXPECT_TRUE(row->saving());
    tap(row);
    EXPECT_EQ(reported.size(), 3);
}

TEST_F(MineKitRowsTest, ASwitchRowWithoutAnOwnerIsGreyedAndIgnoresTaps)
{
    // Without a callback nobody could carry out the change, so the row disables itself, keeps its
    // value of true and tells assistive technology that it is disabled.
    auto *row = shown(new MineSettingSwitchRow(QStringLiteral("置顶聊天"), true));
    EXPECT_FALSE(row->isEnabled());
    EXPECT_EQ(row->titleColor(), OrvatColors::secondaryText);
    tap(row);
    EXPECT_TRUE(row->value());
    QAccessibleInterface *toggle = QAccessible::queryAccessibleInterface(row);
    EXPECT_TRUE(toggle->state().disabled);

    int changes = 0;
    // Supplying a callback later wakes the row up again, with no separate call to enable it.
    row->setOnChanged([&changes](bool) { ++changes; });
    tap(row);
    EXPECT_EQ(changes, 1);
}

TEST_F(MineKitRowsTest, TheCompactSwitchAlsoLeavesItsValueToItsOwner)
{
    QList<bool> reported;
    // The first argument is the value and the second picks the size: true gives 40 by 28 here,
    // false gives 48 by 44 below. The size is already set at construction, before any layout or
    // show.
    MineCompactSwitch standalone(true, true, [&reported](bool next) { reported.append(next); });
    EXPECT_EQ(standalone.size(), QSize(40, 28));
    tap(&standalone);
    EXPECT_EQ(reported, QList<bool>{false});
    EXPECT_TRUE(standalone.value());

    // No callback is given, so this switch starts out disabled like the row without an owner.
    MineCompactSwitch inert(false, false);
    EXPECT_EQ(inert.size(), QSize(48, 44));
    EXPECT_FALSE(inert.isEnabled());
}

TEST_F(MineKitRowsTest, RowsInACardLookRightAtBothPixelRatios)
{
    // One of each kind of row goes into the card: a tappable one with a value, a switch that is
    // on, and a loading one with a subtitle but no callback. The picture therefore covers all
    // three endings.
    auto *card = new MineSectionCard;
    MineSettingRowOptions remark;
    remark.value = QStringLiteral("未设置");
    remark.onTap = [] {};
    card->addChild(new MineSettingRow(QStringLiteral("好友备注"), remark));
    card->addChild(new MineSettingSwitchRow(QStringLiteral("消息免打扰"), true, [](bool) {}));
    MineSettingRowOptions loading;
    loading.loading = true;
    loading.subtitle = QStringLiteral("正在同步");
    card->addChild(new MineSettingRow(QStringLiteral("加入黑名单"), loading));
    auto *notice =
        new MineInlineNotice(QStringLiteral("提醒设置待同步"), QIcon(), OrvatColors::error);
    EXPECT_EQ(notice->message(), QStringLiteral("提醒设置待同步"));
    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    column->addWidget(card);
    column->addWidget(notice);
    // The helper expects a single widget, so card and notice are first put into a column of their
    // own, which then belongs to m_host.
    shown(host, 360);
    // shown() gives its host a fixed starting height of 200, which need not suit this column. The
    // host takes the column's natural height before the snapshot, and the events run so that the
    // layout follows.
    m_host->resize(360, host->sizeHint().height());
    QCoreApplication::processEvents();
    test::saveSnapshots(*m_host, QStringLiteral("mine_setting_rows"));
    // The column must be higher than 3 × 44 = 132 pixels, which would fail if the rows had
    // collapsed.
    EXPECT_GT(host->height(), 44 * 3);
}

} // namespace
} // namespace orvat

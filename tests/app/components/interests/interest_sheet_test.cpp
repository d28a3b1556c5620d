/*
 * Opens the interest sheet in a real window with an overlay layer and works it by mouse, checking
 * the limit of three, the labels, the result and the column arithmetic. SheetWindow supplies the
 * window and a virtual clock; open() starts the sheet's coroutine and returns an Outcome that
 * record() fills when the sheet closes. Confirming yields the chosen ids, dismissing yields no
 * value. Each step that opens or closes the sheet needs settle(), since its transitions run on the
 * virtual clock.
 */
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/interests/interest_chip.h"
#include "app/components/interests/interest_multi_select_sheet.h"
#include "framework/async/virtual_clock.h"
#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace orvat {
namespace {

QList<InterestCategory> categories()
{
    return {
        {QStringLiteral("life"),
         QStringLiteral("生活"),
         {{QStringLiteral("1"), QStringLiteral("美食")},
          {QStringLiteral("2"), QStringLiteral("甜品")},
          {QStringLiteral("3"), QStringLiteral("旅行")}}},
        {QStringLiteral("sport"),
         QStringLiteral("运动"),
         {{QStringLiteral("4"), QStringLiteral("跑步")},
          {QStringLiteral("5"), QStringLiteral("骑行")}}},
    };
}

// done tells a sheet that is still open from one that was dismissed, because value is empty in
// both cases.
struct Outcome
{
    bool done = false;
    std::optional<QStringList> value;
};

// Holds its own share of the Outcome, so the result has somewhere to go even if the test has let
// go of it. done is set last, so whoever sees it true can read value.
QCoro::Task<> record(QCoro::Task<std::optional<QStringList>> task, std::shared_ptr<Outcome> out)
{
    out->value = co_await task;
    out->done = true;
}

// A window with an overlay layer, where sheets and toasts open.
class SheetWindow
{
public:
    SheetWindow()
    {
        test::applyAppTheme();
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        overlay = new OverlayLayer(root);
        // The layer gets a plain pointer, so the clock must live at least as long as the layer.
        setOverlayClock(overlay, &clock);
        window.resize(390, 760);
        window.show();
        test::drainEvents();
    }

    std::shared_ptr<Outcome> open(QStringList selected, InterestSheetLook look)
    {
        auto outcome = std::make_shared<Outcome>();
        // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
        // without its Task object.
        record(showInterestMultiSelectSheet(root, categories(), std::move(selected), look),
               outcome);
        settle();
        return outcome;
    }
    // Lets the sheet's transitions finish.
    void settle()
    {
        clock.advance(std::chrono::milliseconds(400));
        // Widgets released with deleteLater() are removed here explicitly, so that later lookups
        // by name do not find those of a closed sheet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        test::drainEvents();
    }
    InterestChip *chip(const char *id)
    {
        return window.findChild<InterestChip *>(QStringLiteral("interest-option-") +
                                                QLatin1String(id));
    }
    QPushButton *confirm()
    {
        return window.findChild<QPushButton *>(QStringLiteral("creator-settings-sheet-confirm"));
    }
    QString toast()
    {
        auto *presenter = OrvatToastPresenter::of(root);
        return presenter && presenter->currentToast() ? presenter->currentToast()->message()
                                                      : QString();
    }
    void tap(QWidget *w)
    {
        // The click goes to the window at the widget's centre, not to the widget itself, so Qt
        // picks the receiver and anything lying on top would take the tap. w must be a descendant
        // of window for mapTo to work.
        const QPoint at = w->mapTo(&window, w->rect().center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        test::drainEvents();
    }

    // Declared before window, so it is destroyed after the widgets that use it.
    VirtualClock clock;
    QWidget window;
    // Becomes a child of window when the constructor adds it to the layout, and is deleted along
    // with it.
    QWidget *root = new QWidget;
    OverlayLayer *overlay = nullptr;
};

TEST(InterestMultiSelectSheet, AFourthInterestIsRefusedUntilOneIsDropped)
{
    SheetWindow w;
    const QStringList given{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")};
    auto outcome = w.open(given, InterestSheetLook::Standard);
    auto *title = w.window.findChild<QLabel *>(QStringLiteral("interest-sheet-title"));
    ASSERT_TRUE(title && w.chip("5"));
    EXPECT_EQ(title->text(), QStringLiteral("主营行业标签（3/3）"));

    w.tap(w.chip("5"));
    EXPECT_EQ(w.toast(), QStringLiteral("最多选择 3 个标签"));
    EXPECT_FALSE(w.chip("5")->isSelected());
    EXPECT_EQ(title->text(), QStringLiteral("主营行业标签（3/3）"));

    // Dropping 2 leaves two ids, so 5 is accepted now and the title is back at 3/3. The result is
    // 1, 4, 5.
    w.tap(w.chip("2"));
    w.tap(w.chip("5"));
    EXPECT_EQ(title->text(), QStringLiteral("主营行业标签（3/3）"));
    w.tap(w.confirm());
    w.settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 5000));
    EXPECT_EQ(outcome->value,
              (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5")}));
    EXPECT_EQ(given.size(), 3) << "the caller's selection is not touched";
}

TEST(InterestMultiSelectSheet, FourGivenIdsShowFourOfThreeAndOnlyAllowDeselecting)
{
    SheetWindow w;
    auto outcome =
        w.open({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
               InterestSheetLook::CreatorSettings);
    auto *count = w.window.findChild<QLabel *>(QStringLiteral("interest-sheet-count"));
    auto *names = w.window.findChild<QLabel *>(QStringLiteral("interest-sheet-selected-names"));
    ASSERT_TRUE(count && names);
    // A selection that starts above the limit is shown as it is, not cut down to three.
    EXPECT_EQ(count->text(), QStringLiteral("已选 4/3"));
    w.tap(w.chip("5"));
    EXPECT_EQ(count->text(), QStringLiteral("已选 4/3"));
    // Names in catalogue order, not in the order chosen.
    w.tap(w.chip("1"));
    // From 1, 2, 3, 4 the taps drop 1, drop 3 and add 1 again, leaving 2, 4, 1 in the order
    // chosen. The label must read 1, 2, 4.
    w.tap(w.chip("3"));
    w.tap(w.chip("1"));
    EXPECT_EQ(names->text(), QStringLiteral("已选：美食、甜品、跑步"));
    // Takes off the three that remain; with nothing chosen the names disappear and confirming is
    // disabled.
    for (const char *id : {"1", "2", "4"})
        w.tap(w.chip(id));
    EXPECT_FALSE(names->isVisible());
    EXPECT_FALSE(w.confirm()->isEnabled());

    OverlayEntry *sheet = nullptr;
    // Finds the sheet by the object name of its content, as the layer may hold other entries as
    // well; entries without content are passed over.
    for (OverlayEntry *entry : w.overlay->entries())
        if (entry->content() &&
            entry->content()->objectName() == QStringLiteral("interest-multi-select"))
            sheet = entry;
    ASSERT_TRUE(sheet);
    sheet->dismiss();
    w.settle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->done; }, 5000));
    EXPECT_EQ(outcome->value, std::nullopt) << "dismissed: the caller keeps its selection";
}

TEST(InterestMultiSelectSheet, CreatorChipsShareTheWidthInTwoToSixColumns)
{
    struct Case
    {
        int available;
        qreal scale;
        int columns;
    };
    // Covers both ends of the range and the effect of the scale: 560 gives three columns at scale
    // 1 but two at scale 3.
    const Case cases[] = {{390, 1.0, 2}, {900, 1.0, 6}, {560, 1.0, 3}, {560, 3.0, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(InterestSheet::columnsFor(c.available, c.scale), c.columns);
    }
    // For two columns 32 and 8 come off the 390, leaving 350, or 175 for each chip.
    EXPECT_EQ(InterestSheet::chipWidthFor(390, 2), (390 - 32 - 8) / 2);
}

} // namespace
} // namespace orvat

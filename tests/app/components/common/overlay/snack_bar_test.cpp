/*
 * Checks a snack bar's lifetime, placement and accessibility on the virtual clock. Showing one
 * replaces the bar before it at once, and each bar is timed from its own start. The tests look at
 * both the current bar and the layer's entries, because a dismissed entry can stay listed until
 * its deferred deletion runs.
 */
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"
#include "overlay_test_window.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

class SnackBarTest : public test::OverlayTestWindow
{
protected:
    OrvatSnackBar *current() { return OrvatSnackBar::current(page); }
    // Counts the entries not yet dismissed, whatever they show; toasts on the same layer would
    // count too.
    int liveEntries()
    {
        int count = 0;
        for (OverlayEntry *entry : layer->entries())
            count += entry->isDismissed() ? 0 : 1;
        return count;
    }
};

TEST_F(SnackBarTest, StaysFourSecondsAndANewOneReplacesTheOldAtOnce)
{
    // A QPointer, since the bar may be deleted while the test still holds it.
    QPointer<OrvatSnackBar> first = OrvatSnackBar::show(page, QStringLiteral("付款结果确认中"));
    ASSERT_EQ(current(), first.data());
    EXPECT_EQ(first->message(), QStringLiteral("付款结果确认中"));
    advance(3000ms);

    QPointer<OrvatSnackBar> second =
        OrvatSnackBar::show(page, QStringLiteral("请在手机应用中使用微信或支付宝付款"));
    ASSERT_NE(second, first);
    EXPECT_EQ(liveEntries(), 1) << "one at a time, no queue";
    EXPECT_EQ(current(), second.data());

    // The replaced bar's timer falls due before its deferred deletion runs.
    clock.advance(1000ms);
    EXPECT_EQ(current(), second.data()) << "an old timer never takes down its successor";
    // The second bar is now 1000 + 2999 = 3999 ms old, one short of its end.
    advance(2999ms);
    EXPECT_EQ(current(), second.data()) << "the new bar keeps its full four seconds";
    advance(1ms);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(liveEntries(), 0);
}

TEST_F(SnackBarTest, SitsAtTheWindowBottomAndLetsClicksThrough)
{
    QSignalSpy pageClicks(page, &QPushButton::clicked);
    page->setFocus();
    OrvatSnackBar *bar = OrvatSnackBar::show(page, QStringLiteral("已复制"));
    ASSERT_NE(bar, nullptr);
    finishTransitions();
    const QRect box = rectOf(bar);
    // bottom() is the last pixel inside the bar, so adding one gives its outer edge.
    EXPECT_EQ(box.bottom() + 1, window.height() - OrvatSnackBar::margin);
    EXPECT_NEAR(box.center().x(), window.width() / 2.0, 1.0);
    EXPECT_LE(box.width(), window.width() - 2 * OrvatSnackBar::margin);

    // The click lands on the bar's centre, yet the page button beneath it counts it and keeps the
    // focus.
    clickAt(box.center());
    EXPECT_EQ(pageClicks.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), page);
    EXPECT_EQ(current(), bar) << "a click does not dismiss it";
}

TEST_F(SnackBarTest, IsAnnouncedAsAnAlertNamedByItsMessageAndLivesBesideToasts)
{
    OrvatToast::show(page, QStringLiteral("已保存"));
    OrvatSnackBar *bar = OrvatSnackBar::show(page, QStringLiteral("支付已确认"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::AlertMessage);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("支付已确认"));
    EXPECT_EQ(bar->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(OrvatToastPresenter::of(page)->currentToast(), nullptr)
        << "a snack bar does not replace a toast";

    // A widget with no overlay layer around it has nowhere to show a bar, so both calls give null.
    QWidget loose;
    EXPECT_EQ(OrvatSnackBar::show(&loose, QStringLiteral("x")), nullptr);
    EXPECT_EQ(OrvatSnackBar::current(&loose), nullptr);
    snapshot(QStringLiteral("snack_bar"));
}

} // namespace
} // namespace orvat

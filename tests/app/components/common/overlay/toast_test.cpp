/*
 * Checks toasts from the type guessed out of the message to the pixels on screen. Showing a toast
 * goes through the presenter of the window's outermost overlay layer, which keeps one toast at a
 * time and replaces it without a queue. A system notice, held in the provider scope above the
 * layer, silences toasts until it is cleared. Tests that build their own layer hand it the
 * fixture's clock, so that durations run in virtual time. Other tests cover placement around
 * buttons, click-through, focus and accessibility.
 */
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/overlay/orvat_toast_host.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "framework/routing/overlay_entry.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

TEST(OrvatToastType, IsReadFromTheMessageWithErrorWordsFirst)
{
    struct Case
    {
        const char *message;
        OrvatToastType expected;
    };
    // A message with both kinds of word, such as the third one, is an error. A message with
    // neither falls back to Warning, the empty one included. The last row shows that 已 alone does
    // not make a success: 已读 is a warning, while 已标记为已读 above is a success.
    const Case cases[] = {
        {"保存失败", OrvatToastType::Error},
        {"未成功", OrvatToastType::Error}, // contains 成功, but the error word wins
        {"发送成功，但部分图片上传失败", OrvatToastType::Error},
        {"网络错误", OrvatToastType::Error},
        {"服务异常，请稍后重试", OrvatToastType::Error},
        {"无法连接服务器", OrvatToastType::Error},
        {"该功能暂不可用", OrvatToastType::Error},
        {"链接已失效", OrvatToastType::Error},
        {"账号已注销", OrvatToastType::Error},
        {"已复制", OrvatToastType::Success},
        {"登录成功", OrvatToastType::Success},
        {"评论已发送", OrvatToastType::Success},
        {"已提交审核", OrvatToastType::Success},
        {"资料已更新", OrvatToastType::Success},
        {"草稿已保存", OrvatToastType::Success},
        {"已添加到收藏", OrvatToastType::Success},
        {"已加入群聊", OrvatToastType::Success},
        {"已同意好友申请", OrvatToastType::Success},
        {"已拒绝", OrvatToastType::Success},
        {"消息已撤回", OrvatToastType::Success},
        {"已取消关注", OrvatToastType::Success},
        {"已标记为已读", OrvatToastType::Success},
        {"已移除成员", OrvatToastType::Success},
        {"已删除", OrvatToastType::Success},
        {"聊天记录已清空", OrvatToastType::Success},
        {"群聊已创建", OrvatToastType::Success},
        {"审核通过，可以进入", OrvatToastType::Success},
        {"请先登录", OrvatToastType::Warning},
        {"", OrvatToastType::Warning},
        {"已读", OrvatToastType::Warning},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(inferOrvatToastType(QString::fromUtf8(c.message)), c.expected) << c.message;
    }
}

class ToastTest : public test::OverlayTestWindow
{
protected:
    // Asks the presenter afresh on each call, as the toast changes with every show. The result is
    // null once the toast has ended or been dismissed, even if its widget still waits for
    // deletion.
    OrvatToastMessage *current() { return OrvatToastPresenter::of(page)->currentToast(); }
    // Toasts on the layer, gone ones included until their deletion runs.
    int liveToasts()
    {
        int count = 0;
        for (OverlayEntry *entry : layer->entries()) {
            if (!entry->isDismissed())
                ++count;
        }
        return count;
    }
};

TEST_F(ToastTest, ShowsTheInferredTypeOrTheGivenOneForThreeSeconds)
{
    OrvatToast::show(page, QStringLiteral("保存失败"));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->type(), OrvatToastType::Error);
    EXPECT_EQ(current()->message(), QStringLiteral("保存失败"));
    EXPECT_EQ(current()->objectName(), QStringLiteral("orvat-toast"));
    EXPECT_NE(current()->findChild<QWidget *>(QStringLiteral("orvat-toast-icon-background")),
              nullptr);

    // Replaces the error toast while that is still up. The type and duration given here take the
    // place of the inferred type and the three seconds.
    OrvatToast::show(page, QStringLiteral("上传中"), OrvatToastType::Loading, 1500ms);
    EXPECT_EQ(current()->type(), OrvatToastType::Loading);
    advance(1499ms);
    EXPECT_NE(current(), nullptr);
    // 1499 + 1 = 1500 ms, the exact end of the given duration.
    advance(1ms);
    EXPECT_EQ(current(), nullptr) << "a loading toast ends after its duration too";

    OrvatToast::show(page, QStringLiteral("已复制"));
    advance(2999ms);
    EXPECT_NE(current(), nullptr);
    advance(1ms);
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(liveToasts(), 0);
}

TEST_F(ToastTest, AReplacedToastsTimerNeverRemovesItsSuccessor)
{
    OrvatToast::show(page, QStringLiteral("第一条"));
    // A QPointer, as the replaced widget is deleted at some later point in this test.
    QPointer<OrvatToastMessage> first = current();
    // Leaves the first toast 1000 ms of its three seconds, which the clock step below uses up
    // exactly.
    advance(2000ms);

    OrvatToast::show(page, QStringLiteral("第二条"));
    QPointer<OrvatToastMessage> second = current();
    ASSERT_NE(second, first);
    EXPECT_EQ(liveToasts(), 1) << "no queue: the first one goes at once";

    // The first toast's widget is deleted only by a later turn of the event
    // loop; let its timer fall due before that happens.
    clock.advance(1000ms);
    EXPECT_EQ(current(), second.data());
    // The second toast is now 1000 + 1999 = 2999 ms old.
    advance(1999ms);
    EXPECT_EQ(current(), second.data()) << "the second toast stays its full three seconds";
    advance(1ms);
    EXPECT_EQ(current(), nullptr);
}

TEST_F(ToastTest, ATakenDownToastGoesOnlyWhileItIsStillTheOneOnScreen)
{
    OrvatToastPresenter *presenter = OrvatToastPresenter::of(page);
    // Two minutes on a clock that the test does not advance here, so the toast can go only through
    // dismiss.
    QPointer<OrvatToastMessage> waiting =
        presenter->show(QStringLiteral("正在授权…"), OrvatToastType::Loading, 120s);
    ASSERT_EQ(current(), waiting.data());
    presenter->dismiss(waiting);
    EXPECT_EQ(current(), nullptr);

    QPointer<OrvatToastMessage> old = presenter->show(QStringLiteral("第一条"));
    OrvatToastMessage *newer = presenter->show(QStringLiteral("第二条"));
    // The first message was replaced by the show just above. Dismissing it now must leave the
    // toast on screen alone.
    presenter->dismiss(old);
    EXPECT_EQ(current(), newer) << "an old toast's owner cannot take down its successor";
}

TEST_F(ToastTest, TheSystemNoticeDropsToastsUntilItIsCleared)
{
    // The flag lives in the window's provider scope.
    ProviderScope root;
    root.resize(390, 640);
    auto *host = new QWidget;
    auto *scoped = new QLabel(host);
    auto *scopedLayer = new OverlayLayer(host);
    // This layer is not the fixture's own, so it has to be given the virtual clock as well.
    setOverlayClock(scopedLayer, &clock);
    root.setChild(host);
    root.show();
    // Looks the toast up at each call; a stored pointer would go stale after the next show.
    const auto shown = [&] { return OrvatToastPresenter::of(scoped)->currentToast(); };
    const auto live = [&] {
        int count = 0;
        for (OverlayEntry *entry : scopedLayer->entries())
            count += entry->isDismissed() ? 0 : 1;
        return count;
    };

    OrvatToast::show(scoped, QStringLiteral("已保存"));
    ASSERT_NE(shown(), nullptr);

    OrvatToast::activateSystemNotice(scoped);
    EXPECT_EQ(shown(), nullptr) << "the toast on screen goes";
    OrvatToast::show(scoped, QStringLiteral("已发送"));
    // A second activation while the first still holds. The single clear further down undoes both,
    // so activations are not counted.
    OrvatToast::activateSystemNotice(scoped); // every rebuild that shows the notice
    OrvatToast::show(scoped, QStringLiteral("发送失败"));
    EXPECT_EQ(shown(), nullptr);
    // The silenced toasts were dropped, not put on the layer to wait.
    EXPECT_EQ(live(), 0);

    OrvatToast::clearSystemNotice(scoped);
    EXPECT_EQ(shown(), nullptr) << "clearing shows nothing by itself";
    OrvatToast::show(scoped, QStringLiteral("已发送"));
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->message(), QStringLiteral("已发送"));
    // Runs pending transitions and deletions while the local root, which holds these widgets,
    // still exists.
    finishTransitions();
}

TEST_F(ToastTest, TheSystemNoticeOutlivesTheOverlayThatWasUpWhenItCame)
{
    // The app root: one provider scope; the router inside it, with its
    // overlay layer, is rebuilt on every session change.
    ProviderScope root;
    root.resize(390, 640);
    // Builds a router with its own layer and puts it in the scope in place of the one before. It
    // returns a label inside, which serves as the context for the toast calls.
    const auto buildRouter = [&] {
        auto *router = new QWidget;
        auto *routerPage = new QLabel(router);
        auto *routerLayer = new OverlayLayer(router);
        setOverlayClock(routerLayer, &clock);
        root.setChild(router);
        return routerPage;
    };
    // Guarded, because the second build deletes the router this label belongs to.
    QPointer<QLabel> first = buildRouter();
    root.show();

    OrvatToast::show(first, QStringLiteral("已保存"));
    ASSERT_NE(OrvatToastPresenter::of(first)->currentToast(), nullptr);
    OrvatToast::activateSystemNotice(first); // the kicked-out notice shows
    EXPECT_EQ(OrvatToastPresenter::of(first)->currentToast(), nullptr);
    // Reads the flag straight from the scope's container, which shows that it is kept outside the
    // router's layer.
    EXPECT_TRUE(root.container().read(toastSystemNoticeProvider));

    QLabel *second = buildRouter(); // signed out: a new router
    // The old router goes by deferred deletion, so events must run before the label can be seen to
    // be gone.
    test::drainEvents();
    EXPECT_TRUE(first.isNull());
    OrvatToast::show(second, QStringLiteral("登录失败"));
    EXPECT_EQ(OrvatToastPresenter::of(second)->currentToast(), nullptr)
        << "still silenced after the rebuild";
    EXPECT_TRUE(OrvatToastPresenter::of(second)->isSystemNoticeActive());

    // Clearing from the new router lifts a notice that was activated from the old one, since both
    // reach the same scope.
    OrvatToast::clearSystemNotice(second);
    OrvatToast::show(second, QStringLiteral("登录失败"));
    EXPECT_NE(OrvatToastPresenter::of(second)->currentToast(), nullptr);
    finishTransitions();
}

TEST_F(ToastTest, StateBelongsToTheWindowAndWidgetsOutsideOneAreIgnored)
{
    // A bare widget without an overlay layer: it has no presenter, and both calls must return
    // quietly without one.
    QWidget loose;
    OrvatToast::show(&loose, QStringLiteral("已保存"));
    OrvatToast::activateSystemNotice(&loose);
    EXPECT_EQ(OrvatToastPresenter::of(&loose), nullptr);

    // A nested layer (a page's own) still sends toasts to the window's root layer.
    auto *inner = new QWidget(page);
    new OverlayLayer(inner);
    auto *deep = new QLabel(inner);
    // The same presenter object, so the two pages share one current toast and one replacement
    // rule.
    EXPECT_EQ(OrvatToastPresenter::of(deep), OrvatToastPresenter::of(page));
    OrvatToast::show(deep, QStringLiteral("已保存"));
    EXPECT_NE(current(), nullptr);

    // Outside any provider scope there is no system notice.
    OrvatToast::activateSystemNotice(page);
    EXPECT_FALSE(OrvatToastPresenter::of(page)->isSystemNoticeActive());
    OrvatToast::show(page, QStringLiteral("已发送"));
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->message(), QStringLiteral("已发送"));
}

TEST_F(ToastTest, ClicksPassThroughAndTheFocusStaysWhereItWas)
{
    QSignalSpy pageClicks(page, &QPushButton::clicked);
    page->setFocus();
    OrvatToast::show(page, QStringLiteral("请先登录"));
    OrvatToastMessage *toast = current();
    ASSERT_NE(toast, nullptr);
    const QPoint onToast = centreOf(toast);
    // Guards the click below: if the page did not lie under the toast, a count of one would say
    // nothing about clicks passing through.
    ASSERT_TRUE(rectOf(page).contains(onToast));

    clickAt(onToast);
    EXPECT_EQ(pageClicks.count(), 1);
    EXPECT_EQ(QApplication::focusWidget(), page);
    EXPECT_EQ(current(), toast) << "a click does not dismiss the toast";
}

TEST_F(ToastTest, IsCentredAndAtMostTheWindowWidthLessFortyEight)
{
    OrvatToast::show(page, QStringLiteral("短"));
    // boxRect() is in the toast's own coordinates; moving it by the toast's corner gives window
    // coordinates.
    const QRect smallBox = current()->boxRect().translated(rectOf(current()).topLeft());
    EXPECT_NEAR(smallBox.center().x(), window.width() / 2.0, 1.0);
    EXPECT_NEAR(smallBox.center().y(), window.height() / 2.0, 1.0);
    // A short message gets a narrow box, not the full width that is allowed.
    EXPECT_LT(smallBox.width(), 200);

    const QString longText = QStringLiteral("这是一条很长的提示信息，用来检查提示框在窗口宽度不够时"
                                            "会自动换行，而不会超出窗口两侧各二十四像素的边距");
    OrvatToast::show(page, longText);
    OrvatToastMessage *toast = current();
    const QRect box = toast->boxRect().translated(rectOf(toast).topLeft());
    // The long message hits the limit: 24 free on the left, as checked next, and so 24 on the
    // right.
    EXPECT_EQ(box.width(), window.width() - 48);
    EXPECT_EQ(box.left(), 24);
    auto *text = toast->findChild<QLabel *>(QStringLiteral("orvat-toast-text"));
    ASSERT_NE(text, nullptr);
    // The label has to be at least two lines high; a single line would come out at about half of
    // that.
    EXPECT_GT(text->height(), 2 * text->fontMetrics().height() - 1) << "the message wraps";
    EXPECT_TRUE(box.contains(text->geometry().translated(rectOf(toast).topLeft())));
}

TEST_F(ToastTest, MovesOffAButtonInTheMiddleToTheNearestClearHeight)
{
    // The sign-in page's button where the toast would go; a card-sized tap
    // target (the page itself) it may lie over.
    auto *login = new QPushButton(QStringLiteral("登录"), page);
    // Centred by half its size each way, 120 and 26, so a toast at its usual place would cover it.
    login->setGeometry(window.width() / 2 - 120, window.height() / 2 - 26, 240, 52);
    login->show();
    OrvatToast::show(page, QStringLiteral("请输入正确的手机号"));
    const QRect box = rectOf(current());
    EXPECT_FALSE(box.intersects(rectOf(login)));
    // The farthest allowed distance between the centres: half the button, half the box and a gap
    // of 8. A box 44 high may sit up to 26 + 22 + 8 = 56 from the middle.
    EXPECT_LE(std::abs(box.center().y() - window.height() / 2), 26 + box.height() / 2 + 8)
        << "right beside the button, not far off";
    EXPECT_NEAR(box.center().x(), window.width() / 2.0, 1.0);

    // A hidden button no longer counts as an obstacle, so the next toast returns to the middle.
    login->hide();
    OrvatToast::show(page, QStringLiteral("请输入正确的手机号"));
    EXPECT_NEAR(rectOf(current()).center().y(), window.height() / 2.0, 1.0);
}

TEST_F(ToastTest, StaysOffAButtonOutsideTheWidgetItsHostCovers)
{
    // Toasts over an area that does not hold every button of the window, as
    // while a signed-out page still shows beside the app that replaced it.
    auto *area = new QWidget(&window);
    area->setGeometry(window.rect());
    // This host brings a layer of its own, apart from the fixture's. Its toasts therefore go
    // through the presenter found from area, not the one found from page.
    auto *host = new OrvatToastHost(area);
    setOverlayClock(host->layer(), &clock);
    area->show();
    // A child of page, which is not inside area. Searching the host's own widgets for buttons
    // would miss it, so the toast has to look at the window's.
    auto *login = new QPushButton(QStringLiteral("登录"), page);
    login->setGeometry(window.width() / 2 - 120, window.height() / 2 - 26, 240, 52);
    login->show();

    // nullopt leaves the type to be inferred from the message; it is spelled out because the
    // duration comes after it.
    OrvatToastMessage *toast =
        OrvatToastPresenter::of(area)->show(QStringLiteral("密码已修改，请重新登录"), std::nullopt,
                                            3s);
    ASSERT_NE(toast, nullptr);
    EXPECT_FALSE(rectOf(toast).intersects(rectOf(login)));
    EXPECT_NEAR(rectOf(toast).center().x(), window.width() / 2.0, 1.0);
    OrvatToastPresenter::of(area)->dismiss(toast);
}

TEST_F(ToastTest, ReachesAssistiveTechnologyAsAnAlertNamedByItsMessage)
{
    OrvatToast::show(page, QStringLiteral("已保存"));
    // Asks Qt for the interface that screen readers use, so role and name are checked as they
    // would be read out.
    QAccessibleInterface *toast = QAccessible::queryAccessibleInterface(current());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->role(), QAccessible::AlertMessage);
    EXPECT_EQ(toast->text(QAccessible::Name), QStringLiteral("已保存"));
    // An alert is read out without taking the keyboard focus, so the toast must refuse it.
    EXPECT_EQ(current()->focusPolicy(), Qt::NoFocus);
}

TEST_F(ToastTest, RendersEachType)
{
    const struct
    {
        const char *name;
        const char *message;
        OrvatToastType type;
    } looks[] = {
        {"toast_success", "已保存", OrvatToastType::Success},
        {"toast_error", "网络异常，请检查网络连接后重试，或者稍后再来看看", OrvatToastType::Error},
        {"toast_warning", "请先登录", OrvatToastType::Warning},
        {"toast_loading", "正在上传", OrvatToastType::Loading},
    };
    for (const auto &look : looks) {
        // Each show replaces the toast of the round before, so nothing has to be dismissed between
        // looks.
        OrvatToast::show(page, QString::fromUtf8(look.message), look.type);
        // Gives the toast time to appear before it is rendered; a half-faded box would be too
        // light for the check below.
        advance(300ms);
        const QImage image = test::renderWidget(window, 2);
        const QRect box = current()->boxRect().translated(rectOf(current()).topLeft());
        // The box is black at 85 % over the page.
        const QColor inside = image.pixelColor((box.left() + 8) * 2, box.center().y() * 2);
        EXPECT_LT(inside.lightness(), 60) << look.name;
        if (look.type != OrvatToastType::Loading) {
            auto *mark =
                current()->findChild<QWidget *>(QStringLiteral("orvat-toast-icon-background"));
            // A point near the mark's upper left, where its plain background colour is expected
            // and not the symbol drawn on it.
            const QPoint markCorner = rectOf(mark).topLeft() + QPoint(6, 2);
            EXPECT_EQ(image.pixelColor(markCorner * 2), orvatToastColor(look.type)) << look.name;
        }
        snapshot(QString::fromUtf8(look.name));
    }
}

} // namespace
} // namespace orvat

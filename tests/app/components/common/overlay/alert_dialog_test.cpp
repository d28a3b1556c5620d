/*
 * Opens alert dialogs on the fixture's overlay layer and checks their layout, colours, keyboard
 * handling, dismissal and the value they answer with. A test builds a dialog, adds actions with
 * values and shows it; showOrvatDialog() gives a task, and a TaskProbe tells whether it is done
 * and with what. An empty std::any stands for no answer. Most tests go through open(), which also
 * runs the opening transition; those about the transition itself show the dialog directly. Before
 * another dialog is opened, finishTransitions() has to clear the last one away.
 */
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/constants/orvat_colors.h"
#include "framework/routing/overlay_layer.h"
#include "overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/run_task.h"
#include "tests/support/task_probe.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

class AlertDialogTest : public test::OverlayTestWindow
{
protected:
    // Opens `dialog` and lets its opening transition finish.
    std::unique_ptr<test::TaskProbe<std::any>>
    open(OrvatDialog *dialog, OrvatDialogDismissal dismissal = OrvatDialogDismissal::Dismissible)
    {
        auto probe =
            std::make_unique<test::TaskProbe<std::any>>(showOrvatDialog(page, dialog, dismissal));
        // Longer than the 100 ms fade, so the dialog is fully opaque when its colours are read.
        advance(200ms);
        return probe;
    }

    // Keeps the order of actions(), so an index here is the action's place in the row, and leaves
    // out action widgets that are not push buttons.
    static QList<QPushButton *> buttons(OrvatAlertDialog *dialog)
    {
        QList<QPushButton *> result;
        for (QWidget *action : dialog->actions())
            if (auto *button = qobject_cast<QPushButton *>(action))
                result << button;
        return result;
    }

    // The colour of the button's face just inside its left edge.
    QColor faceOf(QWidget *button)
    {
        // The whole window is rendered so that the overlay is in the picture. At a ratio of 1 the
        // button's window coordinates are the image's pixel coordinates and need no scaling.
        const QImage image = test::renderWidget(window, 1);
        const QRect r = rectOf(button);
        return image.pixelColor(r.left() + 3, r.top() + 6);
    }
};

TEST_F(AlertDialogTest, OneActionFillsTheRowAndClosesWithItsValue)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("操作已完成"));
    QPushButton *ok = dialog->addAction(QStringLiteral("知道了"), QStringLiteral("ok"));
    auto result = open(dialog);
    // Turns null when the dialog is destroyed, which shows below that closing also deletes it. The
    // test must not delete the dialog itself.
    QPointer<OrvatAlertDialog> alive(dialog);

    const QRect row = rectOf(dialog->findChild<QWidget *>(QStringLiteral("orvat-dialog-actions")));
    EXPECT_EQ(rectOf(ok).width(), row.width());
    EXPECT_GE(ok->height(), 40);
    EXPECT_EQ(faceOf(ok), OrvatColors::brand) << "the only action is the filled one";

    clickAt(centreOf(ok));
    // The answer has to be there before the closing transition is run to its end; the dialog and
    // its layer entry are checked afterwards.
    ASSERT_TRUE(result->done());
    EXPECT_EQ(resultAs<QString>(result->value()), QStringLiteral("ok"));
    finishTransitions();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(layer->entries().isEmpty());
}

TEST_F(AlertDialogTest, AnActionClickedBeforeTheOpeningMovesStillAnswers)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("退出当前账号？"), QStringLiteral("确认"));
    dialog->addAction(QStringLiteral("继续填写"), false);
    QPushButton *confirm = dialog->addAction(QStringLiteral("确认退出"), true);
    // Shown without open(), because that would advance the clock and the dialog would no longer be
    // at the start of its transition.
    test::TaskProbe<std::any> result(showOrvatDialog(page, dialog));

    // No time has passed: the closing transition has nothing to run.
    QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    ASSERT_TRUE(result.done());
    EXPECT_EQ(resultAs<bool>(result.value()), true);
    finishTransitions();
    EXPECT_TRUE(layer->entries().isEmpty());
}

TEST_F(AlertDialogTest, ActionsShareTheRowAndOnlyTheLastIsFilled)
{
    for (const int count : {2, 3}) {
        auto *dialog = new OrvatAlertDialog(QStringLiteral("选择"), QStringLiteral("请选择操作"));
        // The value is the action's index, so the click on the first action further down must
        // answer 0, a real value and not the same as no answer.
        for (int i = 0; i < count; ++i)
            dialog->addAction(QStringLiteral("操作%1").arg(i + 1), i);
        auto result = open(dialog);

        const QList<QPushButton *> actions = buttons(dialog);
        ASSERT_EQ(actions.size(), count);
        for (int i = 0; i < count; ++i) {
            // One pixel of difference is allowed, because the width left for the buttons need not
            // divide evenly by 2 or 3.
            EXPECT_NEAR(actions[i]->width(), actions[0]->width(), 1) << count << " actions";
            if (i > 0) {
                EXPECT_GT(rectOf(actions[i]).left(), rectOf(actions[i - 1]).right());
            }
            const QColor expected = i == count - 1 ? OrvatColors::brand : OrvatColors::surface;
            EXPECT_EQ(faceOf(actions[i]), expected) << "action " << i << " of " << count;
        }
        EXPECT_EQ(dialog->defaultAction(), actions.back());

        clickAt(centreOf(actions[0]));
        ASSERT_TRUE(result->done());
        EXPECT_EQ(resultAs<int>(result->value()), 0);
        // Removes this dialog completely, so that the round with three actions starts with an
        // empty layer.
        finishTransitions();
    }
}

TEST_F(AlertDialogTest, DestructiveDialogsUseRedForTheFilledActionAndTheIcon)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("删除动态"),
                                        QStringLiteral("删除后将无法恢复，确定要删除吗？"));
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->setShowIcon(true);
    dialog->addAction(QStringLiteral("取消"), false);
    QPushButton *remove = dialog->addAction(QStringLiteral("删除"), true);
    auto result = open(dialog);

    EXPECT_EQ(dialog->accentColor(), OrvatColors::destructive);
    EXPECT_EQ(faceOf(remove), OrvatColors::destructive);
    auto *icon = dialog->findChild<QWidget *>(QStringLiteral("orvat-dialog-icon"));
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->isVisible());
    const QImage image = test::renderWidget(window, 1);
    // A fixed point near the top of the badge is read. Grey has equal red and green, so the margin
    // of 20 rules out a neutral tint as well as a green one.
    const QColor tint = image.pixelColor(rectOf(icon).topLeft() + QPoint(28, 4));
    EXPECT_GT(tint.red(), tint.green() + 20) << "a red tint, not the brand green";
    // The icon must be centred over the title, give or take a pixel of rounding.
    EXPECT_NEAR(centreOf(icon).x(),
                centreOf(dialog->findChild<QWidget *>(QStringLiteral("orvat-dialog-title"))).x(),
                1);

    clickAt(centreOf(remove));
    EXPECT_EQ(resultAs<bool>(result->value()), true);
}

TEST_F(AlertDialogTest, ALabelTooLongForItsShareStacksTheActionsInsteadOfShrinkingIt)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("处理该用户"),
                                        QStringLiteral("删除后对方将无法再给你发消息。"));
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(QStringLiteral("取消"), 0);
    dialog->addAction(QStringLiteral("仅删除"), 1);
    QPushButton *report = dialog->addAction(QStringLiteral("删除并举报"), 2);
    auto result = open(dialog);

    const QList<QPushButton *> actions = buttons(dialog);
    // In a stacked layout the buttons are as wide as this row, whereas buttons side by side would
    // share its width.
    const QRect row = rectOf(dialog->findChild<QWidget *>(QStringLiteral("orvat-dialog-actions")));
    for (int i = 0; i < actions.size(); ++i) {
        QPushButton *action = actions[i];
        SCOPED_TRACE(action->text().toStdString());
        // QFontInfo reports the font really in use, so a label made smaller to fit would be
        // noticed here.
        EXPECT_EQ(QFontInfo(action->font()).pixelSize(), 15) << "one text style for all";
        // The label is measured in the button's own font and must leave at least 24 px of the
        // width free, so it is neither cut off nor tight against the edges.
        EXPECT_LE(QFontMetrics(action->font()).horizontalAdvance(action->text()),
                  action->width() - 24)
            << "the whole label fits";
        EXPECT_EQ(rectOf(action).width(), row.width()) << "stacked, each the full width";
        if (i > 0) {
            EXPECT_GT(rectOf(action).top(), rectOf(actions[i - 1]).bottom());
        }
    }
    EXPECT_EQ(faceOf(report), OrvatColors::destructive) << "the last stays the filled one";
    // Taken before the click below, which closes the dialog.
    snapshot(QStringLiteral("alert_dialog_stacked_actions"));

    clickAt(centreOf(report));
    ASSERT_TRUE(result->done());
    EXPECT_EQ(resultAs<int>(result->value()), 2);
}

TEST_F(AlertDialogTest, AGivenIconTakesTheAccentColourAtThePixelRatioItIsDrawnAt)
{
    // Solid at 28 px; at 56 px, for a ratio of 2, only every other column.
    QImage standard(28, 28, QImage::Format_ARGB32_Premultiplied);
    standard.fill(Qt::black);
    QImage sharp(56, 56, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the columns that are not painted have to be cleared
    // first.
    sharp.fill(Qt::transparent);
    for (int x = 0; x < sharp.width(); x += 2)
        for (int y = 0; y < sharp.height(); ++y)
            sharp.setPixelColor(x, y, Qt::black);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(standard));
    icon.addPixmap(QPixmap::fromImage(sharp));

    auto *dialog = new OrvatAlertDialog(QStringLiteral("开启定位"), QString());
    dialog->setShowIcon(true);
    dialog->setIcon(icon);
    dialog->addAction(QStringLiteral("好的"));
    auto result = open(dialog);
    auto *badge = dialog->findChild<QWidget *>(QStringLiteral("orvat-dialog-icon"));
    ASSERT_NE(badge, nullptr);
    const QPoint centre = centreOf(badge);

    EXPECT_EQ(test::renderWidget(window, 1).pixelColor(centre), OrvatColors::brand);
    const QImage twice = test::renderWidget(window, 2);
    // Doubling gives even positions. With the icon's left edge at 86 and the centre at 100, pixel
    // 200 falls on column 200 - 172 = 28, which is painted, and pixel 201 on column 29, which is
    // transparent. The solid 28 px picture scaled up would fill both.
    EXPECT_EQ(twice.pixelColor(centre * 2), OrvatColors::brand);
    EXPECT_NE(twice.pixelColor(centre * 2 + QPoint(1, 0)), OrvatColors::brand)
        << "the icon's own 2x pixels, not the 1x ones scaled up";
}

TEST_F(AlertDialogTest, EnterPressesTheDefaultActionAndTabMovesBetweenActions)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("退出登录"), QStringLiteral("确定退出吗？"));
    QPushButton *cancel = dialog->addAction(QStringLiteral("取消"), QStringLiteral("cancel"));
    QPushButton *confirm = dialog->addAction(QStringLiteral("退出"), QStringLiteral("confirm"));
    auto result = open(dialog);
    // The last action has the focus as soon as the dialog is open, without any key being pressed.
    EXPECT_EQ(QApplication::focusWidget(), confirm);

    // From the last action Tab wraps round to the first, as the dialog has no other stop in
    // between.
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), cancel);
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), confirm) << "Tab stays inside the dialog";
    pressKey(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), cancel);
    // Enter presses the action that has the focus, here the first one, even though the last is the
    // default.
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(result->done());
    EXPECT_EQ(resultAs<QString>(result->value()), QStringLiteral("cancel"));
    finishTransitions();

    // With the focus on something that is not a button, Enter means the default.
    auto *form = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"));
    form->addAction(QStringLiteral("取消"), 0);
    form->addAction(QStringLiteral("好的"), 1);
    auto second = open(form);
    // Takes the focus away from the buttons. Key_Enter is the key on the number pad, so with
    // Return above both keys are covered.
    form->setFocus();
    pressKey(Qt::Key_Enter);
    ASSERT_TRUE(second->done());
    EXPECT_EQ(resultAs<int>(second->value()), 1);
}

TEST_F(AlertDialogTest, DismissalGivesNothingUnlessTheDialogMustBeAnswered)
{
    // The page below can itself be clicked, so a click that slips past the overlay is counted
    // here. The count is checked once, after all four dialogs.
    QSignalSpy pageClicks(page, &QPushButton::clicked);
    // The card keeps at least 24 px from the window's edges, so this point is beside it.
    const QPoint outside(10, 10);

    auto *byBarrier = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"));
    byBarrier->addAction(QStringLiteral("好的"), 1);
    auto first = open(byBarrier);
    clickAt(outside);
    ASSERT_TRUE(first->done());
    // Done but empty: the caller can tell a dismissal from an answer by has_value().
    EXPECT_FALSE(first->value().has_value());
    finishTransitions();

    auto *byEscape = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"));
    byEscape->addAction(QStringLiteral("好的"), 1);
    auto second = open(byEscape);
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(second->done());
    EXPECT_FALSE(second->value().has_value());
    finishTransitions();

    auto *sticky = new OrvatAlertDialog(QStringLiteral("必须选择"), QStringLiteral("内容"));
    QPushButton *ok = sticky->addAction(QStringLiteral("好的"), 1);
    // The same two attempts as above must both fail here. The clock is moved on as well, so that a
    // close which had wrongly begun would have time to finish.
    auto third = open(sticky, OrvatDialogDismissal::MustAnswer);
    clickAt(outside);
    pressKey(Qt::Key_Escape);
    advance(200ms);
    EXPECT_FALSE(third->done());
    // The dialog must still work after the ignored attempts and answer through its action.
    clickAt(centreOf(ok));
    EXPECT_EQ(resultAs<int>(third->value()), 1);
    finishTransitions();

    // Three answers: a stray click beside the card answers nothing; Escape does.
    auto *question = new OrvatAlertDialog(QStringLiteral("保留未发布内容？"), QStringLiteral("内容"));
    question->addAction(QStringLiteral("放弃"), 1);
    question->addAction(QStringLiteral("保存草稿并退出"), 2);
    question->addAction(QStringLiteral("继续编辑"), 3);
    // Opened with the same default dismissal as the first dialog, so it is the number of actions
    // that makes the click outside count for nothing.
    auto fourth = open(question);
    clickAt(outside);
    advance(200ms);
    EXPECT_FALSE(fourth->done());
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(fourth->done());
    EXPECT_FALSE(fourth->value().has_value());
    EXPECT_EQ(pageClicks.count(), 0) << "no click reached the page below";
}

TEST_F(AlertDialogTest, ADoubleClickOnAnActionClosesOnceAndNeverReachesThePage)
{
    QSignalSpy pageClicks(page, &QPushButton::clicked);
    auto *dialog = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"));
    int presses = 0;
    QPushButton *ok = dialog->addAction(QStringLiteral("好的"), 7);
    // Counted on the button itself, because the dialog's single answer would not reveal a second
    // press.
    QObject::connect(ok, &QPushButton::clicked, [&presses] { ++presses; });
    auto result = open(dialog);

    // The first click starts the closing and the second arrives while the dialog is still on its
    // way out. It must reach neither the button again nor the page below.
    doubleClickAt(centreOf(ok));
    ASSERT_TRUE(result->done());
    EXPECT_EQ(resultAs<int>(result->value()), 7);
    EXPECT_EQ(presses, 1) << "the closing dialog takes no second click";
    finishTransitions();
    EXPECT_EQ(pageClicks.count(), 0);
}

TEST_F(AlertDialogTest, OtherActionWidgetsKeepTheirLookButShareTheRow)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("提示"), QString());
    auto *note = new QLabel(QStringLiteral("自定义"));
    note->setStyleSheet(QStringLiteral("color: blue;"));
    auto *ok = new QPushButton(QStringLiteral("好的"));
    // Ready-made widgets are handed over here in place of labels and values. The push button comes
    // last and is therefore still the filled one; the label must keep its own style sheet.
    dialog->setActions({note, ok});
    auto result = open(dialog);
    EXPECT_EQ(note->styleSheet(), QStringLiteral("color: blue;"));
    EXPECT_NEAR(note->width(), ok->width(), 1);
    EXPECT_EQ(faceOf(ok), OrvatColors::brand);
    // With an empty text there is no content widget at all, rather than an empty one that would
    // take up room.
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("orvat-dialog-content")), nullptr);
}

TEST_F(AlertDialogTest, TheCardIsAtMost310WideAnd24InFromTheWindow)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("标题"), QStringLiteral("内容"));
    dialog->addAction(QStringLiteral("好的"));
    auto result = open(dialog);
    // cardRect() is relative to the dialog, so it is moved by the dialog's position before it is
    // compared with the window.
    QRect card = dialog->cardRect().translated(dialog->pos());
    EXPECT_EQ(card.width(), 310);
    EXPECT_NEAR(card.center().x(), window.width() / 2.0, 1);

    // Too narrow for a 310 px card with its margins: 300 - 24 - 24 leaves 252.
    window.resize(300, 640);
    test::drainEvents();
    card = dialog->cardRect().translated(dialog->pos());
    EXPECT_EQ(card.left(), 24);
    EXPECT_EQ(card.width(), 300 - 48);

    // Content taller than the window scrolls inside a card 24 from top and bottom.
    QString longText;
    // Sixty sentences are far more than a 640 px high window can show at this width, so the text
    // has to scroll.
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("这是一段很长的说明文字。");
    dialog->setContentText(longText);
    test::drainEvents();
    card = dialog->cardRect().translated(dialog->pos());
    EXPECT_EQ(card.top(), 24);
    // QRect::bottom() is top + height - 1, so in a window 640 high the card ends at 615 and is 592
    // high, from 24 to 615.
    EXPECT_EQ(card.bottom(), window.height() - 1 - 24);
    EXPECT_TRUE(dialog->scrollArea()->verticalScrollBar()->isVisible());
}

TEST_F(AlertDialogTest, ResolvesWithNothingWhenItsWindowGoesOrThereIsNoOverlay)
{
    // A window of its own, so that it can be destroyed in mid-dialog while the fixture's window
    // lives on.
    auto other = std::make_unique<QWidget>();
    auto *otherLayer = new OverlayLayer(other.get());
    // Ties the second layer to the fixture's clock, so that advance() moves its transitions too.
    setOverlayClock(otherLayer, &clock);
    other->resize(300, 300);
    other->show();
    auto *dialog = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"));
    dialog->addAction(QStringLiteral("好的"), 1);
    test::TaskProbe<std::any> result(showOrvatDialog(other.get(), dialog));
    advance(200ms);
    // Destroys the window together with its layer and the open dialog. The task answers later,
    // from the event loop, so code waiting for it does not run while these objects are half gone.
    other.reset();
    EXPECT_FALSE(result.done()) << "not in the middle of the window's teardown";
    test::drainEvents();
    ASSERT_TRUE(result.done());
    EXPECT_FALSE(result.value().has_value());

    // This widget has no overlay layer to show the dialog on. The task must then complete at once
    // with nothing, or its caller would wait for ever.
    QWidget loose;
    test::TaskProbe<std::any> nowhere(showOrvatDialog(&loose, new OrvatAlertDialog));
    ASSERT_TRUE(nowhere.done());
    EXPECT_FALSE(nowhere.value().has_value());
}

TEST_F(AlertDialogTest, FadesInOverAHundredMillisecondsOnTheOverlayClock)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"));
    dialog->addAction(QStringLiteral("好的"));
    // open() would run past the whole fade, so the dialog is shown directly and the clock moved in
    // two steps.
    test::TaskProbe<std::any> result(showOrvatDialog(page, dialog));
    EXPECT_EQ(dialog->progress(), 0.0);
    advance(48ms);
    EXPECT_GT(dialog->progress(), 0.0);
    EXPECT_LT(dialog->progress(), 1.0);
    // The fade is drawn through a graphics effect, which is present while the progress lies
    // between 0 and 1.
    EXPECT_NE(dialog->graphicsEffect(), nullptr);
    // 48 + 70 gives 118 ms, which leaves 18 ms for that last frame.
    advance(70ms); // the last frame falls at most one frame after the 100 ms
    EXPECT_EQ(dialog->progress(), 1.0);
    EXPECT_EQ(dialog->graphicsEffect(), nullptr) << "drawn directly once open, for crisp text";
}

TEST_F(AlertDialogTest, Renders)
{
    // Each dialog is closed with Escape and cleared away after its picture, so the next one is not
    // drawn over it. The pointer must not be used after the call.
    const auto show = [this](OrvatAlertDialog *dialog, const QString &name) {
        auto result = open(dialog);
        snapshot(name);
        pressKey(Qt::Key_Escape);
        finishTransitions();
    };
    auto *plain = new OrvatAlertDialog(
        QStringLiteral("提示"), QStringLiteral("你的资料已经提交审核，审核结果将通过消息通知你。"));
    // The actions in this test carry no values, because the answers are not read.
    plain->addAction(QStringLiteral("知道了"));
    show(plain, QStringLiteral("alert_dialog_one_action"));

    auto *confirm = new OrvatAlertDialog(QStringLiteral("开启通知"),
                                         QStringLiteral("开启后可及时收到好友消息和订单提醒。"));
    confirm->setShowIcon(true);
    confirm->addAction(QStringLiteral("暂不开启"));
    confirm->addAction(QStringLiteral("去开启"));
    show(confirm, QStringLiteral("alert_dialog_icon"));

    auto *destructive = new OrvatAlertDialog(QStringLiteral("删除好友"),
                                             QStringLiteral("删除后将清空与该好友的聊天记录。"));
    // Tone and icon are both set before the dialog is opened, so the picture shows the red look
    // from the start.
    destructive->setTone(OrvatDialogTone::Destructive);
    destructive->setShowIcon(true);
    destructive->addAction(QStringLiteral("取消"));
    destructive->addAction(QStringLiteral("仅删除"));
    destructive->addAction(QStringLiteral("删除并举报"));
    show(destructive, QStringLiteral("alert_dialog_destructive"));
}

} // namespace
} // namespace orvat

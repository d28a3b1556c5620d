/*
 * Opens an EnvironmentDiagnosticsDialog in a test window and follows it from reading, through a
 * ready report, to closing. The collect callback returns a coroutine that sleeps on the virtual
 * clock before it yields the report, so advance() decides when the report arrives. open() keeps
 * the task of showOrvatDialog in a probe, and probe->done() tells whether the dialog has finished.
 * Copying and closing are done with clicks at the buttons' centres.
 */
#include "app/components/diagnostics/diagnostics_report_text.h"
#include "app/components/diagnostics/environment_diagnostics_dialog.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/support/task_probe.h"

#include <QLayout>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvat {
namespace {

// The clock by pointer: a coroutine takes nothing by reference.
QCoro::Task<QString> reportAfter(Clock *clock, std::chrono::milliseconds delay, QString report)
{
    // Parameters taken by value are copied into the coroutine frame and outlive this suspension; a
    // reference could dangle once the calling lambda has returned.
    co_await clock->sleep(delay);
    co_return report;
}

class DiagnosticsDialogTest : public test::OverlayTestWindow
{
protected:
    // Returns a pointer the test does not own: the dialog may be deleted once it is closed, so a
    // test that looks at it later needs a QPointer.
    EnvironmentDiagnosticsDialog *open(EnvironmentDiagnosticsActions actions)
    {
        auto *dialog = new EnvironmentDiagnosticsDialog(std::move(actions));
        probe = std::make_unique<test::TaskProbe<std::any>>(showOrvatDialog(page, dialog));
        // These 200 ms run on the same clock that reportAfter() sleeps on, so a report with a
        // delay of 1s is still on its way when open() returns.
        advance(200ms);
        return dialog;
    }

    EnvironmentDiagnosticsActions reportIn(std::chrono::milliseconds delay, QString report)
    {
        EnvironmentDiagnosticsActions actions;
        // delay and report are captured by copy because the callback runs after reportIn() has
        // returned; this is captured for the counter and the clock.
        actions.collect = [this, delay, report] {
            ++collects;
            return reportAfter(&clock, delay, report);
        };
        return actions;
    }

    int collects = 0;
    std::unique_ptr<test::TaskProbe<std::any>> probe;
};

TEST_F(DiagnosticsDialogTest, ShowsReadingUntilTheReportIsReadyAndCollectsOnce)
{
    auto *dialog = open(reportIn(1s, QStringLiteral("环境：生产\n版本：1.0.3 (1)")));
    // While the report is out the text is a placeholder, and both actions that need the report are
    // disabled.
    EXPECT_EQ(dialog->reportText(), QStringLiteral("读取中…"));
    EXPECT_FALSE(dialog->isReportReady());
    EXPECT_FALSE(dialog->feedbackButton()->isEnabled());
    EXPECT_FALSE(dialog->copyButton()->isEnabled());
    test::saveSnapshots(window, QStringLiteral("diagnostics_dialog_reading"));

    advance(1s);
    EXPECT_TRUE(dialog->isReportReady());
    EXPECT_EQ(dialog->reportText(), QStringLiteral("环境：生产\n版本：1.0.3 (1)"));
    EXPECT_TRUE(dialog->feedbackButton()->isEnabled());
    EXPECT_TRUE(dialog->copyButton()->isEnabled());
    // Checked after the report has arrived, so a second collection started by the change to ready
    // would show up here.
    EXPECT_EQ(collects, 1);

    QStringList shown;
    for (QWidget *action : dialog->actions()) {
        auto *button = qobject_cast<QPushButton *>(action);
        ASSERT_NE(button, nullptr);
        shown << button->text();
    }
    EXPECT_EQ(shown, (QStringList{"反馈问题", "隐藏标签", "复制诊断信息", "关闭"}))
        << "in this order";
}

// Each label whole on one line inside its button, at the button's font.
void expectLabelsFit(const QList<QWidget *> &actions)
{
    // ASSERT_NE in a helper returns from the helper only; the calling test goes on, marked as
    // failed.
    for (QWidget *action : actions) {
        auto *button = qobject_cast<QPushButton *>(action);
        ASSERT_NE(button, nullptr);
        // The button must hold the text plus 14 on each side, so a label 60 wide needs a button of
        // at least 88.
        const int label = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // 12 of padding each side and a 2-pixel border at most.
        EXPECT_LE(label + 2 * 14, button->width()) << button->text().toStdString();
        EXPECT_GE(button->height(), 40) << button->text().toStdString();
    }
}

TEST_F(DiagnosticsDialogTest, TheActionsShareARowWhereTheyFitAndStackWhereNot)
{
    auto *dialog = open(reportIn(0ms, QStringLiteral("环境：生产\n版本：1.0.3 (1)")));
    advance(10ms);
    const QList<QWidget *> actions = dialog->actions();
    // The loops below index the list, so a wrong size has to end the test here.
    ASSERT_EQ(actions.size(), 4);

    // In the dialog, at most 310 wide, four labels cannot share a row.
    for (int i = 1; i < actions.size(); ++i)
        EXPECT_GT(actions[i]->y(), actions[i - 1]->y()) << "one above the other";
    expectLabelsFit(actions);
    EXPECT_LE(dialog->cardRect().height(), window.height());
    test::saveSnapshots(window, QStringLiteral("diagnostics_dialog_actions"));

    // The same row given the room: side by side, each label still whole.
    QWidget *row = actions.first()->parentWidget();
    // The geometry is set on the layout itself, which tries a width the dialog would never give
    // it. The height is asked for first because it depends on how many lines the buttons take at
    // that width.
    row->layout()->setGeometry(QRect(0, 0, 640, row->layout()->heightForWidth(640)));
    for (int i = 1; i < actions.size(); ++i)
        EXPECT_EQ(actions[i]->y(), actions[0]->y()) << "side by side";
    expectLabelsFit(actions);

    // A longer label after a failed copy takes its own line again when needed.
    dialog->copyButton()->setText(QStringLiteral("复制失败，请重试"));
    // The new label is set by hand, without a copy. At 262 the row is narrower than the dialog's
    // limit of 310, so the layout has to find room for the longer text.
    row->layout()->setGeometry(QRect(0, 0, 262, row->layout()->heightForWidth(262)));
    expectLabelsFit(actions);
}

TEST_F(DiagnosticsDialogTest, ACopyThatDoesNotArriveSaysSoAndMayBeRetried)
{
    QStringList copied;
    bool clipboardWorks = false;
    auto actions = reportIn(0ms, QStringLiteral("报告"));
    // Both locals are captured by reference, so setting clipboardWorks changes what the next click
    // gets without building a new dialog.
    actions.copy = [&](const QString &text) {
        copied << text;
        return clipboardWorks;
    };
    auto *dialog = open(std::move(actions));

    clickAt(centreOf(dialog->copyButton()));
    EXPECT_EQ(dialog->copyButton()->text(), QStringLiteral("复制失败，请重试"));
    EXPECT_TRUE(dialog->copyButton()->isEnabled());
    clipboardWorks = true;
    clickAt(centreOf(dialog->copyButton()));
    EXPECT_EQ(dialog->copyButton()->text(), QStringLiteral("已复制"));
    // Two entries mean that the retry called copy again with the full report and did not just
    // change the label.
    EXPECT_EQ(copied, (QStringList{"报告", "报告"}));
    EXPECT_FALSE(probe->done()) << "copying keeps the dialog open";

    clickAt(centreOf(dialog->closeButton()));
    finishTransitions();
    ASSERT_TRUE(probe->done());
}

TEST_F(DiagnosticsDialogTest, AReportThatArrivesAfterTheDialogClosedIsDropped)
{
    auto *dialog = open(reportIn(2s, QStringLiteral("迟到的报告")));
    // The QPointer becomes null when the dialog is deleted, which the raw pointer cannot show.
    QPointer<EnvironmentDiagnosticsDialog> alive(dialog);
    clickAt(centreOf(dialog->closeButton()));
    finishTransitions();
    EXPECT_TRUE(alive.isNull());
    // With the 200 ms spent in open(), this takes the clock past the 2s delay, so the sleep runs
    // out with the dialog already deleted.
    advance(2s); // nothing left to show it on
    EXPECT_TRUE(probe->done());
}

TEST_F(DiagnosticsDialogTest, LongReportsWrapInsideTheCardAndStaySelectable)
{
    // The path is 308 characters without a space, so wrapping at spaces alone would run out of the
    // card.
    const QString path = QStringLiteral("/api/v1/") + QString(300, QLatin1Char('p'));
    QString report = QStringLiteral("环境：生产\n版本：1.0.3 (1)\n构建模式：Release\n平台：macOS\n"
                                    "渠道：prod\n页面：/mine/settings\n近期接口错误：\n");
    // Five entries, tr-0 to tr-4, make the report taller than the card and force scrolling.
    for (int i = 0; i < 5; ++i)
        report +=
            QStringLiteral("接口：GET %1\ntrace_id：tr-%2\ncode：40001\nmessage：余额不足\n\n")
                .arg(path)
                .arg(i);
    report +=
        QStringLiteral("消息提醒（UTC）：\n无近期提醒记录\n装扮读取诊断：\n无近期装扮读取错误");
    auto *dialog = open(reportIn(0ms, report));
    advance(10ms);

    auto *text = dialog->findChild<DiagnosticsReportText *>();
    ASSERT_NE(text, nullptr);
    // Wrapping must leave the report itself unchanged, since any break added for layout would
    // differ from the input here.
    EXPECT_EQ(text->report(), report);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    EXPECT_LE(rectOf(text).right(), rectOf(dialog).right()) << "no line runs out of the card";
    EXPECT_GE(text->height(), text->heightForWidth(text->width()))
        << "the whole report is laid out; the dialog scrolls it";
    // The card stops growing at 48 pixels less than the window's height, however long the report
    // is.
    EXPECT_LE(dialog->cardRect().height(), window.height() - 48);
    test::saveSnapshots(window, QStringLiteral("diagnostics_dialog_long"));
}

} // namespace
} // namespace orvat

/*
 * Drives the dialog that asks before an external link is opened, from the click to the result its
 * caller gets. The fixture's show() starts a coroutine that awaits the dialog and stores the
 * outcome in result, which stays empty until the dialog has answered. HeldOpen stands in for the
 * real opening and does not finish until the test completes its pending value. That gap lets the
 * tests click again, or dismiss the dialog, while an opening is still under way.
 */
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/conversation/links/chat_external_link_dialog.h"
#include "framework/async/spawn.h"
#include "framework/routing/pending_result.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace orvat {
namespace {

// An open operation the test ends by hand, counting its runs.
struct HeldOpen
{
    int runs = 0;
    PendingResult pending;

    // The returned operation keeps a pointer to this HeldOpen, so the object must outlive any
    // dialog that may still call it.
    ChatLinkOpenOperation operation()
    {
        return [this] {
            ++runs;
            return waitFor(pending);
        };
    }
    // The pending value is taken by value, so the coroutine holds its own handle while suspended;
    // completing the member wakes it all the same. An answer of another type counts as failed.
    static QCoro::Task<ChatLinkOpenResult> waitFor(PendingResult pending)
    {
        const std::any value = co_await pending;
        co_return resultAs<ChatLinkOpenResult>(value).value_or(ChatLinkOpenResult::failed);
    }
};

class ChatExternalLinkDialogTest : public test::OverlayTestWindow
{
protected:
    void show(ChatLinkOpenOperation open)
    {
        // One test shows two dialogs in turn; without the reset, the first one's ignored would
        // pass for the second one's answer.
        result.reset();
        spawn(collect(this, std::move(open)), QStringLiteral("test.dialog"));
        finishTransitions();
    }
    static QCoro::Task<> collect(ChatExternalLinkDialogTest *self, ChatLinkOpenOperation open)
    {
        auto showing = showChatExternalLinkDialog(
            self->page, QUrl(QStringLiteral("https://example.com/a")), std::move(open));
        self->result = co_await std::move(showing);
    }
    QPushButton *button(const QString &text) const
    {
        // Hidden buttons are skipped, so a match is one the user could click. The result is null
        // when none matches.
        for (QPushButton *b : window.findChildren<QPushButton *>()) {
            if (b->text() == text && b->isVisible())
                return b;
        }
        return nullptr;
    }

    std::optional<ChatLinkOpenResult> result;
};

TEST_F(ChatExternalLinkDialogTest, ContinuingTwiceOpensOnceAndClosesWithTheOpenersResult)
{
    HeldOpen open;
    show(open.operation());
    auto *dialog = window.findChild<OrvatAlertDialog *>();
    ASSERT_NE(dialog, nullptr);
    bool shown = false;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        shown = shown || label->text() == QStringLiteral("即将打开外部网站");
        if (label->text().startsWith(QStringLiteral("你将离开"))) {
            EXPECT_EQ(label->text(), QStringLiteral("你将离开 Sorvane，访问第三方网站：\n"
                                                    "https://example.com/a\n请注意保护个人信息。"));
        }
    }
    EXPECT_TRUE(shown);
    QPushButton *proceed = button(QStringLiteral("继续访问"));
    ASSERT_NE(proceed, nullptr);
    ASSERT_NE(button(QStringLiteral("取消")), nullptr);

    clickAt(centreOf(proceed));
    // The second click lands while the first opening is still held, so runs must stay at 1 and the
    // dialog must not have answered yet.
    clickAt(centreOf(proceed));
    EXPECT_EQ(open.runs, 1);
    EXPECT_FALSE(result);
    open.pending.complete(ChatLinkOpenResult::opened);
    finishTransitions();
    EXPECT_EQ(result, ChatLinkOpenResult::opened);
}

TEST_F(ChatExternalLinkDialogTest, CancellingOrDismissingOpensNothing)
{
    HeldOpen open;
    show(open.operation());
    clickAt(centreOf(button(QStringLiteral("取消"))));
    finishTransitions();
    EXPECT_EQ(result, ChatLinkOpenResult::ignored);

    show(open.operation());
    pressKey(Qt::Key_Escape);
    finishTransitions();
    EXPECT_EQ(result, ChatLinkOpenResult::ignored);
    EXPECT_EQ(open.runs, 0);
}

TEST_F(ChatExternalLinkDialogTest, ADialogThatGoesWhileOpeningGivesIgnored)
{
    HeldOpen open;
    show(open.operation());
    clickAt(centreOf(button(QStringLiteral("继续访问"))));
    ASSERT_EQ(open.runs, 1);
    // The window's overlay goes away, as when the page is left.
    pressKey(Qt::Key_Escape);
    finishTransitions();
    EXPECT_EQ(result, ChatLinkOpenResult::ignored);
    // The opening succeeds only after the dialog has already answered ignored. The late opened
    // must not replace that answer.
    open.pending.complete(ChatLinkOpenResult::opened);
    test::drainEvents();
    EXPECT_EQ(result, ChatLinkOpenResult::ignored);
}

} // namespace
} // namespace orvat

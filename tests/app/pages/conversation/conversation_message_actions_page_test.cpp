// The message actions as the user meets them on the chat page: the grid at
// a bubble, the file dialog, and jumping to a replied message.

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/conversation/actions/conversation_message_action_overlay.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/pages/conversation/conversation_message_menu.h"
#include "app/pages/conversation/conversation_page.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The members are destroyed in reverse order: the toast log first, then the window with the page
// inside it, and the world last. The page is built on the world's container and its overlays run
// on the world's clock, so `world` has to stay declared before `window`.
class ConversationMessageActionsPageTest : public ::testing::Test
{
protected:
    ConversationPage *show()
    {
        // The guards and the fake's messages have to be in place before the page settles below, so
        // a test fills `world.fake->messages` before it calls this. The log of toasts is made only
        // after settling, when the page's state is at rest.
        world.setGuardsReady(true);
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        // Dialogs go above the page, on the test's clock.
        setOverlayClock(new OverlayLayer(window.get()), world.clock.get());
        ConversationPageArgs args;
        args.conversation = world.peer;
        auto *page = new ConversationPage(world.container(), std::move(args));
        scope->setChild(page);
        window->resize(480, 720);
        window->show();
        world.settle(*page->state());
        drainEvents();
        toasts = std::make_unique<ToastLog>(*page->state());
        return page;
    }
    // Lets work and animations run, moving the clock a frame at a time.
    bool until(const std::function<bool()> &done)
    {
        // At most 200 frames of 16 ms, so an animation gets up to 3.2 s of the test's clock, while
        // the waits in between add up to about one second of real time.
        for (int frame = 0; frame < 200; ++frame) {
            // Replies come over loopback: they get a moment of real time
            // before the clock moves.
            if (waitUntil(done, 5ms))
                return true;
            world.advance(16ms);
        }
        // The last pass moves the clock after its check, so the condition is asked once more.
        return done();
    }
    static QList<QToolButton *> cells(ConversationPage *page)
    {
        // Without a barrier there is no grid, and the list is empty. Tests pick entries by their
        // position in this list, so they compare the names first to fix which index is which.
        QWidget *barrier = page->messageMenu()->overlay()->barrier();
        return barrier ? barrier->findChildren<QToolButton *>() : QList<QToolButton *>();
    }
    static QStringList names(const QList<QToolButton *> &buttons)
    {
        QStringList shown;
        for (QAbstractButton *b : buttons)
            shown.append(b->accessibleName());
        return shown;
    }
    static QList<QPushButton *> dialogButtons(ConversationPage *page)
    {
        QList<QPushButton *> buttons;
        // Only the actions that are push buttons are kept, in the dialog's order. With no dialog
        // open the result is empty.
        if (OrvatAlertDialog *dialog = page->messageMenu()->fileDialog()) {
            for (QWidget *action : dialog->actions()) {
                if (auto *button = qobject_cast<QPushButton *>(action))
                    buttons.append(button);
            }
        }
        return buttons;
    }
    void clickRow(ConversationPage *page, int row)
    {
        // The bubble's rectangle is in viewport coordinates and the click is sent to the viewport,
        // so the row has to be scrolled into view for its centre to be hit.
        ConversationMessageTimeline *timeline = page->timeline();
        QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {},
                          timeline->bubbleRect(row).center());
        drainEvents();
    }

    ConversationPageWorld world;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastLog> toasts;
};

TEST_F(ConversationMessageActionsPageTest, ABubbleOpensItsGridAndAnEntryActsOnTheMessage)
{
    world.fake->messages = {
        chatMessage(world.peer, QStringLiteral("m1"), 1, false, QStringLiteral("周末去爬山吗"))};
    ConversationPage *page = show();
    clickRow(page, 0);
    ASSERT_TRUE(page->messageMenu()->overlay()->isShown());
    const QList<QToolButton *> grid = cells(page);
    EXPECT_EQ(names(grid), (QStringList{"复制", "删除", "回复", "举报"}));
    // A picture to look at (at QT_SCALE_FACTOR=2 too) when the run asks for one.
    if (const QString pictures = qEnvironmentVariable("SORVANE_TEST_OUTPUT_DIR");
        !pictures.isEmpty()) {
        window->grab().save(pictures + QStringLiteral("/conversation_message_menu_page.png"));
        page->messageMenu()->overlay()->barrier()->grab().save(
            pictures + QStringLiteral("/conversation_message_menu.png"));
    }

    // Index 2 is the reply entry, by the names compared above. Choosing it closes the grid and
    // makes m1 the reply target.
    grid[2]->click();
    drainEvents();
    EXPECT_FALSE(page->messageMenu()->overlay()->isShown());
    ASSERT_TRUE(page->state()->replyTarget());
    EXPECT_EQ(page->state()->replyTarget()->providerMessageId, QStringLiteral("m1"));

    // The report entry calls what the page gave it.
    QList<QString> reported;
    page->messageMenu()->reportMessage = [&reported](const ImMessagePtr &m) {
        reported.append(m->providerMessageId);
    };
    // The reply click closed the first grid, so the bubble is clicked again and the cells are
    // collected anew instead of using `grid`.
    clickRow(page, 0);
    cells(page)[3]->click();
    drainEvents();
    EXPECT_EQ(reported, QList<QString>{QStringLiteral("m1")});
}

TEST_F(ConversationMessageActionsPageTest, ALinkPressedOffersOpeningAndCopyingItFirst)
{
    world.fake->messages = {chatMessage(world.peer, QStringLiteral("m1"), 1, false,
                                        QStringLiteral("看 https://a.example/x 这个"))};
    ConversationPage *page = show();
    QList<QUrl> opened;
    QList<QUrl> copied;
    page->messageMenu()->openLink = [&opened](const QUrl &url) { opened.append(url); };
    page->messageMenu()->copyLink = [&copied](const QUrl &url) { copied.append(url); };
    ConversationMessageTimeline *timeline = page->timeline();
    const QUrl link(QStringLiteral("https://a.example/x"));
    // The timeline's signal is emitted directly with the link, so this covers what the page does
    // with the request and not how a press finds the link in the text. The menu's position is
    // expected in global coordinates.
    emit timeline->linkMenuRequested(
        link, timeline->viewport()->mapToGlobal(timeline->bubbleRect(0).center()));
    drainEvents();
    EXPECT_EQ(names(cells(page)),
              (QStringList{"打开链接", "复制链接", "复制", "删除", "回复", "举报"}));
    cells(page)[0]->click();
    drainEvents();
    // Choosing an entry ends the menu, so the second link entry needs a request of its own.
    emit timeline->linkMenuRequested(
        link, timeline->viewport()->mapToGlobal(timeline->bubbleRect(0).center()));
    drainEvents();
    cells(page)[1]->click();
    drainEvents();
    // Comparing whole lists also catches a second call: each callback ran once, with the link
    // unchanged.
    EXPECT_EQ(opened, QList<QUrl>{link});
    EXPECT_EQ(copied, QList<QUrl>{link});
}

TEST_F(ConversationMessageActionsPageTest, AReceivedLauncherIsNotOpenedAndCanStillBeSaved)
{
    // Holds both the received file and the saved copy, and is removed with its contents when the
    // test ends.
    QTemporaryDir folder;
    const QString received = folder.filePath(QStringLiteral("相册.desktop"));
    {
        // The inner block ends the QFile's life, which flushes and closes it before the page is
        // given the path.
        QFile out(received);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Desktop Entry]\nType=Application\nExec=sh -c 'rm -rf ~'\n");
    }
    // The helper's message is copied out, turned into a file message and wrapped again by
    // makeImMessage.
    ImMessage file = *chatMessage(world.peer, QStringLiteral("f1"), 1);
    file.kind = ImMessageKind::file;
    file.text = QStringLiteral("[文件]");
    // The size is what the message claims, not the length of the file on disk. It is the source of
    // the details text below: 2048 / 1024 gives "2.0 KB".
    file.file = ImFileContent{QStringLiteral("相册.desktop"), 2048, std::nullopt, received};
    world.fake->messages = {makeImMessage(file)};
    ConversationPage *page = show();
    QList<QUrl> launched;
    ConversationActionPorts ports;
    // Records the URL instead of starting anything, and reports success. An empty `launched` at
    // the end therefore means that the page never got as far as the launcher.
    ports.launcher = [&launched](const QUrl &url) {
        launched.append(url);
        return true;
    };
    // The ports belong to the page's state, which exists only after show(), and they have to be
    // set before the open button is pressed.
    page->state()->setActionPorts(ports);

    clickRow(page, 0);
    OrvatAlertDialog *dialog = page->messageMenu()->fileDialog();
    ASSERT_TRUE(dialog);
    QList<QPushButton *> buttons = dialogButtons(page);
    QStringList labels;
    for (QPushButton *b : buttons)
        labels.append(b->accessibleName().isEmpty() ? b->text() : b->accessibleName());
    // This order is what the clicks below rely on: 1 opens and 2 saves.
    EXPECT_EQ(labels, (QStringList{"关闭", "打开", "保存文件"}));
    EXPECT_EQ(fileDetailsText(*file.file), QStringLiteral("相册.desktop\n2.0 KB"));
    // One dialog at a time.
    clickRow(page, 0);
    // QTest hands the click straight to the viewport, so the dialog lying above does not stop it.
    // The same pointer shows that the first dialog was kept.
    EXPECT_EQ(page->messageMenu()->fileDialog(), dialog);

    buttons[1]->click();
    ASSERT_TRUE(until([&] { return !toasts->texts.isEmpty(); }));
    EXPECT_EQ(toasts->texts, QStringList{QStringLiteral("文件暂时无法打开，请稍后重试")});
    EXPECT_TRUE(launched.isEmpty());

    // The file is still offered for saving, as a file that never runs.
    ASSERT_TRUE(until([&] { return !page->messageMenu()->fileDialog(); }));
    // The refused open also closed the dialog, so a new one is opened and its buttons are fetched
    // again; the old pointers belonged to the closed one.
    clickRow(page, 0);
    buttons = dialogButtons(page);
    ASSERT_EQ(buttons.size(), 3);
    const QString target = folder.filePath(QStringLiteral("saved.desktop"));
    // The picker's answer is set before the click, so it is there when the page asks for a path.
    world.engine.filePicker().choosePath(QStringLiteral("saveFile"), target);
    buttons[2]->click();
    ASSERT_TRUE(until([&] { return !page->messageMenu()->fileDialog(); }));
    // The file is read on another thread.
    ASSERT_TRUE(waitUntil([&] {
        // The clock need not move here, but results from the other thread reach the page through
        // the event loop, which has to be run on each check.
        drainEvents();
        return toasts->texts.contains(QStringLiteral("已保存"));
    })) << toasts->texts.join(',').toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo(target).isExecutable());
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(ConversationMessageActionsPageTest, AQuoteScrollsToTheRepliedRowWhateverTheHeightsAbove)
{
    QList<ImMessagePtr> history;
    // (i * 7) % 6 sets how often the sentence repeats, with 4 more for the first ten rows: row 6
    // has 0 + 4 = 4, row 21 has 3 and row 12 has none.
    for (int i = 0; i < 40; ++i) {
        // One to six lines, so a row's place is not its index's share.
        const QString text =
            QStringLiteral("第%1条 ").arg(i) + QStringLiteral("今天天气不错，一起去公园散步吧。")
                                                   .repeated((i * 7) % 6 + (i < 10 ? 4 : 0));
        history.append(chatMessage(world.peer, QStringLiteral("m%1").arg(i), i, i % 3 == 0, text));
    }
    world.fake->messages = history;
    ConversationPage *page = show();
    ConversationMessageTimeline *timeline = page->timeline();
    ASSERT_EQ(timeline->count(), 40);
    ASSERT_TRUE(timeline->isNearEnd());

    // The page starts at the end, so the first jump goes up to row 6 and the second comes back
    // down to row 21. Both have enough rows on either side to reach the middle.
    for (const int row : {6, 21}) {
        emit timeline->locateReplyRequested(QStringLiteral("m%1").arg(row));
        world.advance(240ms);
        drainEvents();
        const QRect shown = timeline->rowRect(row);
        EXPECT_TRUE(timeline->viewport()->rect().contains(shown)) << row;
        // One pixel is allowed because QRect::center() rounds to whole pixels.
        EXPECT_LE(std::abs(shown.center().y() - timeline->viewport()->rect().center().y()), 1)
            << row;
    }
    EXPECT_TRUE(toasts->texts.isEmpty());

    // One that is not loaded: said, and nothing older is fetched.
    world.fake->clearCalls();
    const int offset = timeline->verticalScrollBar()->value();
    emit timeline->locateReplyRequested(QStringLiteral("m-old"));
    world.advance(240ms);
    EXPECT_EQ(toasts->texts, QStringList{QStringLiteral("原消息暂未加载")});
    EXPECT_EQ(timeline->verticalScrollBar()->value(), offset);
    // The fake's calls were cleared just before, so the loads made while the page opened do not
    // count here.
    EXPECT_EQ(world.fake->count(QStringLiteral("loadHistoryPage")), 0);
}

} // namespace

// A group's pinned messages as the user meets them on the chat page: the
// banner with its position, a tap stepping through the pins and scrolling to
// each row (also one that had to be fetched), the list sheet with its unpin
// buttons for managers, and unpinning all after the confirmation.

#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/overlay/orvat_overlay_context.h"
#include "app/components/conversation/actions/conversation_message_action_overlay.h"
#include "app/components/conversation/pins/group_pinned_message_banner.h"
#include "app/components/conversation/pins/group_pinned_message_list_sheet.h"
#include "app/components/conversation/timeline/conversation_message_timeline.h"
#include "app/pages/conversation/conversation_message_menu.h"
#include "app/pages/conversation/conversation_page.h"
#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/viewmodels/conversation/conversation_page_world.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Read with GET, added to with POST and cleared with DELETE; a single pin is removed with DELETE
// on this path plus "/" and the pin's id.
const QString kPins = QStringLiteral("/api/v1/chat-groups/7/message-pins");

// `id` is the pin's own id, the one used in paths and in the list's object names, while
// `messageId` and `sequence` point to the pinned message. The sender is the same u7 that show()
// gives the group's messages.
nlohmann::json pinJson(const std::string &id, const std::string &messageId, qint64 sequence,
                       const std::string &preview)
{
    return {{"id", id},
            {"provider_message_id", messageId},
            {"provider_message_sequence", sequence},
            {"sender_im_user_id", "u7"},
            {"sender_display_name", "小林"},
            {"message_kind", "text"},
            {"preview_text", preview}};
}

// Runs the page against a fake HTTP server for the group and its pins and a fake client for the
// messages. `world` comes first among the members so that it outlives the window and the toast
// log.
class ConversationPinsPageTest : public ::testing::Test
{
protected:
    // A group of 40 messages of one to six lines (a row's place is not its
    // index's share of the extent), pinned as `pins` says, seen as `role`.
    ConversationPage *show(const std::string &role, const nlohmann::json &pins)
    {
        // The role in the group's detail decides whether the page offers managing pins. The detail
        // and the pins are registered before the page is made, because it reads them while it
        // loads.
        nlohmann::json detail = groupDetailJson(7, world.group.targetId);
        detail["membership"]["role"] = role;
        world.server.on("GET", QStringLiteral("/api/v1/chat-groups/7"),
                        FakeReply::envelope(detail));
        world.server.on("GET", kPins, FakeReply::envelope(pins));
        QList<ImMessagePtr> history;
        // Row i holds message "m<i>" with sequence 100 + i, so a pin of m6 carries 106 and belongs
        // to row 6. The repeat count varies with i: row 21 has 147 % 6 = 3 sentences, row 30 has
        // none.
        for (int i = 0; i < 40; ++i) {
            const QString text = QStringLiteral("第%1条 ").arg(i) +
                                 QStringLiteral("今天天气不错，一起去公园散步吧。")
                                     .repeated((i * 7) % 6 + (i < 10 ? 4 : 0));
            ImMessage m = *chatMessage(world.group, QStringLiteral("m%1").arg(i), i, false, text);
            m.senderImUserId = QStringLiteral("u7");
            m.sequence = 100 + i;
            history.append(makeImMessage(std::move(m)));
        }
        world.fake->messages = history;

        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *scope = new ProviderScope(world.container());
        layout->addWidget(scope);
        // Sheets and dialogs animate on the world's clock, so they move only when until() or a
        // test advances it.
        setOverlayClock(new OverlayLayer(window.get()), world.clock.get());
        ConversationPageArgs args;
        args.conversation = world.group;
        args.chatGroupId = 7;
        auto *page = new ConversationPage(world.container(), std::move(args));
        scope->setChild(page);
        window->resize(480, 720);
        window->show();
        world.settle(*page->state());
        // The pins are read to the end here, so the banner can be checked as soon as show()
        // returns.
        runTask(page->state()->refreshGroupMessagePin());
        // The group context's own pin read may still be answering.
        waitUntil([&] { return world.networkQuiet(); });
        drainEvents();
        toasts = std::make_unique<ToastLog>(*page->state());
        return page;
    }
    nlohmann::json threePins() const
    {
        // The pins sit on rows 6, 21 and 30 in this order, which is the order the banner steps
        // through. Version 4 is the one an unpin request has to send back.
        return {{"items",
                 {pinJson("p1", "m6", 106, "第6条"), pinJson("p2", "m21", 121, "第21条"),
                  pinJson("p3", "m30", 130, "第30条")}},
                {"pin_version", 4}};
    }
    // Lets work and animations run, moving the clock a frame at a time.
    bool until(const std::function<bool()> &done)
    {
        // Up to 300 frames of 16 ms, or 4.8 s on the test's clock, which leaves room for a fetch,
        // a closing sheet and a scroll in one wait.
        for (int frame = 0; frame < 300; ++frame) {
            // Replies come over loopback: they get a moment of real time
            // before the clock moves. Closed sheets go with deleteLater,
            // which this also runs.
            if (waitUntil(done, 5ms))
                return true;
            world.advance(16ms);
        }
        return done();
    }
    bool centred(ConversationPage *page, int row) const
    {
        // The whole row has to be visible and its middle within one pixel of the viewport's. Rows
        // near either end of the history cannot meet this, as the scroll stops there.
        ConversationMessageTimeline *timeline = page->timeline();
        const QRect shown = timeline->rowRect(row);
        return timeline->viewport()->rect().contains(shown) &&
               std::abs(shown.center().y() - timeline->viewport()->rect().center().y()) <= 1;
    }
    GroupPinnedMessageListSheet *sheet() const
    {
        // Searched for on every call instead of being kept, so the result turns null once a closed
        // sheet has been deleted. Callers test it before using it.
        return window->findChild<GroupPinnedMessageListSheet *>();
    }
    void picture(const QString &name, QWidget *widget) const
    {
        if (widget)
            saveSnapshots(*widget, name);
    }

    ConversationPageWorld world;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<ToastLog> toasts;
};

TEST_F(ConversationPinsPageTest, TheBannerShowsThePinAndATapGoesToTheNextPinsRow)
{
    ConversationPage *page = show("member", threePins());
    GroupPinnedMessageBanner *banner = page->pinBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->lineText(), QStringLiteral("置顶消息: 第6条"));
    EXPECT_EQ(banner->sequenceLabel()->text(), QStringLiteral("#106"));
    EXPECT_EQ(banner->countLabel()->text(), QStringLiteral("1/3"));
    EXPECT_TRUE(banner->listButton()->isVisible());
    EXPECT_EQ(banner->listButton()->toolTip(), QStringLiteral("查看全部置顶消息"));
    EXPECT_EQ(banner->accessibleName(), QStringLiteral("置顶消息: 第6条 #106 1/3"));
    EXPECT_EQ(banner->stripe()->segmentCount(), 3);
    EXPECT_EQ(banner->stripe()->highlightedSegment(), 0);
    picture(QStringLiteral("conversation_pin_banner"), window.get());

    // Rows of different heights: each tap ends with the pin's row in the middle.
    const struct
    {
        int row;
        QString count;
    } steps[] = {
        {21, QStringLiteral("2/3")}, {30, QStringLiteral("3/3")}, {6, QStringLiteral("1/3")}};
    // The banner starts on the first pin, and a tap goes to the one after it: rows 21 and 30, then
    // round to row 6. The position shown changes along with it, from 1/3 to 2/3, 3/3 and back to
    // 1/3.
    for (const auto &step : steps) {
        QTest::mouseClick(banner, Qt::LeftButton, {}, QPoint(40, banner->height() / 2 + 6));
        EXPECT_TRUE(until([&] { return centred(page, step.row); })) << step.row;
        EXPECT_EQ(banner->countLabel()->text(), step.count);
    }
    EXPECT_TRUE(toasts->texts.isEmpty());
    // All three messages were loaded already, so none had to be looked up by sequence.
    EXPECT_TRUE(world.client->sequenceLookups.isEmpty());

    // One pin: no position and no list button; a tap jumps to it.
    world.server.on("GET", kPins,
                    FakeReply::envelope(
                        {{"items", {pinJson("p2", "m21", 121, "第21条")}}, {"pin_version", 5}}));
    // The new answer takes effect only when the pins are read again.
    runTask(page->state()->refreshGroupMessagePin());
    drainEvents();
    EXPECT_FALSE(banner->countLabel()->isVisible());
    EXPECT_FALSE(banner->listButton()->isVisible());
    // With a single pin the position is left out of the accessible name as well.
    EXPECT_EQ(banner->accessibleName(), QStringLiteral("置顶消息: 第21条 #121"));
}

TEST_F(ConversationPinsPageTest, APinNotLoadedYetIsFetchedInsertedAndScrolledTo)
{
    nlohmann::json pins = threePins();
    // Sequence 50 lies below the loaded range of 100 to 139, so this pin's message is not in the
    // timeline.
    pins["items"][0] = pinJson("p0", "old", 50, "很久以前");
    ConversationPage *page = show("member", pins);
    // Its time of -60 and its sequence of 50 both come before row 0, so once fetched it has to
    // become the first row.
    ImMessage old = *chatMessage(world.group, QStringLiteral("old"), -60, false,
                                 QStringLiteral("很久以前的一条"));
    old.senderImUserId = QStringLiteral("u7");
    old.sequence = 50;
    // What the fake client answers when sequence 50 is looked up.
    world.client->sequenced = QHash<qint64, ImMessagePtr>{{50, makeImMessage(old)}};
    const int rowsBefore = page->timeline()->count();
    // Away from the top, so reaching row 0 means a real scroll.
    ASSERT_GT(page->timeline()->verticalScrollBar()->value(), 0);

    // The banner starts on p0 itself, so it takes three taps to come round to it: p2, p3, then p0.
    page->pinBanner()->click(); // p2
    ASSERT_TRUE(until([&] { return centred(page, 21); }));
    page->pinBanner()->click(); // p3
    ASSERT_TRUE(until([&] { return centred(page, 30); }));
    page->pinBanner()->click(); // p0, not loaded
    ASSERT_TRUE(until([&] { return page->timeline()->count() == rowsBefore + 1; }));
    // One lookup, asking for just the missing sequence; the taps on p2 and p3 caused none.
    EXPECT_EQ(world.client->sequenceLookups, QList<QList<qint64>>{{50}});
    EXPECT_EQ(page->state()->messages().first()->providerMessageId, QStringLiteral("old"));
    // The first row has nothing above it and cannot reach the middle, so being fully visible is
    // enough.
    EXPECT_TRUE(until([&] {
        return page->timeline()->viewport()->rect().contains(page->timeline()->rowRect(0));
    }));
    EXPECT_TRUE(toasts->texts.isEmpty());
}

TEST_F(ConversationPinsPageTest, TheListSheetUnpinsOneForManagersAndOnlyListsForMembers)
{
    ConversationPage *member = show("member", threePins());
    member->pinBanner()->listButton()->click();
    ASSERT_TRUE(until([&] { return sheet() && sheet()->isVisible(); }));
    EXPECT_EQ(sheet()->header()->text(), QStringLiteral("置顶消息 (3)"));
    // A member's sheet has neither the button for unpinning all nor one on a tile.
    EXPECT_EQ(sheet()->unpinAllButton(), nullptr);
    EXPECT_EQ(sheet()->findChild<QToolButton *>(QStringLiteral("im_group_message_pin_unpin_p1")),
              nullptr);
    // A tile jumps to its message and the sheet closes.
    auto *tile =
        sheet()->findChild<QAbstractButton *>(QStringLiteral("im_group_message_pin_list_item_p2"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->accessibleName(), QStringLiteral("第21条，小林"));
    tile->click();
    // The sheet has to be gone and the row centred at the same moment. The state's own flag is
    // checked next, since it is separate from the widget.
    EXPECT_TRUE(until([&] { return !sheet() && centred(member, 21); }));
    EXPECT_FALSE(member->state()->pins().listOpen);

    // Ends the member's page before show() replaces the server's answers, so it cannot read the
    // owner's. `member` and `tile` are dangling from here on, and sheet() searches the new window.
    window.reset();
    ConversationPage *owner = show("owner", threePins());
    owner->pinBanner()->listButton()->click();
    ASSERT_TRUE(until([&] { return sheet() && sheet()->isVisible(); }));
    ASSERT_TRUE(sheet()->unpinAllButton());
    EXPECT_EQ(sheet()->unpinAllButton()->text(), QStringLiteral("取消全部置顶"));
    auto *sheetSurface = window->findChild<OrvatBottomSheet *>();
    ASSERT_TRUE(sheetSurface);
    // Measured only after the opening animation has finished, as the visible part is still growing
    // until then.
    ASSERT_TRUE(until([&] { return sheetSurface->progress() >= 1.0; }));
    // The sheet may take up to 72% of the window: at a height of 720 that is 518, plus one pixel
    // for rounding.
    EXPECT_LE(sheetSurface->visibleRect().height(), int(window->height() * 0.72) + 1);
    picture(QStringLiteral("conversation_pin_list"), sheetSurface);
    // Opening it again while it is open does nothing.
    owner->openPinnedMessageList();
    drainEvents();
    EXPECT_EQ(window->findChildren<GroupPinnedMessageListSheet *>().size(), 1);

    // The answer leaves p2 out and has empty previews, so the preview expected on the banner at
    // the end cannot come from it.
    world.server.on("DELETE", kPins + QStringLiteral("/p2"),
                    FakeReply::envelope(
                        {{"items", {pinJson("p1", "m6", 106, ""), pinJson("p3", "m30", 130, "")}},
                         {"pin_version", 5}}));
    auto *unpin =
        sheet()->findChild<QToolButton *>(QStringLiteral("im_group_message_pin_unpin_p2"));
    ASSERT_TRUE(unpin);
    EXPECT_EQ(unpin->toolTip(), QStringLiteral("取消置顶"));
    unpin->click();
    ASSERT_TRUE(until([&] { return toasts->texts.contains(QStringLiteral("已取消置顶")); }));
    EXPECT_TRUE(until([&] { return !sheet(); }));
    const QList<RecordedRequest> sent = world.server.requestsTo("DELETE", kPins + "/p2");
    ASSERT_EQ(sent.size(), 1);
    // The request names the version the list was read with, 4 from threePins(), in the quoted form
    // of an ETag.
    EXPECT_EQ(sent[0].header("if-match"), QByteArray("\"4\""));
    // The banner shows the first pin, with the previews it knew.
    EXPECT_TRUE(until([&] { return owner->pinBanner()->countLabel()->text() == "1/2"; }))
        << owner->pinBanner()->countLabel()->text().toStdString();
    // The first of the two remaining pins is p1, hence row 6's text with the position 1/2.
    EXPECT_EQ(owner->pinBanner()->lineText(), QStringLiteral("置顶消息: 第6条"));
}

TEST_F(ConversationPinsPageTest, UnpinningAllAsksFirstAndOnlyTheConfirmationSends)
{
    ConversationPage *page = show("owner", threePins());
    world.server.on("DELETE", kPins,
                    FakeReply::envelope({{"items", nlohmann::json::array()}, {"pin_version", 5}}));
    const auto dialog = [&]() -> OrvatAlertDialog * {
        return window->findChild<OrvatAlertDialog *>();
    };
    // Uses dialog() without a check, so it may be called only while the dialog is open. It returns
    // null when no action has that label.
    const auto button = [&](const QString &label) -> QPushButton * {
        for (QWidget *action : dialog()->actions()) {
            auto *b = qobject_cast<QPushButton *>(action);
            if (b && b->text() == label)
                return b;
        }
        return nullptr;
    };

    // Cancelling comes first because it has to leave the pins in place: the second round opens the
    // same list again and confirms.
    for (const bool confirm : {false, true}) {
        page->pinBanner()->listButton()->click();
        ASSERT_TRUE(until([&] { return sheet() && sheet()->isVisible(); }));
        sheet()->unpinAllButton()->click();
        // The sheet closes and the dialog takes its place, so both are awaited together.
        ASSERT_TRUE(until([&] { return !sheet() && dialog() && dialog()->isVisible(); }));
        auto *content = qobject_cast<QLabel *>(dialog()->contentWidget());
        ASSERT_TRUE(content);
        // The number is the count of pins about to go. It is 3 in both rounds, which also shows
        // that cancelling removed nothing.
        EXPECT_TRUE(content->text().contains(QStringLiteral("将取消当前 3 条置顶消息。")));
        if (confirm)
            picture(QStringLiteral("conversation_pin_unpin_all"), dialog());
        // While it is open, another request for it does nothing.
        page->confirmAndUnpinAll();
        drainEvents();
        // The page was just asked to confirm a second time, and there is still only the one
        // dialog.
        EXPECT_EQ(window->findChildren<OrvatAlertDialog *>().size(), 1);
        button(confirm ? QStringLiteral("确认取消") : QStringLiteral("取消"))->click();
        ASSERT_TRUE(until([&] { return !dialog(); }));
        if (confirm) {
            // The dialog can be gone before the request arrives, so the confirming round waits for
            // it.
            EXPECT_TRUE(until([&] { return world.server.count("DELETE", kPins) == 1; }));
        }
        // The server counts over the whole test: 0 after the cancelled round and 1 in total after
        // the confirmed one.
        EXPECT_EQ(world.server.count("DELETE", kPins), confirm ? 1 : 0);
    }
    // The answer holds no pins, and without any the banner hides.
    ASSERT_TRUE(until([&] { return !page->pinBanner()->isVisible(); }));
    // Exactly one toast, so the cancelled round raised none.
    EXPECT_EQ(toasts->texts, QStringList{QStringLiteral("已取消全部置顶")});
}

TEST_F(ConversationPinsPageTest, TheMenuOffersPinningToManagersAndTheEntryPinsTheMessage)
{
    ConversationPage *page = show("owner", threePins());
    // Sequence 139 is 100 + 39, the last row's message. The new pin comes first in the answer,
    // which is why the banner is expected to show it.
    world.server.on(
        "POST", kPins,
        FakeReply::envelope(
            {{"items", {pinJson("p9", "m39", 139, ""), pinJson("p1", "m6", 106, "第6条")}},
             {"pin_version", 5}}));
    ConversationMessageTimeline *timeline = page->timeline();
    // With 40 rows this is row 39, message m39, at the end of the history where the page opens.
    const int last = timeline->count() - 1;
    QTest::mouseClick(timeline->viewport(), Qt::LeftButton, {},
                      timeline->bubbleRect(last).center());
    drainEvents();
    ASSERT_TRUE(page->messageMenu()->overlay()->isShown());
    QToolButton *pin = nullptr;
    for (QToolButton *cell :
         page->messageMenu()->overlay()->barrier()->findChildren<QToolButton *>()) {
        // Found by name and not by position, so the test does not depend on where the entry stands
        // in the grid.
        if (cell->accessibleName() == QStringLiteral("置顶"))
            pin = cell;
    }
    ASSERT_TRUE(pin);
    pin->click();
    ASSERT_TRUE(until([&] { return toasts->texts.contains(QStringLiteral("消息已置顶")); }));
    EXPECT_EQ(world.server.count("POST", kPins), 1);
    // The banner follows on the page's next refresh, which may come after the toast.
    EXPECT_TRUE(until([&] {
        // The answer's preview for m39 is empty, so the line is filled from the loaded message.
        // That text goes on after "第39条", hence the comparison of the start only.
        return page->pinBanner()->lineText().startsWith(QStringLiteral("置顶消息: 第39条"));
    })) << page->pinBanner()->lineText().toStdString();
}

} // namespace

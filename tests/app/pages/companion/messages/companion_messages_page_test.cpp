// The service messages of an order against a loopback service: the order's
// summary and its failure, a page of bubbles and the pages before it, when
// sending is possible, what a send clears and keeps, the keys of the line and
// its input method, and where the page leads.
#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/pages/companion/messages/companion_message_input.h"
#include "app/pages/companion/messages/companion_message_list.h"
#include "app/pages/companion/messages/companion_messages_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/components/companion_order/companion_booking_fixture.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The loopback server answers by these paths. The id 7 in both has to match the one in the route
// the screen opens, and the two reads sit under different API versions.
const QString kBooking = QStringLiteral("/api/v2/companion/bookings/7");
const QString kMessages = QStringLiteral("/api/v1/companion/bookings/7/messages");

// One item of a page in the service's JSON. The timestamp is the same for each message, so it says
// nothing about order: tests list the newest first themselves.
json message(const char *id, const char *sender, const char *name, const std::string &text)
{
    return {{"id", id},
            {"sender_user_id", sender},
            {"sender_name", name},
            {"text", text},
            {"created_at", "2026-12-16T07:20:00Z"}};
}

// What the loopback service currently holds. The handlers read it at request time, so a test can
// change a field after the page has opened and the next request sees the change.
struct MessagesWorld
{
    json booking = test::companionBookingJson(
        {{"status", "BOOKED"}, {"allowed_actions", {"cancel", "messages"}}});
    // Any value other than 200 makes the booking read fail with this HTTP status, while the
    // messages go on being served.
    int bookingStatus = 200;
    // The newest page, then the one before it (cursor "c2").
    json latest = json::array({
        message("m3", "42", "星河旅人", "好的，八点见"),
        message("m2", "7", "小周", "我会在一号入口等你们"),
        message("m1", "abc", "  ", "收到"),
    });
    json earlier = json::array({message("m0", "7", "小周", "你好，我是小周")});
    QList<FakeReply> sends; // answers of POST, in turn; then success

    // Chooses the page by cursor: "c2" gives the earlier messages and a null next_cursor, which
    // ends the chain; a request without a cursor gets the newest ones and "c2" to go on with.
    // Because "c2" is sent even when latest is empty, an empty newest page still offers earlier
    // messages.
    FakeReply page(const RecordedRequest &r) const
    {
        if (r.query.queryItemValue(QStringLiteral("cursor")) == QLatin1String("c2"))
            return FakeReply::envelope({{"items", earlier}, {"next_cursor", nullptr}});
        return FakeReply::envelope({{"items", latest}, {"next_cursor", "c2"}});
    }
};

// The messages page of booking 7 in a routed window, served from a MessagesWorld. Construction
// returns after waiting for the list and for the order's summary or its error, so a test starts
// from a loaded page even when its order cannot be read.
class MessagesScreen : public test::RoutedPageScreen
{
public:
    explicit MessagesScreen(const std::function<void(MessagesWorld &)> &prepare = {},
                            QSize size = QSize(390, 760))
        : world(std::make_shared<MessagesWorld>())
    {
        // Runs before the page is opened, so the very first requests already meet the changed
        // world. An empty std::function would throw if called, hence the check.
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &) {
                // Stands in for the pages that the messages page leads to: a label showing the uri
                // it was opened with, found by the name "pushed". A test can read the destination
                // without building the real page.
                const auto label = [](const RouteState &state) {
                    auto *shown = new QLabel(state.uri);
                    shown->setObjectName(QStringLiteral("pushed"));
                    return shown;
                };
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id/messages"),
                          .builder =
                              [](const RouteState &state) {
                                  // The pattern above names booking_id, so a matched route has the
                                  // parameter and it can be dereferenced.
                                  return new CompanionMessagesPage(
                                      *state.pathParameter(QStringLiteral("booking_id")));
                              }},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder = label},
                    Route{.path = QStringLiteral("/mine/help"), .builder = label},
                };
            },
            size);
        // The handlers get their own reference to the world. The server belongs to the base class
        // and so outlives this class's members; a handler must not depend on the `world` member
        // still being there.
        std::shared_ptr<MessagesWorld> shared = world;
        open(QStringLiteral("/companion/bookings/7/messages"), [this, shared] {
            server.on("GET", kBooking, [shared](const RecordedRequest &) {
                if (shared->bookingStatus != 200)
                    return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"),
                                               shared->bookingStatus);
                return FakeReply::envelope(shared->booking);
            });
            server.on("GET", kMessages,
                      [shared](const RecordedRequest &r) { return shared->page(r); });
            // Queued answers are used up in order, then each send succeeds with an empty object. A
            // test therefore lists just the answers that matter to it, such as one failure before
            // a retry that works.
            server.on("POST", kMessages, [shared](const RecordedRequest &) {
                if (!shared->sends.isEmpty())
                    return shared->sends.takeFirst();
                return FakeReply::envelope(json::object());
            });
        });
        // The messages and the order are read apart; either may come first.
        waitFor([this] {
            // The page may not be built yet, so it is tested for null first. The list being the
            // shown state means that the messages are neither loading nor failed.
            return page() && page()->shownMessageState() == page()->list() && orderShown();
        });
    }

    std::shared_ptr<MessagesWorld> world;

    CompanionMessagesPage *page() const
    {
        // Qualified because this class's own page() hides the base's template of the same name.
        return test::RoutedPageScreen::page<CompanionMessagesPage>();
    }
    const QList<CompanionMessageRow> &rows() const
    {
        return page()->list()->messageModel()->rows();
    }
    // Flattens the rows to one string each, so that order, sender and text can be compared
    // together: a message becomes "sender|text", any other row its label.
    QStringList labels() const
    {
        QStringList texts;
        for (const CompanionMessageRow &row : rows())
            texts << (row.kind == CompanionMessageRow::Kind::Message
                          ? row.sender + QStringLiteral("|") + row.message.text
                          : CompanionMessageModel::labelOf(row));
        return texts;
    }
    // First row of the kind, or -1 if there is none. Rows shift when a page is replaced, so look
    // the number up again after each change instead of keeping it.
    int rowOf(CompanionMessageRow::Kind kind) const
    {
        for (int i = 0; i < rows().size(); ++i)
            if (rows()[i].kind == kind)
                return int(i);
        return -1;
    }
    void clickRow(int row)
    {
        QListView *list = page()->list();
        // A row outside the viewport has no spot to click, so it is scrolled into view before its
        // rectangle is taken. The click goes to the viewport because visualRect is in viewport
        // coordinates.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }
    // Requests come in the order they were made: first() is the read at opening, last() the most
    // recent. Tests note the size beforehand and compare afterwards.
    QList<RecordedRequest> pageReads() const { return server.requestsTo("GET", kMessages); }
    QList<RecordedRequest> sent() const { return server.requestsTo("POST", kMessages); }
    // Chinese arrives committed by the input method.
    void type(const QString &text)
    {
        CompanionMessageInput *input = page()->input();
        input->setFocus();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        // sendEvent delivers before it returns, so the event may live on the stack and the text is
        // in the field when this method ends. A further call adds to what is already there.
        QCoreApplication::sendEvent(input, &commit);
    }
    void pressEnter(Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(page()->input(), Qt::Key_Return, modifiers);
    }
    bool runnerBusy() { return container().read(companionCommandsProvider).isLoading(); }
    // The order's summary, or its failure, is on screen.
    bool orderShown() const
    {
        // The widget may be missing or merely hidden; both count as not shown. Accepting either of
        // the two names lets screens with a failing order finish their construction.
        const auto shown = [this](const char *name) {
            auto *widget = page()->findChild<QWidget *>(QLatin1String(name));
            return widget && widget->isVisible();
        };
        return shown("companion-messages-summary-row") || shown("companion-messages-summary-error");
    }
};

TEST(CompanionMessagesPage, ShowsTheOrderAndItsNewestPageAsBubbles)
{
    MessagesScreen screen;
    CompanionMessagesPage *page = screen.page();
    EXPECT_EQ(page->scaffold()->title(), QStringLiteral("服务沟通"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("companion-messages-summary-title"))->text(),
              QStringLiteral("上海迪士尼一日陪玩"));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("companion-messages-summary-line"))->text(),
              QStringLiteral("待出行 · 2026-12-20 09:00（北京时间）"));

    // Newest first as received; own ones are "我"; a blank, unknown sender is a participant.
    EXPECT_EQ(
        screen.labels(),
        (QStringList{QStringLiteral("我|好的，八点见"), QStringLiteral("小周|我会在一号入口等你们"),
                     QStringLiteral("服务参与人|收到"), QStringLiteral("查看更早消息")}));
    // Ownership follows the sender id, not the name: the message from 42 counts as the user's own
    // and shows "我" in place of the name the service sent, the one from 7 does not.
    EXPECT_TRUE(screen.rows()[0].own);
    EXPECT_FALSE(screen.rows()[1].own);
    // The newest page is asked for by leaving the cursor out altogether, not by sending an empty
    // one.
    EXPECT_FALSE(screen.pageReads().first().query.hasQueryItem(QStringLiteral("cursor")));

    // The line is open: no notice.
    EXPECT_TRUE(page->sendNotice()->isHidden());
    EXPECT_TRUE(page->input()->isEnabled());
    EXPECT_TRUE(page->sendButton()->isEnabled());
}

TEST(CompanionMessagesPage, SendersShowTheUsersRemarkOnlyForANumericId)
{
    MessagesScreen screen;
    // Taken by reference from the page's own container: the names change after the rows are on
    // screen, so the rows have to relabel themselves.
    UserDisplayNameData &names = *screen.container().read(userDisplayNameDataProvider);
    names.setNames(std::make_shared<UserDisplayNames>(
        QHash<QString, QString>{{QStringLiteral("7"), QStringLiteral("周师傅")},
                                {QStringLiteral("abc"), QStringLiteral("不该出现")},
                                {QStringLiteral("42"), QStringLiteral("自己")}},
        QHash<QString, QString>{}, QHash<qint64, QString>{}));
    // Row 1 is the one expected to change, so its new name shows that the update has arrived. Only
    // then does it mean something that rows 0 and 2 kept theirs, although the map has entries for
    // "42" and "abc" too.
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.rows()[1].sender == QStringLiteral("周师傅"); }));
    EXPECT_EQ(screen.rows()[0].sender, QStringLiteral("我"));
    EXPECT_EQ(screen.rows()[2].sender, QStringLiteral("服务参与人"));
    // With the remarks gone the service's name returns, so a remark must be laid over the received
    // name and not replace it.
    names.setNames(std::make_shared<UserDisplayNames>());
    EXPECT_TRUE(screen.waitFor([&] { return screen.rows()[1].sender == QStringLiteral("小周"); }));
}

TEST(CompanionMessagesPage, BubblesKeepToTheirSideAndTo86PercentOfTheWidth)
{
    // Row 0 is a long message of the user's own, row 1 twice that text from the other side, row 2
    // a single character. Together they cover both sides and both ends of the width range.
    MessagesScreen screen([](MessagesWorld &w) {
        const std::string longText =
            "我们大概八点十分到，孩子想先玩小飞象和旋转木马，然后再去看上午的巡游。"
            "如果排队太久的话，可以帮忙安排一下先后顺序吗？另外中午想在园区里吃饭，麻烦推荐。";
        w.latest = json::array({message("m9", "42", "星河旅人", longText),
                                message("m8", "7", "小周", longText + longText),
                                message("m7", "7", "小周", "好")});
    });
    CompanionMessageListView *list = screen.page()->list();
    const int width = list->viewport()->width();
    // The share is measured on the viewport less the inset on both sides. With 300 usable pixels a
    // long bubble must be wider than 210 and at most 258, plus one for rounding, and the short one
    // below 90.
    const qreal usable = width - 2 * CompanionMessageListView::sideInset;
    const QRect own = list->bubbleRect(0);
    const QRect other = list->bubbleRect(1);
    const QRect shortOther = list->bubbleRect(2);
    for (const QRect &bubble : {own, other}) {
        EXPECT_LE(bubble.width(), usable * 0.86 + 1);
        EXPECT_GT(bubble.width(), usable * 0.7) << "a long text fills its bubble's width";
    }
    // QRect::right() is the last pixel inside, hence the extra 1: in a viewport 100 wide with an
    // inset of 10, a bubble flush with its side ends at pixel 89.
    EXPECT_EQ(own.right(), width - CompanionMessageListView::sideInset - 1);
    EXPECT_EQ(other.left(), CompanionMessageListView::sideInset);
    EXPECT_GT(other.height(), own.height()) << "twice the text wraps to more lines";
    EXPECT_LT(shortOther.width(), usable * 0.3) << "a short text keeps a small bubble";

    test::saveSnapshots(screen.window(), QStringLiteral("companion_messages_page_long"));
}

TEST(CompanionMessagesPage, EarlierMessagesReplaceThePageUntilTheNewestIsAskedForAgain)
{
    MessagesScreen screen;
    screen.clickRow(screen.rowOf(CompanionMessageRow::Kind::Earlier));
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.labels().contains(QStringLiteral("小周|你好，我是小周")); }));
    // The page's own cursor and the one in the request are checked apart: the first drives what
    // the page shows, the second proves that the service was really asked for it.
    EXPECT_EQ(screen.page()->cursor(), QStringLiteral("c2"));
    EXPECT_EQ(screen.pageReads().last().query.queryItemValue(QStringLiteral("cursor")),
              QStringLiteral("c2"));
    // In place of the newest page, with the way back on top and nothing older.
    EXPECT_EQ(screen.labels(),
              (QStringList{QStringLiteral("返回最新消息"), QStringLiteral("小周|你好，我是小周")}));

    screen.clickRow(screen.rowOf(CompanionMessageRow::Kind::Latest));
    // Four rows are the three newest messages and the row leading to earlier ones; the earlier
    // page has just two, the way back and its single message.
    ASSERT_TRUE(screen.waitFor([&] { return screen.labels().size() == 4; }));
    EXPECT_FALSE(screen.page()->cursor().has_value());
    EXPECT_EQ(screen.labels().first(), QStringLiteral("我|好的，八点见"));

    // The keyboard reaches the same rows: Enter on "查看更早消息".
    QListView *list = screen.page()->list();
    // Enter acts on the list's current row, so the list takes the focus and the row is made
    // current first. Its index is looked up anew because the rows have been replaced twice by now.
    list->setFocus();
    list->setCurrentIndex(
        list->model()->index(screen.rowOf(CompanionMessageRow::Kind::Earlier), 0));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(screen.waitFor([&] { return screen.page()->cursor() == QStringLiteral("c2"); }));
}

TEST(CompanionMessagesPage, AnEmptyPageSaysSoAndAFailedPageOffersAReload)
{
    // The emptied page still carries the cursor "c2", so the hint about no messages stands
    // together with the row for earlier ones.
    MessagesScreen empty([](MessagesWorld &w) { w.latest = json::array(); });
    EXPECT_EQ(empty.labels(),
              (QStringList{QStringLiteral("暂无服务消息，可以在这里沟通集合时间和行程安排。"),
                           QStringLiteral("查看更早消息")}));

    // This screen opens normally and fails afterwards, so the error has to take the place of a
    // list that was already shown.
    MessagesScreen failing;
    failing.server.on("GET", kMessages,
                      FakeReply::envelope(nullptr, 40001, QStringLiteral("消息暂时无法读取"), 400));
    auto refreshing = failing.page()->refresh();
    // Leaving the list is not yet the failure, since the wait ends at whatever other state comes
    // first. The error text is therefore awaited separately.
    failing.waitFor([&] { return failing.page()->shownMessageState() != failing.page()->list(); });
    ASSERT_TRUE(failing.waitFor([&] { return !failing.page()->messageErrorText().isEmpty(); }));
    EXPECT_EQ(failing.page()->messageErrorText(), QStringLiteral("消息暂时无法读取"));
    // Counted after the failed read, so that the retry below has to account for exactly one more
    // request. The working handler must be back before the button is clicked.
    const int reads = failing.pageReads().size();
    std::shared_ptr<MessagesWorld> world = failing.world;
    failing.server.on("GET", kMessages,
                      [world](const RecordedRequest &r) { return world->page(r); });
    failing.page()->findChild<QPushButton *>(QStringLiteral("companion-messages-retry"))->click();
    ASSERT_TRUE(failing.waitFor([&] {
        return failing.pageReads().size() == reads + 1 &&
               failing.page()->shownMessageState() == failing.page()->list();
    }));
    EXPECT_EQ(failing.labels().size(), 4);
}

// Sending is closed in two different ways here: the order is known but does not list "messages",
// or it could not be read at all. Each has its own notice. The last part follows a failed order
// through its retry until the line opens.
TEST(CompanionMessagesPage, SendingNeedsAKnownOrderThatAllowsMessages)
{
    struct Case
    {
        const char *name;
        std::function<void(MessagesWorld &)> prepare;
        QString notice;
    };
    const Case cases[] = {
        {"without messages", [](MessagesWorld &w) { w.booking["allowed_actions"] = {"cancel"}; },
         QStringLiteral("当前不可发送消息，请返回预约查看权限或联系平台客服。")},
        {"order unreadable", [](MessagesWorld &w) { w.bookingStatus = 500; },
         QStringLiteral("预约状态未能更新，发送已暂停，请重试或联系平台客服。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessagesScreen screen(c.prepare);
        CompanionMessagesPage *page = screen.page();
        ASSERT_TRUE(screen.waitFor([&] { return !page->sendNotice()->isHidden(); }));
        EXPECT_EQ(page->sendNotice()->text(), c.notice);
        EXPECT_FALSE(page->input()->isEnabled());
        EXPECT_FALSE(page->sendButton()->isEnabled());
        // The messages stay readable.
        EXPECT_EQ(screen.rows().size(), 4);
        // Setting the text from code works on a disabled field, and calling send() directly goes
        // round the disabled button. What is tested is that send() itself refuses, not merely that
        // the controls are greyed out.
        page->input()->setPlainText(QStringLiteral("你好"));
        page->send();
        // There is no event to wait for when nothing should happen, so the screen is left to
        // settle before the absence of a request is checked.
        screen.settle();
        EXPECT_TRUE(screen.sent().isEmpty());
    }

    // While the order loads, sending waits; a failed order offers its retry.
    MessagesScreen screen([](MessagesWorld &w) { w.bookingStatus = 500; });
    CompanionMessagesPage *page = screen.page();
    ASSERT_TRUE(screen.waitFor([&] {
        return page->findChild<QWidget *>(QStringLiteral("companion-messages-summary-error"))
            ->isVisible();
    }));
    // The held reply keeps the retried read open, which makes the loading state last long enough
    // to be examined. The release further down answers it with the order, and the line opens.
    screen.world->bookingStatus = 200;
    screen.server.enqueue("GET", kBooking, FakeReply::held());
    page->findChild<QPushButton *>(QStringLiteral("companion-messages-retry-booking"))->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() > 0; }));
    screen.settle();
    EXPECT_EQ(page->sendNotice()->text(), QStringLiteral("正在确认预约状态，暂时无法发送消息。"));
    EXPECT_FALSE(page->input()->isEnabled());
    screen.server.release(FakeReply::envelope(screen.world->booking));
    ASSERT_TRUE(screen.waitFor([&] { return page->sendNotice()->isHidden(); }));
    EXPECT_TRUE(
        page->findChild<QWidget *>(QStringLiteral("companion-messages-summary-row"))->isVisible());
    EXPECT_TRUE(page->input()->isEnabled());
}

TEST(CompanionMessagesPage, EnterSendsTheTrimmedLineAndShowsTheNewestPage)
{
    MessagesScreen screen;
    CompanionMessagesPage *page = screen.page();
    // From an earlier page: the send brings the newest back.
    screen.clickRow(screen.rowOf(CompanionMessageRow::Kind::Earlier));
    // Both conditions are needed: the cursor says which page is asked for, the two rows that it
    // has arrived.
    ASSERT_TRUE(
        screen.waitFor([&] { return page->cursor().has_value() && screen.labels().size() == 2; }));
    // Taken after the earlier page was read, so a higher count can only come from a read made
    // later, after the send.
    const int reads = screen.pageReads().size();

    screen.type(QStringLiteral("  八点见"));
    screen.pressEnter();
    ASSERT_TRUE(screen.waitFor([&] { return screen.sent().size() == 1; }));
    const RecordedRequest request = screen.sent().first();
    // The whole body is compared: the two leading spaces are gone and no other field is sent
    // along.
    EXPECT_EQ(request.jsonBody(), json({{"text", "八点见"}}));
    EXPECT_TRUE(request.header("idempotency-key").has_value());
    // The send is over only when the page is no longer sending; the further read shows that the
    // list was asked for again.
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.pageReads().size() > reads && !page->isSending(); }));
    EXPECT_FALSE(page->cursor().has_value());
    EXPECT_FALSE(screen.pageReads().last().query.hasQueryItem(QStringLiteral("cursor")));
    EXPECT_TRUE(page->input()->toPlainText().isEmpty());
    ASSERT_TRUE(screen.waitFor([&] { return screen.labels().size() == 4; }));
}

TEST(CompanionMessagesPage, TextTypedDuringASendStays)
{
    // The POST stays unanswered until it is released, so the page can be observed in the middle of
    // a send.
    MessagesScreen screen([](MessagesWorld &w) { w.sends = {FakeReply::held()}; });
    CompanionMessagesPage *page = screen.page();
    screen.type(QStringLiteral("我到了"));
    page->sendButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() > 0; }));
    EXPECT_TRUE(page->isSending());
    EXPECT_FALSE(page->sendButton()->isEnabled());
    // The field stays open; a second Enter sends nothing while the first is on its way.
    EXPECT_TRUE(page->input()->isEnabled());
    screen.type(QStringLiteral("，在一号入口"));
    screen.pressEnter();
    screen.settle();
    EXPECT_EQ(screen.sent().size(), 1);

    screen.server.release(FakeReply::envelope(json::object()));
    ASSERT_TRUE(screen.waitFor([&] { return !page->isSending(); }));
    // The field no longer equals what was sent, so nothing is cleared: the whole text stays,
    // including the first part that the service has already accepted.
    EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("我到了，在一号入口"));
    EXPECT_TRUE(page->sendButton()->isEnabled());
}

TEST(CompanionMessagesPage, AFailedSendKeepsTheTextAndItsKeyForTheRetry)
{
    MessagesScreen screen([](MessagesWorld &w) {
        // One failure is queued; the second POST finds the queue empty and succeeds.
        w.sends = {
            FakeReply::envelope(nullptr, 40901, QStringLiteral("当前订单状态不支持此操作"), 409)};
    });
    CompanionMessagesPage *page = screen.page();
    screen.type(QStringLiteral("请问几点集合"));
    screen.pressEnter();
    // isSending() is false before a send starts as well as after it ends, so the number of
    // requests is needed to tell the two apart.
    ASSERT_TRUE(screen.waitFor([&] { return !page->isSending() && screen.sent().size() == 1; }));
    EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("请问几点集合"));
    EXPECT_TRUE(screen.waitFor([&] {
        return page->scaffold()->errorBannerText() == QStringLiteral("当前订单状态不支持此操作");
    }));

    screen.pressEnter();
    ASSERT_TRUE(screen.waitFor([&] { return !page->isSending() && screen.sent().size() == 2; }));
    // The same idempotency key marks the second request as a repeat of the first, so a service
    // that did take the first one can avoid storing the message twice.
    EXPECT_EQ(screen.sent()[1].header("idempotency-key"),
              screen.sent()[0].header("idempotency-key"));
    ASSERT_TRUE(screen.waitFor([&] { return page->input()->toPlainText().isEmpty(); }));
}

TEST(CompanionMessagesPage, TheLineBreaksWithShiftEnterAndNeverSendsBlanks)
{
    MessagesScreen screen;
    CompanionMessagesPage *page = screen.page();
    screen.type(QStringLiteral("   "));
    screen.pressEnter();
    screen.settle();
    EXPECT_TRUE(screen.sent().isEmpty());
    // The blanks are refused but not removed: a send that never happened leaves the field as it
    // was.
    EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("   "));

    page->input()->clear();
    screen.type(QStringLiteral("第一行"));
    screen.pressEnter(Qt::ShiftModifier);
    screen.type(QStringLiteral("第二行"));
    screen.settle();
    EXPECT_TRUE(screen.sent().isEmpty());
    EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("第一行\n第二行"));

    // Enter while an input method composes only commits the composition.
    page->input()->clear();
    // The event carries "ni" as preedit text and commits nothing. Such text is not yet part of the
    // document, so an Enter taken for a send here would miss it.
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(page->input(), &composing);
    EXPECT_TRUE(page->input()->composing());
    // The first Enter turns the composition into ordinary text and stops there; it takes the
    // second one, with nothing being composed, to send "ni".
    screen.pressEnter();
    screen.settle();
    EXPECT_TRUE(screen.sent().isEmpty());
    EXPECT_FALSE(page->input()->composing());
    EXPECT_EQ(page->input()->toPlainText(), QStringLiteral("ni"));
    screen.pressEnter();
    EXPECT_TRUE(screen.waitFor([&] { return screen.sent().size() == 1; }));
    EXPECT_EQ(screen.sent().first().jsonBody(), json({{"text", "ni"}}));
}

TEST(CompanionMessagesPage, TheLineHoldsAtMost2000CharactersAndGrowsToFourLines)
{
    MessagesScreen screen;
    CompanionMessageInput *input = screen.page()->input();
    // Heights depend on the font, so they are compared with each other and not with fixed pixels:
    // two lines are taller than one, seven exactly as tall as four.
    const int oneLine = input->height();
    input->setPlainText(QStringLiteral("a\nb"));
    EXPECT_GT(input->height(), oneLine);
    input->setPlainText(QStringLiteral("1\n2\n3\n4"));
    const int fourLines = input->height();
    input->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    EXPECT_EQ(input->height(), fourLines);

    input->clear();
    // Of the 20 characters inserted next only 10 fit, since 1990 + 10 = 2000. The insertion is cut
    // at the limit and not rejected, so the field ends with exactly those 10.
    input->insertPlainText(QString(1990, QLatin1Char('x')));
    input->insertPlainText(QString(20, QChar(0x597D)));
    EXPECT_EQ(input->toPlainText().size(), CompanionMessageInput::maxLength);
    EXPECT_TRUE(input->toPlainText().endsWith(QString(10, QChar(0x597D))));
    // A character outside the basic plane is never split.
    input->clear();
    // The emoji takes two UTF-16 units, and 1999 + 2 = 2001 is over the limit. Keeping one unit
    // would fill the field to 2000 with half a character, so the emoji is dropped whole and 1999
    // remain.
    input->insertPlainText(QString(1999, QLatin1Char('x')));
    input->insertPlainText(QStringLiteral("😀"));
    EXPECT_EQ(input->toPlainText().size(), 1999);
}

TEST(CompanionMessagesPage, LeadsToTheOrderAndToTheHelpPage)
{
    struct Case
    {
        const char *button;
        QString location;
    };
    const Case cases[] = {
        {"companion-messages-summary-row", QStringLiteral("/companion/bookings/7")},
        {"companion-messages-open-booking", QStringLiteral("/companion/bookings/7")},
        {"companion-messages-help", QStringLiteral("/mine/help")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // A fresh screen for each button, because the click leads away from the page. The label is
        // then searched for in the window, since it belongs to the pushed route and not to the
        // messages page.
        MessagesScreen screen;
        screen.page()->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        ASSERT_TRUE(screen.waitFor([&] {
            auto *pushed = screen.window().findChild<QLabel *>(QStringLiteral("pushed"));
            return pushed && pushed->text() == c.location;
        }));
    }
}

TEST(CompanionMessagesPage, TheRoundHeaderButtonsKeepClearOfEachOtherAndOfTheEdge)
{
    // The narrow and the wide window are both checked, as the place of the buttons depends on the
    // room in the bar.
    for (const QSize size : {QSize(390, 760), QSize(1280, 820)}) {
        SCOPED_TRACE(size.width());
        MessagesScreen screen({}, size);
        auto *bar = screen.page()->findChild<QWidget *>(QStringLiteral("orvat_secondary_app_bar"));
        ASSERT_NE(bar, nullptr);
        const auto placed = [&](const char *name) {
            auto *button = screen.page()->findChild<QPushButton *>(QString::fromLatin1(name));
            // Both rectangles are mapped into the bar's coordinates, so they can be compared with
            // each other and with its edges whatever widgets lie between.
            return QRect(button->mapTo(bar, QPoint()), button->size());
        };
        const QRect help = placed("companion-messages-help");
        const QRect refresh = placed("companion-messages-refresh");
        // right() is the last pixel inside, so the gaps are counted in free pixels: in a bar 390
        // wide the last pixel is 389, and a circle ending at 381 leaves 8. Between the buttons,
        // 300 and 305 leave 4.
        EXPECT_GE(bar->width() - 1 - refresh.right(), 8) << "the refresh circle touches the edge";
        EXPECT_GE(refresh.left() - help.right() - 1, 4) << "the two circles touch";
        EXPECT_TRUE(bar->rect().contains(help) && bar->rect().contains(refresh));
    }
}

TEST(CompanionMessagesPage, RefreshReadsThePageAndTheOrderAgain)
{
    MessagesScreen screen;
    const int reads = screen.pageReads().size();
    const int bookingReads = screen.server.count("GET", kBooking);
    // The parent is measured because it has to shrink back once the notice shown above the line
    // during the reload is hidden.
    QWidget *bottomBar = screen.page()->scaffold()->bottom()->parentWidget();
    // The height of the open line, with no notice above it.
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->sendNotice()->isHidden(); }));
    screen.settle();
    const int bottomHeight = bottomBar->height();
    // Put at the front, since the service lists the newest first. The handler reads the same
    // world, so the next read returns it.
    screen.world->latest.insert(screen.world->latest.begin(), message("m4", "7", "小周", "新消息"));
    screen.page()->findChild<QPushButton *>(QStringLiteral("companion-messages-refresh"))->click();
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.labels().first() == QStringLiteral("小周|新消息"); }));
    // Exactly one more read of each: a refresh must neither skip the order nor ask twice.
    EXPECT_EQ(screen.pageReads().size(), reads + 1);
    EXPECT_EQ(screen.server.count("GET", kBooking), bookingReads + 1);
    // The notice shown while the order reloaded leaves no gap behind.
    ASSERT_TRUE(screen.waitFor([&] { return screen.page()->sendNotice()->isHidden(); }));
    // The layout may follow the hidden notice a little later, so the height is awaited and not
    // read at once.
    EXPECT_TRUE(screen.waitFor([&] { return bottomBar->height() == bottomHeight; }))
        << bottomBar->height() << " instead of " << bottomHeight;

    // F5 on the list does the same.
    screen.page()->list()->setFocus();
    QTest::keyClick(screen.page()->list(), Qt::Key_F5);
    // Counted from the same start as before: one read for the button, one for the key.
    EXPECT_TRUE(screen.waitFor([&] { return screen.pageReads().size() == reads + 2; }));
}

TEST(CompanionMessagesPage, Snapshots)
{
    MessagesScreen screen;
    test::saveSnapshots(screen.window(), QStringLiteral("companion_messages_page"));
    // An order without any allowed action closes the line, so this picture shows the notice above
    // a disabled field.
    MessagesScreen readOnly([](MessagesWorld &w) { w.booking["allowed_actions"] = json::array(); });
    readOnly.settle();
    test::saveSnapshots(readOnly.window(), QStringLiteral("companion_messages_page_read_only"));
}

} // namespace
} // namespace orvat

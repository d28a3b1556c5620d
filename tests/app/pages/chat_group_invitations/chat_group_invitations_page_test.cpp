/*
 * Drives the chat group invitations page in a routed window against a fake server, from loading
 * both lists to accepting an invitation and leaving the page. The screen class answers list reads
 * from two json members that it looks at when a request arrives, so a test changes the next read
 * by assigning to them. Loading is asynchronous: tests wait for cards, text or request counts
 * before they index or compare. Where the state between a request and its answer matters, the
 * reply is held, checked against and then released, in the order in which the page sends its
 * requests.
 */
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/paged_list/orvat_paged_list_model.h"
#include "app/components/common/paged_list/orvat_paged_list_view.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/constants/routes/app_routes.h"
#include "app/pages/chat_group_invitations/chat_group_invitation_cards.h"
#include "app/pages/chat_group_invitations/chat_group_invitations_page.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/label_page.h"
#include "tests/app/pages/support/routed_page_screen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kInvitations = QStringLiteral("/api/v1/me/chat-group-invitations");
// The 9 has to match the chat_group_id in invitationJson, because accepting such an invitation
// makes the page read this group.
const QString kGroup = QStringLiteral("/api/v1/chat-groups/9");

// Builds one invitation with defaults for user 42 as the invitee. The entries of `changes` are
// applied last, so a key that is already there is replaced and a new one is added:
// {{"application_id", 80}, {"counterpart_nickname", "Momo"}} adds the first and overwrites the
// second.
json invitationJson(qint64 id, const std::string &group, const std::string &status,
                    json changes = json::object())
{
    json out = {{"id", id},
                {"chat_group_id", 9},
                {"chat_group_name", group},
                {"counterpart_nickname", "周末探店"},
                {"status", status},
                {"inviter_user_id", 7},
                {"invitee_user_id", 42}};
    out.update(changes);
    return out;
}

// Wraps the items as a last page: has_more is false and there is no cursor, so one read gives the
// whole list.
json pageOf(json items)
{
    return {{"items", std::move(items)}, {"has_more", false}, {"next_cursor", nullptr}};
}

// The invitations page in a routed window, the service holding `incoming`
// and `outgoing` for user 42.
class InvitationsScreen : public RoutedPageScreen
{
public:
    // The server's replies are registered before the window is built and the location opened,
    // since the page starts reading its list once it is there.
    InvitationsScreen(const QString &location, json incomingItems, json outgoingItems)
        : incoming(std::move(incomingItems))
        , outgoing(std::move(outgoingItems))
    {
        server.on("GET", QStringLiteral("/api/v1/message-center/summary"),
                  FakeReply::envelope({{"system_message_unread_count", 0},
                                       {"announcement_unread_count", 0},
                                       {"incoming_friend_request_count", 0},
                                       {"group_notification_count", 0}}));
        // The handler captures `this` and picks the list while answering, so it sees later
        // assignments to the members. Both lists share one path and differ by the direction query;
        // a direction other than "incoming", or none, gets the outgoing list.
        server.on("GET", kInvitations, [this](const RecordedRequest &r) {
            const bool in =
                r.query.queryItemValue(QStringLiteral("direction")) == QStringLiteral("incoming");
            return FakeReply::envelope(pageOf(in ? incoming : outgoing));
        });
        build(
            {},
            [](ProviderContainer &c) {
                // The conversation and message routes lead to label pages, as the tests check
                // where the router ends up and not what is shown there.
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/chat-group-invitations"),
                          .builder =
                              [&c](const RouteState &state) {
                                  // Just the value "outgoing" opens the second tab; a missing or
                                  // unknown tab parameter falls back to index 0, the received
                                  // invitations.
                                  return new ChatGroupInvitationsPage(
                                      c, state.queryParameter(QStringLiteral("tab")) ==
                                                 QStringLiteral("outgoing")
                                             ? 1
                                             : 0);
                              }},
                    Route{.path = QStringLiteral("/conversations/:kind/:id"), .builder = labelPage},
                    Route{.path = QStringLiteral("/messages"), .builder = labelPage},
                };
            },
            {420, 760});
        open(location, {});
    }

    ChatGroupInvitationsPage *invitations() const { return page<ChatGroupInvitationsPage>(); }
    // Counts the recorded list reads for one direction. The path alone can't tell the two tabs
    // apart, so the query of each recorded request is compared.
    int loads(const char *direction) const
    {
        int n = 0;
        for (const RecordedRequest &r : server.requestsTo("GET", kInvitations))
            n += r.query.queryItemValue(QStringLiteral("direction")) == QLatin1String(direction);
        return n;
    }

    // What the next incoming read returns. Assigning here doesn't touch cards already on the page;
    // they change when the page reads again.
    json incoming;
    json outgoing;
};

// Reads what a screen reader gets for a row from the model, not from the card widget. `row` is a
// model row and not an item index, so callers find it with rowOf.
QString accessibleTextOf(const OrvatPagedListView *list, int row)
{
    return list->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
}

TEST(ChatGroupInvitationsPage, BothTabsShowTheirCardsWithNamesTheyCanBeReachedBy)
{
    // One row for each outcome checked below. 21 and 22 are both pending, but 22 has an
    // application_id, which is what takes its withdraw button away.
    const json outgoing = json::array({
        invitationJson(21, "周末徒步小分队", "pending", {{"counterpart_nickname", "阿青"}}),
        invitationJson(22, "周末徒步小分队", "pending",
                       {{"application_id", 80}, {"counterpart_nickname", "Momo"}}),
        invitationJson(23, "城市咖啡地图", "active", {{"application_id", 81}}),
        invitationJson(24, "城市咖啡地图", "rejected"),
        invitationJson(25, "城市咖啡地图", "superseded"),
    });
    InvitationsScreen screen(
        QStringLiteral("/chat-group-invitations?tab=incoming"),
        json::array({invitationJson(11, "桌游夜", "pending"),
                     invitationJson(12, "一个名字很长很长很长很长很长很长很长很长很长的群聊",
                                    "pending", {{"counterpart_nickname", "林间晚风"}})}),
        outgoing);
    ChatGroupInvitationsPage *page = screen.invitations();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabs()->currentIndex(), 0);
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("群申请"));
    EXPECT_EQ(page->appBar()->backButton()->accessibleName(), QStringLiteral("返回"));
    // The cards exist after the first read has been answered. Asserting the count here also keeps
    // the indexing of received[0] and received[1] within range.
    ASSERT_TRUE(screen.waitFor([&] { return page->incomingCards().size() == 2; }));
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("chat_group_invitations_received"));

    const QList<IncomingInvitationCard *> received = page->incomingCards();
    EXPECT_EQ(received[0]->accessibleName(), QStringLiteral("桌游夜"));
    EXPECT_EQ(received[0]->inviterLine(), QStringLiteral("周末探店 邀请你加入群聊"));
    EXPECT_EQ(received[0]->acceptButton()->text(), QStringLiteral("接受"));
    EXPECT_EQ(received[0]->rejectButton()->text(), QStringLiteral("拒绝"));
    EXPECT_TRUE(received[0]->acceptButton()->isVisibleTo(received[0]));
    // The fixture has no message field, so this note is the page's own default wording, built from
    // the group name.
    EXPECT_TRUE(
        received[0]->accessibleDescription().contains(QStringLiteral("附言：邀请你加入 桌游夜")));
    EXPECT_EQ(received[1]->inviterLine(), QStringLiteral("林间晚风 邀请你加入群聊"));
    // The row's text joins the card's name and its inviter line with a full-width comma, so both
    // can be heard without entering the card.
    EXPECT_EQ(accessibleTextOf(page->list(0), page->list(0)->rowOf(PagedRowKind::Item)),
              QStringLiteral("桌游夜，周末探店 邀请你加入群聊"));
    EXPECT_EQ(page->receivedHeader()->badge()->text(), QStringLiteral("2"));
    // The progress card exists from the start but stays hidden, as no invitation has been accepted
    // yet.
    EXPECT_FALSE(page->joinProgressCard()->isVisibleTo(page));

    page->tabs()->setCurrentIndex(1);
    // Moves the clock past the tab change before the page's own idea of the selected tab is
    // compared.
    screen.advance(std::chrono::milliseconds(300));
    EXPECT_EQ(page->selectedTab(), 1);
    ASSERT_TRUE(screen.waitFor([&] { return page->outgoingCards().size() == 5; }));
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("chat_group_invitations_sent"));
    // Listed in the order of the outgoing json, so expected[i] belongs to sent[i]. The button
    // shows for a row that is pending and has no application_id: of the five, just the first.
    const struct
    {
        const char *line;
        bool withdrawable;
    } expected[] = {
        {"邀请 阿青 · 待接受", true},
        {"邀请 Momo · 待接受", false}, // a join application: its managers decide
        {"邀请 周末探店 · 已接受", false},
        {"邀请 周末探店 · 已拒绝", false},
        {"邀请 周末探店 · 历史记录（已迁移）", false},
    };
    const QList<OutgoingInvitationCard *> sent = page->outgoingCards();
    // Safe to index by i, because the wait above made sure that there are five cards, one for each
    // expected row.
    for (int i = 0; i < int(std::size(expected)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i]->inviteeLine(), QString::fromUtf8(expected[i].line));
        EXPECT_EQ(sent[i]->withdrawButton()->isVisibleTo(sent[i]), expected[i].withdrawable);
    }
    // The object name ends in the invitation id, which lets a lookup pick out one row's button
    // among several with the same text.
    EXPECT_EQ(sent[0]->withdrawButton()->objectName(),
              QStringLiteral("cancel_chat_group_invitation_21"));
    EXPECT_EQ(sent[0]->withdrawButton()->text(), QStringLiteral("撤回"));
    EXPECT_EQ(
        page->findChildren<QAbstractButton *>(QStringLiteral("cancel_chat_group_invitation_22"))
            .size(),
        1)
        << "the card exists, its withdraw button stays hidden";
}

TEST(ChatGroupInvitationsPage, TheBadgeCountsTheLoadedInvitationsAndEmptyListsSaySo)
{
    // The ids run from 100 to 199, so no two rows share one. A hundred rows is enough for the
    // badge to stop giving the number and show "99+".
    json many = json::array();
    for (int i = 0; i < 100; ++i)
        many.push_back(invitationJson(100 + i, "群" + std::to_string(i), "pending"));
    InvitationsScreen screen(QStringLiteral("/chat-group-invitations?tab=incoming"), many,
                             json::array());
    ChatGroupInvitationsPage *page = screen.invitations();
    ASSERT_NE(page, nullptr);
    // The same label is kept and read again after the refresh, so the test follows one badge from
    // full to empty.
    QLabel *badge = page->receivedHeader()->badge();
    ASSERT_TRUE(screen.waitFor([&] { return badge->text() == QStringLiteral("99+"); }));
    EXPECT_TRUE(badge->isVisibleTo(page));

    // Everything answered elsewhere: the refresh empties the list and the badge goes.
    screen.incoming = json::array();
    auto *refresh =
        page->findChild<QAbstractButton *>(QStringLiteral("chat_group_invitations_refresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->accessibleName(), QStringLiteral("刷新申请"));
    // Taken before the click, so that a count above it proves a new read, however many the page
    // had made on opening.
    const int before = screen.loads("incoming");
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Two waits, as they show different things: the request has been sent, and then its empty
    // answer has reached the badge.
    ASSERT_TRUE(screen.waitFor([&] { return screen.loads("incoming") > before; }));
    ASSERT_TRUE(screen.waitFor([&] { return badge->text().isEmpty(); }));
    EXPECT_FALSE(badge->isVisibleTo(page));
    EXPECT_EQ(screen.loads("outgoing"), 0) << "only the tab shown";
    EXPECT_EQ(page->list(0)->emptyText(), QStringLiteral("暂无待处理群邀请"));

    page->tabs()->setCurrentIndex(1);
    screen.advance(std::chrono::milliseconds(300));
    // The outgoing list was not read while its tab was hidden, so showing it for the first time
    // brings the count from 0 to exactly 1.
    ASSERT_TRUE(screen.waitFor([&] { return screen.loads("outgoing") == 1; }));
    EXPECT_EQ(page->list(1)->emptyText(), QStringLiteral("暂无发出的群邀请"));
}

// Follows an acceptance through two held requests: the decision is posted, then the group is read
// until the user may enter. Releasing them one by one shows the busy, waiting and ready states in
// turn.
TEST(ChatGroupInvitationsPage, AcceptingWaitsForTheChatAndEntersIt)
{
    InvitationsScreen screen(QStringLiteral("/chat-group-invitations?tab=incoming"),
                             json::array({invitationJson(11, "桌游夜", "pending")}), json::array());
    ChatGroupInvitationsPage *page = screen.invitations();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(screen.waitFor([&] { return page->incomingCards().size() == 1; }));
    const QString decisions = QStringLiteral("/api/v1/chat-group-invitations/11/decisions");
    // Held so that the card can be examined while the decision is still unanswered; an immediate
    // reply would leave no time to see it busy.
    screen.server.on("POST", decisions, FakeReply::held());
    // The answer that ends the wait: the membership is active and the chat can be entered. Its id,
    // name and provider_group_id also make up the conversation path expected at the end.
    json detail = {{"id", 9},
                   {"name", "桌游夜"},
                   {"status", "active"},
                   {"provider_group_id", "@tg9"},
                   {"can_enter_chat", true},
                   {"membership", {{"status", "active"}}}};
    screen.server.on("GET", kGroup, FakeReply::held());

    IncomingInvitationCard *card = page->incomingCards().first();
    QTest::mouseClick(card->acceptButton(), Qt::LeftButton);
    // One held request means that the decision has reached the server and the card is now waiting
    // for it.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    EXPECT_TRUE(card->busyLabel()->isVisibleTo(card));
    EXPECT_EQ(card->busyLabel()->text(), QStringLiteral("处理中"));
    EXPECT_FALSE(card->acceptButton()->isVisibleTo(card));

    // Emptied before the decision is released, so that a list read following the acceptance can't
    // bring invitation 11 back.
    screen.incoming = json::array();
    screen.server.release(FakeReply::envelope({{"id", 11}, {"status", "active"}}));
    InvitationJoinProgressCard *progress = page->joinProgressCard();
    // The first read of the group is still on its way.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    // The accepted card has left the list, so `card` must not be used from here on.
    ASSERT_TRUE(screen.waitFor([&] { return page->incomingCards().isEmpty(); }));
    EXPECT_TRUE(progress->isVisibleTo(page));
    EXPECT_EQ(progress->objectName(), QStringLiteral("chat_group_invitation_join_progress"));
    EXPECT_EQ(progress->textLabel()->text(), QStringLiteral("邀请已接受，正在等待成员身份同步…"));
    // While waiting, neither button is offered: the chat can't be entered yet, and the read has
    // not failed.
    EXPECT_FALSE(progress->enterButton()->isVisibleTo(progress));
    EXPECT_FALSE(progress->manualRefreshButton()->isVisibleTo(progress));
    saveSnapshots(screen.window(), QStringLiteral("chat_group_invitations_waiting"));

    // Answers the held group read. With the membership active, the progress card turns from
    // waiting to ready.
    screen.server.release(FakeReply::envelope(detail));
    ASSERT_TRUE(screen.waitFor([&] { return progress->enterButton()->isVisibleTo(progress); }));
    EXPECT_EQ(progress->textLabel()->text(), QStringLiteral("成员身份已同步，可以进入群聊"));
    EXPECT_EQ(progress->accessibleName(), progress->textLabel()->text());
    EXPECT_EQ(progress->enterButton()->text(), QStringLiteral("进入群聊"));
    EXPECT_EQ(screen.toast(), QStringLiteral("已加入群聊，可以进入聊天"));
    saveSnapshots(screen.window(), QStringLiteral("chat_group_invitations_ready"));

    // Two clicks in a row stand for a hasty double press; the router must still settle on the one
    // conversation path.
    QTest::mouseClick(progress->enterButton(), Qt::LeftButton);
    QTest::mouseClick(progress->enterButton(), Qt::LeftButton);
    const QString chat =
        AppRoutes::groupConversationPath(QStringLiteral("@tg9"), 9, QStringLiteral("桌游夜"));
    ASSERT_TRUE(screen.waitFor([&] { return screen.router().location() == chat; }));
    screen.settle();
    // Waiting for the group and entering it must not post the decision a second time.
    EXPECT_EQ(screen.server.count("POST", decisions), 1);
}

// The decision succeeds but the group read fails, which leaves the user joined on paper with no
// chat to enter. The way on is to repeat the read, not the decision.
TEST(ChatGroupInvitationsPage, AFailedWaitOffersAManualRefreshThatStartsItAgain)
{
    InvitationsScreen screen(QStringLiteral("/chat-group-invitations?tab=incoming"),
                             json::array({invitationJson(11, "桌游夜", "pending")}), json::array());
    ChatGroupInvitationsPage *page = screen.invitations();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(screen.waitFor([&] { return page->incomingCards().size() == 1; }));
    screen.server.on("POST", QStringLiteral("/api/v1/chat-group-invitations/11/decisions"),
                     FakeReply::envelope({{"id", 11}, {"status", "active"}}));
    // This reply stays in place for later reads too, so the manual refresh below fails in the same
    // way. Its message is the text that the progress card shows.
    screen.server.on(
        "GET", kGroup,
        FakeReply::envelope(nullptr, 40401, QStringLiteral("群聊不存在或已解散"), 404));
    QTest::mouseClick(page->incomingCards().first()->acceptButton(), Qt::LeftButton);

    InvitationJoinProgressCard *progress = page->joinProgressCard();
    QPushButton *manual = progress->manualRefreshButton();
    EXPECT_FALSE(manual->isVisibleTo(progress)) << "nothing to refresh before the accept";
    ASSERT_TRUE(screen.waitFor([&] { return manual->isVisibleTo(progress); }));
    EXPECT_EQ(manual->objectName(), QStringLiteral("chat_group_invitation_manual_refresh"));
    EXPECT_EQ(manual->text(), QStringLiteral("手动刷新"));
    EXPECT_EQ(progress->textLabel()->text(), QStringLiteral("群聊不存在或已解散"));
    EXPECT_FALSE(progress->enterButton()->isVisibleTo(progress));
    screen.settle();
    saveSnapshots(screen.window(), QStringLiteral("chat_group_invitations_failed_wait"));

    // The count so far is the baseline, since the wait may already have read the group more than
    // once.
    const int reads = screen.server.count("GET", kGroup);
    QTest::mouseClick(manual, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kGroup) == reads + 1; }));
    // The repeated read fails as well, and the button has to come back so that the user can try
    // once more.
    ASSERT_TRUE(screen.waitFor([&] { return manual->isVisibleTo(progress); }));
    EXPECT_EQ(
        screen.server.count("POST", QStringLiteral("/api/v1/chat-group-invitations/11/decisions")),
        1)
        << "a manual refresh only reads the group again";
}

// Back has two outcomes: with a page underneath it returns there, and with none it goes to the
// messages. The same button is pressed in both situations.
TEST(ChatGroupInvitationsPage, BackGoesToTheMessagesWhenNothingIsBelow)
{
    InvitationsScreen screen(QStringLiteral("/chat-group-invitations?tab=outgoing"), json::array(),
                             json::array());
    ChatGroupInvitationsPage *page = screen.invitations();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabs()->currentIndex(), 1);
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.router().location() == QStringLiteral("/home");
    })) << "the page was pushed over /home";

    // `go` replaces the stack where opening the screen had pushed onto it, so this time the page
    // has nothing below it.
    screen.router().go(QStringLiteral("/chat-group-invitations?tab=incoming"));
    screen.settle();
    // The first page went away with the back press, so its pointer is replaced by the new page's
    // before use.
    page = screen.invitations();
    ASSERT_NE(page, nullptr);
    // Checks the precondition of the second half: if something could be popped, the fallback to
    // the messages would not be what is tested.
    ASSERT_FALSE(screen.router().canPop());
    QTest::mouseClick(page->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(
        screen.waitFor([&] { return screen.router().location() == QStringLiteral("/messages"); }));
}

} // namespace

/*
 * Drives the friend request page through its two tabs, received and sent, against a fake server
 * that answers from the fixture's JSON arrays. A test usually fills those arrays, opens a screen,
 * acts through a button or the page's actions object, and then waits for rows, toasts or request
 * counts. Because the arrays are read anew for each load, changing a status before an action
 * finishes decides what the following reload shows. List loads are counted per direction, which is
 * how the tests tell a reload of one tab from a reload of both.
 */
#include "app/api/friend/friend_relationship_revision.h"
#include "app/components/common/paged_list/orvat_paged_list_view.h"
#include "app/components/common/tabs/orvat_page_controller.h"
#include "app/components/common/tabs/orvat_secondary_tab_view.h"
#include "app/components/friend/friend_request_row.h"
#include "app/pages/friend/new_friends_page.h"
#include "app/viewmodels/friend/friend_request_actions.h"
#include "framework/async/spawn.h"
#include "friend_screen.h"
#include "tests/app/components/common/widget_snapshot.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kRequests = QStringLiteral("/api/v1/friend_requests");

// Counts the list requests that have reached the server for one direction, taken from the query
// string. A request is counted whether or not its rows are on screen yet, so tests that need the
// rows wait for those separately.
int listLoads(const FriendScreen &screen, const char *direction)
{
    int n = 0;
    for (const RecordedRequest &r : screen.server.requestsTo("GET", kRequests))
        n +=
            r.query.queryItemValue(QStringLiteral("direction")) == QLatin1String(direction) ? 1 : 0;
    return n;
}

// The received and sent requests the service holds for user 42, answered
// to every load.
struct Requests
{
    json incoming = json::array();
    json outgoing = json::array();

    // The handler keeps a pointer to this object and picks the array when a request arrives. Edits
    // made in the middle of a test therefore show up at the next load, and the object has to
    // outlive the server. Anything but direction=incoming gets the sent list.
    void serve(FakeRestServer &server)
    {
        server.on("GET", kRequests, [this](const RecordedRequest &r) {
            const bool in =
                r.query.queryItemValue(QStringLiteral("direction")) == QStringLiteral("incoming");
            return FakeReply::envelope(pageOf(in ? incoming : outgoing));
        });
    }
};

class NewFriendsPageTest : public ::testing::Test
{
protected:
    // Registers the list replies through the prepare callback, so they are in place for the page's
    // first load. The caller owns the screen; page is merely borrowed from it, is replaced at each
    // call, and must not be used once that screen is destroyed.
    std::unique_ptr<FriendScreen>
    open(const QString &location = QStringLiteral("/friends/requests"))
    {
        auto screen = std::make_unique<FriendScreen>(
            location, [this](FriendScreen &s) { requests.serve(s.server); });
        page = screen->page<NewFriendsPage>();
        return screen;
    }

    // Waits for the given number of rows but hands back whatever is there even if the wait fails.
    // Callers therefore assert the size before indexing.
    QList<FriendRequestRow *> shownRows(FriendScreen &screen, FriendRequestDirection direction,
                                        int count)
    {
        screen.waitFor([&] { return page->rows(direction).size() == count; });
        return page->rows(direction);
    }

    // Runs the action directly, past the buttons, so a test can try one that a disabled or hidden
    // button would block. It does not wait for the result; callers wait for a toast, a request
    // count or the end of the busy state.
    void act(const FriendRequestSummary &request, FriendRequestAction action)
    {
        spawn(page->actions()->run(request, action), QStringLiteral("test.request_action"));
    }

    Requests requests;
    NewFriendsPage *page = nullptr;
};

TEST_F(NewFriendsPageTest, EveryRowSaysWhereItsRequestStands)
{
    // The index ties everything together: status i belongs to received request 10 + i, sent
    // request 20 + i and row i of the labels below. Index 0 is the pending one, and "odd" is a
    // status the page has no wording of its own for.
    const char *statuses[] = {"pending", "accepted", "rejected", "canceled", "expired", "odd"};
    for (int i = 0; i < int(std::size(statuses)); ++i) {
        // Just the pending request comes without a message, so rows 0 and 1 show the default text
        // and a real message side by side.
        requests.incoming.push_back(
            requestJson(10 + i, 100 + i, 42, "来者", statuses[i], i == 0 ? "" : "我是来者"));
        requests.outgoing.push_back(requestJson(20 + i, 42, 200 + i, "去者", statuses[i]));
    }
    auto screen = open();
    const QList<FriendRequestRow *> received =
        shownRows(*screen, FriendRequestDirection::incoming, int(std::size(statuses)));
    ASSERT_EQ(received.size(), int(std::size(statuses)));
    saveSnapshots(screen->window(), QStringLiteral("new_friends_received"));
    // The sent rows are read after the switch because a tab does not load its list until it has
    // been selected.
    page->tabs()->setCurrentIndex(1);
    screen->advance(std::chrono::milliseconds(300));
    const QList<FriendRequestRow *> sent =
        shownRows(*screen, FriendRequestDirection::outgoing, int(std::size(statuses)));
    ASSERT_EQ(sent.size(), int(std::size(statuses)));
    saveSnapshots(screen->window(), QStringLiteral("new_friends_sent"));

    // Expected wording by status, received side first. The sides differ where it matters who
    // acted: for "canceled" the receiver reads 对方已撤回 and the sender 已撤回. The unknown status falls
    // back to 已处理 on both. The pending entry is empty because that row is checked by its buttons.
    const struct
    {
        const char *incoming;
        const char *outgoing;
    } labels[] = {{"", ""},
                  {"已添加", "已添加"},
                  {"已拒绝", "对方已拒绝"},
                  {"对方已撤回", "已撤回"},
                  {"已过期", "已过期"},
                  {"已处理", "已处理"}};
    for (int i = 0; i < int(std::size(labels)); ++i) {
        SCOPED_TRACE(statuses[i]);
        const bool pending = i == 0;
        EXPECT_EQ(received[i]->acceptButton()->isVisibleTo(received[i]), pending);
        EXPECT_EQ(received[i]->rejectButton()->isVisibleTo(received[i]), pending);
        EXPECT_EQ(sent[i]->withdrawButton()->isVisibleTo(sent[i]), pending);
        // A sender cannot accept their own request, whatever its status, so this holds for pending
        // rows too.
        EXPECT_FALSE(sent[i]->acceptButton()->isVisibleTo(sent[i]));
        if (!pending) {
            EXPECT_EQ(received[i]->statusLabel()->text(), QString::fromUtf8(labels[i].incoming));
            EXPECT_EQ(sent[i]->statusLabel()->text(), QString::fromUtf8(labels[i].outgoing));
        }
    }
    // Names are the counterpart's; an empty message reads as its side's default.
    EXPECT_EQ(received[0]->shownName(), QStringLiteral("来者"));
    EXPECT_EQ(received[0]->messageText(), QStringLiteral("请求添加你为好友"));
    EXPECT_EQ(received[1]->messageText(), QStringLiteral("我是来者"));
    EXPECT_EQ(sent[0]->messageText(), QStringLiteral("好友申请"));
}

TEST_F(NewFriendsPageTest, TheSentTabOpensFromTheRouteAndAnEmptyListSaysSo)
{
    auto screen = open(QStringLiteral("/friends/requests?tab=outgoing"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tabs()->currentIndex(), 1);
    ASSERT_TRUE(screen->waitFor([&] { return listLoads(*screen, "outgoing") >= 1; }));
    // Let the opening load finish before the baseline is taken, or a late request could pass for
    // the one made by the refresh button.
    screen->settle();
    // The refresh button loads the selected tab again.
    const int before = listLoads(*screen, "outgoing");
    auto *refresh = page->findChild<QAbstractButton *>(QStringLiteral("new_friends_refresh"));
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(screen->waitFor([&] { return listLoads(*screen, "outgoing") == before + 1; }));
    // The received tab was never selected, so neither opening nor refreshing may have loaded it.
    EXPECT_EQ(listLoads(*screen, "incoming"), 0);
}

TEST_F(NewFriendsPageTest, AcceptingRunsOnceAndReloadsTheReceivedRequests)
{
    requests.incoming.push_back(requestJson(11, 7, 42, "小七", "pending", "你好"));
    auto screen = open();
    QList<FriendRequestRow *> rows = shownRows(*screen, FriendRequestDirection::incoming, 1);
    ASSERT_EQ(rows.size(), 1);
    const QString decisions = kRequests + QStringLiteral("/11/decisions");
    // A held reply keeps the decision in flight until release is called, which gives the test time
    // to look at the disabled buttons and to try further actions.
    screen->server.enqueue("POST", decisions, FakeReply::held());
    const int loadsBefore = listLoads(*screen, "incoming");

    QTest::mouseClick(rows[0]->acceptButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.heldCount() == 1; }));
    EXPECT_FALSE(rows[0]->acceptButton()->isEnabled());
    EXPECT_FALSE(rows[0]->rejectButton()->isEnabled());
    // A second tap, or a rejection, while the first runs sends nothing.
    act(rows[0]->request(), FriendRequestAction::accept);
    act(rows[0]->request(), FriendRequestAction::reject);
    // Gives a wrongly sent second decision the chance to reach the server; counting at once could
    // miss it.
    screen->settle();
    EXPECT_EQ(screen->server.count("POST", decisions), 1);

    // The list has to change before the reply is released, since the reload that follows reads
    // this array. Releasing first could bring the row back as pending.
    requests.incoming[0]["status"] = "accepted";
    screen->server.release(FakeReply::envelope(requestJson(11, 7, 42, "小七", "accepted")));
    ASSERT_TRUE(screen->waitFor([&] { return screen->relationshipSyncs == 1; }));
    ASSERT_TRUE(screen->waitFor([&] {
        const auto now = page->rows(FriendRequestDirection::incoming);
        return now.size() == 1 && now[0]->statusLabel()->text() == QStringLiteral("已添加");
    }));
    // Compared with the count before the click, this shows that the new label came with a fresh
    // load of the list.
    EXPECT_GT(listLoads(*screen, "incoming"), loadsBefore);
    EXPECT_EQ(screen->server.requestsTo("POST", decisions)[0].jsonBody()["decision"], "accept");
    EXPECT_EQ(screen->server.count("POST", decisions), 1);
}

TEST_F(NewFriendsPageTest, ASecondTapWithinHalfASecondIsIgnored)
{
    requests.incoming.push_back(requestJson(12, 8, 42, "小八", "pending"));
    auto screen = open();
    QList<FriendRequestRow *> rows = shownRows(*screen, FriendRequestDirection::incoming, 1);
    ASSERT_EQ(rows.size(), 1);
    const QString decisions = kRequests + QStringLiteral("/12/decisions");
    // A standing failure leaves the request pending, so the same request can be tried again, and
    // both attempts get the same answer.
    screen->server.on("POST", decisions, FakeReply::raw(502));
    const FriendRequestSummary request = rows[0]->request();

    act(request, FriendRequestAction::accept);
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->toast() == QStringLiteral("同意失败，请稍后重试"); }));
    // The busy state has to end first. Otherwise the next action could be dropped for being busy,
    // and the test would say nothing about the time limit.
    ASSERT_TRUE(screen->waitFor([&] { return !page->actions()->isBusy(12); }));
    act(request, FriendRequestAction::reject); // same key, too soon
    screen->settle();
    EXPECT_EQ(screen->server.count("POST", decisions), 1);

    // 600 ms is past the half second limit, so the same rejection that was just ignored now goes
    // out as the second POST.
    screen->advance(std::chrono::milliseconds(600));
    act(request, FriendRequestAction::reject);
    ASSERT_TRUE(screen->waitFor([&] { return screen->server.count("POST", decisions) == 2; }));
    EXPECT_EQ(screen->server.requestsTo("POST", decisions)[1].jsonBody()["decision"], "reject");
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->toast() == QStringLiteral("拒绝失败，请稍后重试"); }));
    // Withdrawing has its own guard, and acts only on pending requests.
    FriendRequestSummary decided = request;
    decided.status = QStringLiteral("accepted");
    // Moving past the limit again leaves the accepted status as the reason why nothing is sent:
    // the count stays at 2.
    screen->advance(std::chrono::milliseconds(600));
    act(decided, FriendRequestAction::accept);
    screen->settle();
    EXPECT_EQ(screen->server.count("POST", decisions), 2);
}

TEST_F(NewFriendsPageTest, ARequestThatIsGoneReloadsBothTabs)
{
    requests.incoming.push_back(requestJson(13, 9, 42, "小九", "pending"));
    auto screen = open();
    QList<FriendRequestRow *> rows = shownRows(*screen, FriendRequestDirection::incoming, 1);
    ASSERT_EQ(rows.size(), 1);
    page->tabs()->setCurrentIndex(1); // the sent tab is listening too
    screen->advance(std::chrono::milliseconds(300));
    // Exactly one load from this visit is the baseline; the second load awaited further down can
    // then be put down to the failed decision.
    ASSERT_TRUE(screen->waitFor([&] { return listLoads(*screen, "outgoing") == 1; }));
    page->tabs()->setCurrentIndex(0);
    screen->advance(std::chrono::milliseconds(300));

    const int incomingBefore = listLoads(*screen, "incoming");
    // The service's list already shows the withdrawal when the click comes, so the reload after
    // the 409 finds the final status.
    requests.incoming[0]["status"] = "canceled";
    screen->server.enqueue(
        "POST", kRequests + QStringLiteral("/13/decisions"),
        FakeReply::envelope(nullptr, 40901, QStringLiteral("对方撤回了申请"), 409));
    QTest::mouseClick(rows[0]->acceptButton(), Qt::LeftButton);
    ASSERT_TRUE(
        screen->waitFor([&] { return screen->toast() == QStringLiteral("申请已取消或已失效"); }));
    ASSERT_TRUE(screen->waitFor([&] {
        return listLoads(*screen, "incoming") > incomingBefore &&
               listLoads(*screen, "outgoing") == 2;
    }));
    ASSERT_TRUE(screen->waitFor([&] {
        const auto now = page->rows(FriendRequestDirection::incoming);
        return now.size() == 1 && now[0]->statusLabel()->text() == QStringLiteral("对方已撤回");
    }));
    // Nobody became a friend here, so there is nothing to synchronise.
    EXPECT_EQ(screen->relationshipSyncs, 0);
}

TEST_F(NewFriendsPageTest, FailuresSayWhatFailed)
{
    // Three kinds of failure, three sources of text: the 400 shows the service's own message, the
    // 404 is replaced by the wording for a request that is gone, and the bare 503 falls back to a
    // general text naming the action that failed.
    const struct
    {
        const char *what;
        FriendRequestAction action;
        FakeReply reply;
        QString toast;
    } cases[] = {
        {"refused rejection", FriendRequestAction::reject,
         FakeReply::envelope(nullptr, 40001, QStringLiteral("参数错误"), 400),
         QStringLiteral("参数错误")},
        {"withdrawal of a gone request", FriendRequestAction::withdraw,
         FakeReply::envelope(nullptr, 40401, QStringLiteral("好友申请不存在"), 404),
         QStringLiteral("申请已取消或已失效")},
        {"withdrawal on a broken server", FriendRequestAction::withdraw, FakeReply::raw(503),
         QStringLiteral("撤回失败，请稍后重试")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by all the cases, so the arrays are emptied first; otherwise
        // request 14 would pile up and the wait for a single row would fail.
        requests = {};
        // Withdrawing turns everything round: user 42 is the requester and not the receiver, the
        // sent tab is opened, and the call is DELETE on /14 where a decision is POST on
        // /14/decisions.
        const bool withdraw = c.action == FriendRequestAction::withdraw;
        (withdraw ? requests.outgoing : requests.incoming)
            .push_back(requestJson(14, withdraw ? 42 : 9, withdraw ? 9 : 42, "小九", "pending"));
        auto screen = open(withdraw ? QStringLiteral("/friends/requests?tab=outgoing")
                                    : QStringLiteral("/friends/requests"));
        const auto direction =
            withdraw ? FriendRequestDirection::outgoing : FriendRequestDirection::incoming;
        QList<FriendRequestRow *> rows = shownRows(*screen, direction, 1);
        ASSERT_EQ(rows.size(), 1);
        const QString path = withdraw ? kRequests + QStringLiteral("/14")
                                      : kRequests + QStringLiteral("/14/decisions");
        screen->server.enqueue(withdraw ? "DELETE" : "POST", path, c.reply);
        act(rows[0]->request(), c.action);
        ASSERT_TRUE(screen->waitFor([&] { return screen->toast() == c.toast; }))
            << screen->toast().toStdString();
        // The action was started without being awaited, so it is left to finish before the screen
        // goes away at the end of this pass.
        ASSERT_TRUE(screen->waitFor([&] { return !page->actions()->isBusy(14); }));
    }
}

TEST_F(NewFriendsPageTest, AWithdrawnRequestReloadsTheSentTab)
{
    requests.outgoing.push_back(requestJson(15, 42, 9, "小九", "pending"));
    auto screen = open(QStringLiteral("/friends/requests?tab=outgoing"));
    QList<FriendRequestRow *> rows = shownRows(*screen, FriendRequestDirection::outgoing, 1);
    ASSERT_EQ(rows.size(), 1);
    // Both the list and the DELETE reply say canceled; the list is what the reloaded tab reads.
    requests.outgoing[0]["status"] = "canceled";
    screen->server.enqueue("DELETE", kRequests + QStringLiteral("/15"),
                           FakeReply::envelope(requestJson(15, 42, 9, "小九", "canceled")));
    QTest::mouseClick(rows[0]->withdrawButton(), Qt::LeftButton);
    ASSERT_TRUE(screen->waitFor([&] {
        const auto now = page->rows(FriendRequestDirection::outgoing);
        return now.size() == 1 && now[0]->statusLabel()->text() == QStringLiteral("已撤回");
    }));
    // value_or turns a missing header into an empty one, so the check fails for both. Indexing the
    // first DELETE relies on the wait above having seen the withdrawn row.
    EXPECT_FALSE(screen->server.requestsTo("DELETE", kRequests + QStringLiteral("/15"))[0]
                     .header("idempotency-key")
                     .value_or(QByteArray())
                     .isEmpty());
}

TEST_F(NewFriendsPageTest, AFriendshipEndedElsewhereReloadsBothTabs)
{
    requests.incoming.push_back(requestJson(16, 9, 42, "小九", "pending"));
    requests.outgoing.push_back(requestJson(17, 42, 8, "小八", "pending"));
    auto screen = open();
    // Both tabs are shown once before the baselines are taken, because an unvisited tab has no
    // list to reload.
    ASSERT_EQ(shownRows(*screen, FriendRequestDirection::incoming, 1).size(), 1);
    page->tabs()->setCurrentIndex(1);
    screen->advance(std::chrono::milliseconds(300));
    ASSERT_EQ(shownRows(*screen, FriendRequestDirection::outgoing, 1).size(), 1);
    screen->settle();
    const int incomingBefore = listLoads(*screen, "incoming");
    const int outgoingBefore = listLoads(*screen, "outgoing");

    // Blocking 小九 (from a chat's settings, say) ended his request on the
    // service and moved the revision of ended friendships.
    requests.incoming[0]["status"] = "canceled";
    // Moving the revision is the whole trigger: this page sends no decision or withdrawal, so the
    // reloads can come from nothing but its watching of the provider.
    screen->container().read(friendRelationshipRevisionProvider.notifier()).update([](int n) {
        return n + 1;
    });

    ASSERT_TRUE(screen->waitFor([&] {
        return listLoads(*screen, "incoming") == incomingBefore + 1 &&
               listLoads(*screen, "outgoing") == outgoingBefore + 1;
    }));
    page->tabs()->setCurrentIndex(0);
    screen->advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(screen->waitFor([&] {
        const auto now = page->rows(FriendRequestDirection::incoming);
        return now.size() == 1 && now[0]->statusLabel()->text() == QStringLiteral("对方已撤回");
    }));
    // Coming back to the tab must not load it again. Settling first lets an extra request arrive,
    // so the exact count can catch it.
    screen->settle();
    EXPECT_EQ(listLoads(*screen, "incoming"), incomingBefore + 1) << "one load per change";
}

} // namespace

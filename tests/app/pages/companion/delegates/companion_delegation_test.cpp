// Naming an on-site contact and answering the invitation, against a loopback
// service: who the picker lists and how it narrows the list, the re-check at
// confirmation (a block, an account switch, a failed search), the grants
// page's panels and its decisions through the session's command runner.
#include "app/api/client/http_client.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/friend/friend_providers.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion_delegate/companion_delegate_picker.h"
#include "app/pages/companion/delegates/companion_delegates_page.h"
#include "app/session/session_store.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "tests/app/pages/support/routed_page_screen.h"
#include "tests/support/task_probe.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;
using test::RecordedRequest;

// The handlers and the request-count assertions share these paths, so a wrong path shows up as an
// unanswered request or a count that never moves, not as two spellings drifting apart.
const QString kFriends = QStringLiteral("/api/v1/friends");
const QString kCandidates = QStringLiteral("/api/v1/friend_candidates");
const QString kGrants = QStringLiteral("/api/v1/companion/delegate-grants");

// The state behind the loopback handlers. They read it when a request arrives, not when they are
// registered, so a test can change a member after the screen is open and the next answer follows
// it.
struct DelegationWorld
{
    // The rows differ in the one property that makes a friend eligible or not. Friend 10 carries
    // its platform id in public_user_code and has no sorv_handle, which the picker must accept,
    // while candidates() below compares sorv_handle alone and so finds nobody for "hong10".
    json friends = json::array({
        {{"friend_user_id", 42}, {"nickname", "我自己"}, {"sorv_handle", "me42"}},
        {{"friend_user_id", 7}, {"nickname", "小周"}, {"sorv_handle", "zhou7"}},
        {{"friend_user_id", 8}, {"nickname", "阿明"}, {"sorv_handle", "aming8"}},
        {{"friend_user_id", 9}, {"nickname", "无号好友"}},
        {{"friend_user_id", 10}, {"nickname", "小红"}, {"public_user_code", "hong10"}},
        {{"friend_user_id", 0}, {"nickname", "坏数据"}, {"sorv_handle", "zero"}},
    });
    bool blocked = false;
    int friendsFailures = 0; // answers of the friend list that fail before it works
    // Any value other than 200 makes the search answer an error envelope with this HTTP status,
    // whatever the keyword was.
    int searchStatus = 200;
    std::function<void()> onSearch; // runs as each search arrives
    json grants = json::array();
    // Answers for the decision requests, used up from the front and shared by g1 and g2. Once the
    // list is empty, a decision succeeds with an empty object, so a test queues just the answers
    // that matter to it.
    QList<FakeReply> decisions;

    FakeReply candidates(const RecordedRequest &request) const
    {
        // The failure comes before the keyword is read, so a test of a failed search may pick any
        // friend, even one the lookup below could not find.
        if (searchStatus != 200)
            return FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), searchStatus);
        const QString keyword = request.query.queryItemValue(QStringLiteral("keyword"));
        json items = json::array();
        for (const json &f : friends) {
            // The match is on the whole handle, as the re-check sends it: "aming8" gives the one
            // item with id 8, "aming" gives none. The item repeats the live value of `blocked`,
            // which the friend list itself does not carry.
            if (QString::fromStdString(f.value("sorv_handle", std::string())) == keyword)
                items.push_back({{"id", f["friend_user_id"]},
                                 {"sorv_handle", f["sorv_handle"]},
                                 {"is_friend", true},
                                 {"is_blocked", blocked}});
        }
        return FakeReply::envelope({{"items", items}, {"has_more", false}});
    }
};

class DelegationScreen : public test::RoutedPageScreen
{
public:
    explicit DelegationScreen(const QString &location,
                              const std::function<void(DelegationWorld &)> &prepare = {})
        : world(std::make_shared<DelegationWorld>())
    {
        // Runs before the screen is built and opened, so even the first request a page sends is
        // answered from the prepared state.
        if (prepare)
            prepare(*world);
        build(
            {},
            [](ProviderContainer &) {
                return std::vector<RouteEntry>{
                    Route{.path = QStringLiteral("/companion/delegates"),
                          .builder = [](const RouteState &) { return new CompanionDelegatesPage; }},
                    Route{.path = QStringLiteral("/companion/bookings/:booking_id"),
                          .builder =
                              [](const RouteState &state) {
                                  auto *label = new QLabel(state.uri);
                                  label->setObjectName(QStringLiteral("booking-page"));
                                  return label;
                              }},
                };
            },
            QSize(390, 760));
        // The handlers hold their own reference to the world instead of reaching it through this
        // screen, so the state they read stays alive for as long as any handler does.
        std::shared_ptr<DelegationWorld> shared = world;
        open(location, [this, shared] {
            server.on("GET", kFriends, [shared](const RecordedRequest &) {
                // Counts down one failure per request. With friendsFailures at 1, the first load
                // gets the 500 and the reload that follows gets the list.
                if (shared->friendsFailures > 0) {
                    --shared->friendsFailures;
                    return FakeReply::envelope(nullptr, 50000, QStringLiteral("好友列表暂不可用"),
                                               500);
                }
                return FakeReply::envelope(
                    {{"items", shared->friends}, {"next_cursor", nullptr}, {"has_more", false}});
            });
            server.on("GET", kCandidates, [shared](const RecordedRequest &r) {
                if (shared->onSearch)
                    shared->onSearch();
                return shared->candidates(r);
            });
            server.on("GET", kGrants, [shared](const RecordedRequest &) {
                return FakeReply::envelope({{"items", shared->grants}, {"next_cursor", nullptr}});
            });
            // Decisions are answered for these two ids alone. The other grants in the tests are
            // there to be shown, or to prove that no request is sent for them.
            for (const char *id : {"g1", "g2"}) {
                server.on("POST", kGrants + QStringLiteral("/%1/decisions").arg(QLatin1String(id)),
                          [shared](const RecordedRequest &) {
                              if (!shared->decisions.isEmpty())
                                  return shared->decisions.takeFirst();
                              return FakeReply::envelope(json::object());
                          });
            }
        });
    }

    CompanionBooking booking() const
    {
        // The provider is user 7, who is also in the friend list as 小周. That overlap lets the
        // tests see that the person giving the service cannot be named as the contact as well.
        return CompanionBooking::fromJson(
            {{"id", "88"}, {"status", "BOOKED"}, {"provider_user_id", "7"}});
    }

    QWidget *home() { return window().findChild<QLabel *>(QStringLiteral("/home")); }
    CompanionDelegatePicker *picker() { return window().findChild<CompanionDelegatePicker *>(); }
    QList<qint64> shownIds()
    {
        // The result is empty both when no sheet is open and when the sheet lists nobody. Waiting
        // until it is not empty therefore covers the opening of the sheet and the loading of the
        // list in one step.
        QList<qint64> ids;
        if (picker()) {
            for (const FriendSummary &f : picker()->shownFriends())
                ids.append(f.friendUserId);
        }
        return ids;
    }
    QAbstractButton *dialogAction(const QString &label)
    {
        // Looks through the dialogs in the window and takes a button only when it is visible, so
        // an action that exists but is not on screen counts as absent. Callers wait on the null
        // result until the dialog has appeared.
        for (OrvatAlertDialog *dialog : window().findChildren<OrvatAlertDialog *>()) {
            for (QWidget *action : dialog->actions()) {
                auto *button = qobject_cast<QAbstractButton *>(action);
                if (button && button->text() == label && button->isVisible())
                    return button;
            }
        }
        return nullptr;
    }
    // Selects the friend and answers the dialog with `label`.
    void confirmWith(qint64 friendId, const QString &label)
    {
        picker()->selectFriend(friendId);
        // A failed ASSERT leaves this helper but not the test that called it. The test then goes
        // on, and its own waits and expectations fail in turn, so the first failure reported is
        // the one to read.
        ASSERT_TRUE(picker()->nextButton()->isEnabled());
        QTest::mouseClick(picker()->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return dialogAction(label) != nullptr; }));
        QTest::mouseClick(dialogAction(label), Qt::LeftButton);
    }

    std::shared_ptr<DelegationWorld> world;
};

TEST(CompanionDelegatePicker, ListsOnlyEligibleFriendsAndNarrowsTheOneListInPlace)
{
    DelegationScreen screen(QStringLiteral("/home"));
    // The probe runs the selection as a task and tells whether it has finished. Most tests below
    // read an unfinished task as "the sheet has not closed with an answer". The label of the /home
    // page serves as the widget the sheet is opened from.
    test::TaskProbe<std::optional<FriendSummary>> chosen(
        selectCompanionDelegate(screen.home(), screen.booking()));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.shownIds().isEmpty(); }));
    // Not the signed-in user (42), not the service person (7), not a friend
    // without a platform id (9), not an id of 0.
    EXPECT_EQ(screen.shownIds(), (QList<qint64>{8, 10}));
    CompanionDelegatePicker *picker = screen.picker();
    // If the window keeps the height of 760 given to build(), 0.85 of it is 646, and a parent
    // between 606 and 686 passes.
    EXPECT_NEAR(picker->window()->height() * 0.85, picker->parentWidget()->height(), 40)
        << "the sheet takes 0.85 of the window";
    QListView *list = picker->listView();
    // Row 1 is friend 10, the second of the two ids above. Its accessible text joins the nickname
    // and the platform id, here taken from public_user_code because the row has no sorv_handle.
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("小红，Sorv号 hong10"));
    EXPECT_FALSE(picker->nextButton()->isEnabled()) << "nothing chosen yet";
    screen.advance(std::chrono::milliseconds(500)); // the sheet's slide ends
    test::saveSnapshots(screen.window(), QStringLiteral("companion_delegate_picker"));

    // The rows run in order on the same sheet, so the empty query at the end also proves that
    // clearing the field brings back the friends the earlier queries hid. "zhou" would match the
    // handle zhou7, which shows that narrowing starts from the eligible friends and not from the
    // raw list.
    const struct
    {
        const char *query;
        QList<qint64> ids;
        QString empty;
    } queries[] = {
        {"HONG", {10}, {}},                               // the platform id, any case
        {"阿明", {8}, {}},                                // the nickname
        {"zhou", {}, QStringLiteral("未找到匹配的好友")}, // the service person never shows
        {"", {8, 10}, {}},
    };
    for (const auto &q : queries) {
        // The ids are read straight after the text is set, with no wait between, so the filter has
        // to apply at once. A filter that ran later, on a timer, would fail here.
        picker->searchField()->setText(QString::fromUtf8(q.query));
        EXPECT_EQ(screen.shownIds(), q.ids) << q.query;
        EXPECT_EQ(picker->listView(), list) << "one list view, filtered in place";
        // isVisibleTo() asks about the label relative to the picker, so the answer does not depend
        // on whether the widgets above the picker are shown.
        EXPECT_EQ(picker->emptyLabel()->isVisibleTo(picker), !q.empty.isEmpty()) << q.query;
        if (!q.empty.isEmpty()) {
            EXPECT_EQ(picker->emptyLabel()->text(), q.empty);
        }
    }

    // A friend is selected before the sheet is closed to show that a selection alone is not an
    // answer: closing still yields nullopt.
    picker->selectFriend(8);
    EXPECT_TRUE(picker->nextButton()->isEnabled());
    picker->closeButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return chosen.done(); }));
    EXPECT_EQ(chosen.value(), std::nullopt);
}

TEST(CompanionDelegatePicker, ConfirmationChecksTheFriendAgainBeforeClosingWithIt)
{
    DelegationScreen screen(QStringLiteral("/home"));
    test::TaskProbe<std::optional<FriendSummary>> chosen(
        selectCompanionDelegate(screen.home(), screen.booking()));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.shownIds().isEmpty(); }));

    // "返回选择" leaves the sheet as it was and sends nothing.
    screen.confirmWith(8, QStringLiteral("返回选择"));
    // Settling first gives a stray request or a late close the time to happen. Without it the two
    // checks for "nothing happened" could pass simply by looking too early.
    screen.settle();
    EXPECT_FALSE(chosen.done());
    EXPECT_EQ(screen.server.count("GET", kCandidates), 0);

    // The same sheet is confirmed again after the way back, so this also shows that returning from
    // the dialog leaves it usable.
    screen.confirmWith(8, QStringLiteral("确认邀请"));
    ASSERT_TRUE(screen.waitFor([&] { return chosen.done(); }));
    ASSERT_TRUE(chosen.value().has_value());
    EXPECT_EQ(chosen.value()->friendUserId, 8);
    // Confirming costs exactly one search, and its keyword is the platform id of the friend, not
    // the nickname or the numeric id. The fake answers it with id 8 as an unblocked friend, which
    // is what lets the sheet close.
    const auto searches = screen.server.requestsTo("GET", kCandidates);
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches[0].query.queryItemValue(QStringLiteral("keyword")),
              QStringLiteral("aming8"));
}

// The live list replacing the shown one while the friend is checked is a
// reload, not a change: the check waits for it and then accepts the friend.
TEST(CompanionDelegatePicker, AFriendListReloadDuringTheCheckIsWaitedForNotRefused)
{
    DelegationScreen screen(QStringLiteral("/home"));
    test::TaskProbe<std::optional<FriendSummary>> chosen(
        selectCompanionDelegate(screen.home(), screen.booking()));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.shownIds().isEmpty(); }));
    // Queued after the list has been shown, so the held answer is left for the reload. Queued any
    // earlier it could be taken by the first load, and the sheet would never list anybody.
    screen.server.enqueue("GET", kFriends, FakeReply::held());
    // The handler calls this before it builds its answer, so the friend list goes stale while the
    // search for the friend is still running.
    screen.world->onSearch = [&screen] { screen.container().invalidate(friendsProvider); };

    screen.confirmWith(8, QStringLiteral("确认邀请"));
    // The search has its answer; the list's reload is still on its way.
    const std::shared_ptr<HttpClient> http =
        screen.container().read(networkClientProvider)->httpClient();
    // All three conditions are needed to pin the moment. The search has arrived, one answer is
    // held, and one request is in flight; since the held one is the reload, the search must
    // already have been answered.
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.server.count("GET", kCandidates) == 1 && screen.server.heldCount() == 1 &&
               http->inFlightCount() == 1;
    }));
    screen.settle();
    EXPECT_FALSE(chosen.done());
    EXPECT_EQ(screen.picker()->errorText(), QString()) << "a reload is no change";
    EXPECT_TRUE(screen.picker()->isVerifying());

    // The reload returns the same friends, so friend 8 is still there and the waiting check can
    // end in acceptance without a second confirmation.
    ASSERT_TRUE(screen.server.release(FakeReply::envelope(
        {{"items", screen.world->friends}, {"next_cursor", nullptr}, {"has_more", false}})));
    ASSERT_TRUE(screen.waitFor([&] { return chosen.done(); }));
    ASSERT_TRUE(chosen.value().has_value());
    EXPECT_EQ(chosen.value()->friendUserId, 8);
}

TEST(CompanionDelegatePicker, ABlockAFailedSearchOrAnAccountSwitchIsRefused)
{
    const QString changed = QStringLiteral("好友关系或账号状态已变化，请重新选择联系人");
    {
        // The block is set from the start, yet the sheet still lists friend 8, because the list's
        // rows say nothing about blocks. The search made at confirmation is what brings it to
        // light.
        DelegationScreen screen(QStringLiteral("/home"),
                                [](DelegationWorld &w) { w.blocked = true; });
        test::TaskProbe<std::optional<FriendSummary>> chosen(
            selectCompanionDelegate(screen.home(), screen.booking()));
        ASSERT_TRUE(screen.waitFor([&] { return !screen.shownIds().isEmpty(); }));
        screen.confirmWith(8, QStringLiteral("确认邀请"));
        ASSERT_TRUE(screen.waitFor([&] { return !screen.picker()->errorText().isEmpty(); }));
        EXPECT_EQ(screen.picker()->errorText(), changed) << "blocked after the list was loaded";
        EXPECT_FALSE(chosen.done());
        EXPECT_FALSE(screen.picker()->isVerifying());
        EXPECT_EQ(screen.picker()->nextButton()->text(), QStringLiteral("下一步"));
        EXPECT_TRUE(screen.picker()->nextButton()->isEnabled()) << "the user may select again";
    }
    {
        DelegationScreen screen(QStringLiteral("/home"),
                                [](DelegationWorld &w) { w.searchStatus = 500; });
        test::TaskProbe<std::optional<FriendSummary>> chosen(
            selectCompanionDelegate(screen.home(), screen.booking()));
        ASSERT_TRUE(screen.waitFor([&] { return !screen.shownIds().isEmpty(); }));
        // A search that fails gets a text of its own, different from `changed`: the friendship
        // could not be checked, which is not the same as having changed. Friend 10 will do here
        // because the 500 is sent before any lookup.
        screen.confirmWith(10, QStringLiteral("确认邀请"));
        ASSERT_TRUE(screen.waitFor([&] { return !screen.picker()->errorText().isEmpty(); }));
        EXPECT_EQ(screen.picker()->errorText(), QStringLiteral("暂时无法核验好友关系，请稍后重试"));
        EXPECT_FALSE(chosen.done());
    }
    {
        DelegationScreen screen(QStringLiteral("/home"));
        test::TaskProbe<std::optional<FriendSummary>> chosen(
            selectCompanionDelegate(screen.home(), screen.booking()));
        ASSERT_TRUE(screen.waitFor([&] { return !screen.shownIds().isEmpty(); }));
        CompanionDelegatePicker *picker = screen.picker();
        // confirmWith() is not used, since it would answer the dialog at once and the account has
        // to change while the dialog is still open.
        picker->selectFriend(8);
        QTest::mouseClick(picker->nextButton(), Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.dialogAction(QStringLiteral("确认邀请")) != nullptr; }));
        // Another account signs in while the dialog is open.
        const SessionIdentity before = screen.container().read(sessionIdentityProvider);
        screen.container()
            .read(sessionStoreProvider.notifier())
            .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                        QStringLiteral("43"));
        // The click must come after the identity provider reports the new session. Otherwise the
        // confirmation could still run under the old identity and the case would not be tested.
        ASSERT_TRUE(screen.waitFor(
            [&] { return screen.container().read(sessionIdentityProvider) != before; }));
        // The dialog may or may not still offer its button after the switch, and the test accepts
        // either. In both cases the sheet must stay open, show the refusal and send no search.
        if (QAbstractButton *confirm = screen.dialogAction(QStringLiteral("确认邀请")))
            QTest::mouseClick(confirm, Qt::LeftButton);
        screen.settle();
        EXPECT_FALSE(chosen.done());
        ASSERT_NE(screen.picker(), nullptr);
        EXPECT_EQ(screen.picker()->errorText(), changed);
        EXPECT_EQ(screen.server.count("GET", kCandidates), 0)
            << "nothing checked for another account";
    }
}

TEST(CompanionDelegatePicker, AFailedFriendListOffersAReloadAndNothingToConfirm)
{
    DelegationScreen screen(QStringLiteral("/home"),
                            [](DelegationWorld &w) { w.friendsFailures = 1; });
    test::TaskProbe<std::optional<FriendSummary>> chosen(
        selectCompanionDelegate(screen.home(), screen.booking()));
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.picker() &&
               screen.picker()->friendsView()->showing() == CompanionAsync::Showing::Error;
    }));
    CompanionDelegatePicker *picker = screen.picker();
    EXPECT_FALSE(picker->listView()->isVisibleTo(picker));
    EXPECT_FALSE(picker->nextButton()->isEnabled());
    // The single failure was used up by the first load, so this reload gets the list and the error
    // view gives way to it.
    picker->friendsView()->retryButton()->click();
    ASSERT_TRUE(screen.waitFor([&] { return screen.shownIds() == QList<qint64>{8, 10}; }));
    EXPECT_FALSE(picker->friendsView()->isVisibleTo(picker));
}

TEST(CompanionDelegatePicker, SaysWhenThereIsNoFriendToChoose)
{
    // The list loads without an error, but its one friend has no platform id, so nobody is
    // eligible. This text differs from the one for a search without a match, which tells the user
    // to do something else.
    DelegationScreen screen(QStringLiteral("/home"), [](DelegationWorld &w) {
        w.friends = json::array({{{"friend_user_id", 9}, {"nickname", "无号好友"}}});
    });
    test::TaskProbe<std::optional<FriendSummary>> chosen(
        selectCompanionDelegate(screen.home(), screen.booking()));
    ASSERT_TRUE(screen.waitFor([&] {
        return screen.picker() && screen.picker()->emptyLabel()->isVisibleTo(screen.picker());
    }));
    EXPECT_EQ(screen.picker()->emptyLabel()->text(),
              QStringLiteral("暂无可选择的好友，请先在消息中添加并确认好友关系"));
    EXPECT_FALSE(screen.picker()->nextButton()->isEnabled());
}

// The fields matter to the tests below: version 3 comes back as expected_version in a decision,
// and an expiry of 04:00 UTC is shown as 12:00 in Beijing, eight hours ahead. A null bookingId
// means a grant that has no booking to open.
json grant(const char *id, const char *status, json bookingId = nullptr)
{
    return {{"id", id},
            {"version", 3},
            {"status", status},
            {"buyer_name", "李女士"},
            {"booking_id", bookingId},
            {"expires_at", "2026-12-20T04:00:00Z"}};
}

TEST(CompanionDelegatesPage, EachGrantShowsWhatItsStatusAllows)
{
    DelegationScreen screen(QStringLiteral("/companion/delegates"), [](DelegationWorld &w) {
        w.grants = json::array({grant("g1", "pending"), grant("g2", "accepted", 88),
                                grant("g3", "accepted"), grant("g4", "revoked")});
    });
    auto *page = screen.page<CompanionDelegatesPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(screen.waitFor([&] { return page->grantPanel(QStringLiteral("g1")) != nullptr; }));
    EXPECT_EQ(page->scaffold()->title(), QStringLiteral("现场联系人授权"));
    // Lists the panel's labels and buttons in the order findChildren() returns them, with button
    // texts in brackets. One comparison thus covers the wording, the order and whether a line is
    // an action: g4 ends in a plain text, g2 in a bracketed one.
    const auto texts = [&](const QString &id) {
        QStringList out;
        for (auto *w : page->grantPanel(id)->findChildren<QWidget *>()) {
            if (auto *label = qobject_cast<QLabel *>(w))
                out.append(label->text());
            else if (auto *button = qobject_cast<QPushButton *>(w))
                out.append(QStringLiteral("[") + button->text() + QStringLiteral("]"));
        }
        return out;
    };
    EXPECT_EQ(texts(QStringLiteral("g1")),
              (QStringList{QStringLiteral("李女士邀请你作为现场联系人"),
                           QStringLiteral("有效至 2026-12-20 12:00（北京时间）"),
                           QStringLiteral("[确认成年并接受授权]"), QStringLiteral("[拒绝授权]")}));
    EXPECT_EQ(texts(QStringLiteral("g2")).last(), QStringLiteral("[查看已授权预约]"));
    EXPECT_EQ(texts(QStringLiteral("g3")).size(), 2) << "accepted without a booking: no button";
    EXPECT_EQ(texts(QStringLiteral("g4")).last(), QStringLiteral("授权已失效或已拒绝"));
    test::saveSnapshots(screen.window(), QStringLiteral("companion_delegates_page"));

    // The booking id is the number 88 in the grant's JSON and has to end up as the last part of
    // the location.
    auto *open = page->grantPanel(QStringLiteral("g2"))->findChild<QPushButton *>();
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor(
        [&] { return screen.router().location() == QStringLiteral("/companion/bookings/88"); }));
}

TEST(CompanionDelegatesPage, NoGrantsSaysSo)
{
    DelegationScreen screen(QStringLiteral("/companion/delegates"));
    auto *page = screen.page<CompanionDelegatesPage>();
    ASSERT_TRUE(screen.waitFor(
        [&] { return page->findChild<QWidget *>(QStringLiteral("companion-delegates-empty")); }));
    // Compares by containment, so the empty state may say more than this phrase without failing
    // the test.
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("companion-delegates-empty"))
                  ->findChild<QLabel *>()
                  ->text()
                  .indexOf(QStringLiteral("暂无授权邀请")),
              -1);
}

TEST(CompanionDelegatesPage, ADecisionGoesThroughTheRunnerAndTheGrantsAreReadAgain)
{
    DelegationScreen screen(QStringLiteral("/companion/delegates"), [](DelegationWorld &w) {
        w.grants = json::array({grant("g1", "pending")});
        // The first answer is a refusal inside an HTTP 200: the envelope's code 40001 marks it as
        // failed, and its message is what the banner must show. The second answer lets the
        // repeated decision succeed.
        w.decisions = {FakeReply::envelope(nullptr, 40001, QStringLiteral("授权状态已变化"), 200),
                       FakeReply::envelope(json::object())};
    });
    auto *page = screen.page<CompanionDelegatesPage>();
    ASSERT_TRUE(screen.waitFor([&] { return page->grantPanel(QStringLiteral("g1")) != nullptr; }));
    const QString decisions = kGrants + QStringLiteral("/g1/decisions");
    // Finds the button afresh on each call, because the grants are read again after a decision and
    // the panel may be replaced. It gives null while there is no panel, so waits must test the
    // pointer before using it.
    const auto accept = [&]() -> QPushButton * {
        QWidget *panel = page->grantPanel(QStringLiteral("g1"));
        return panel ? panel->findChild<QPushButton *>(QStringLiteral("companion-delegate-accept"))
                     : nullptr;
    };

    QTest::mouseClick(accept(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kGrants) == 2; }))
        << "read again whatever the outcome";
    ASSERT_TRUE(screen.waitFor([&] { return !page->scaffold()->errorBannerText().isEmpty(); }));
    EXPECT_EQ(page->scaffold()->errorBannerText(), QStringLiteral("授权状态已变化"));
    auto sent = screen.server.requestsTo("POST", decisions);
    ASSERT_EQ(sent.size(), 1);
    // The whole body is compared byte for byte, so the order of the two fields counts too. The 3
    // is the version of the grant as it was shown.
    EXPECT_EQ(sent[0].body, QByteArray(R"({"expected_version":3,"decision":"accept"})"));
    const auto key = sent[0].header("idempotency-key");
    ASSERT_TRUE(key.has_value());

    // The buttons are disabled while a command runs, and a click on a disabled button does
    // nothing, so the second click has to wait for the button to come back.
    ASSERT_TRUE(screen.waitFor([&] { return accept() && accept()->isEnabled(); }));
    QTest::mouseClick(accept(), Qt::LeftButton);
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("POST", decisions) == 2; }));
    sent = screen.server.requestsTo("POST", decisions);
    EXPECT_EQ(sent[1].header("idempotency-key"), key) << "the same decision keeps its key";
    // The three reads are the first load and one after each decision, the refused one included.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kGrants) == 3; }));
    EXPECT_TRUE(page->scaffold()->errorBannerText().isEmpty()) << "the next command cleared it";
}

TEST(CompanionDelegatesPage, AGrantIdThatWouldLeaveItsPathSendsNothing)
{
    // ".." in /delegate-grants/{id}/decisions would become another resource
    // once any HTTP layer normalises the path.
    DelegationScreen screen(QStringLiteral("/companion/delegates"), [](DelegationWorld &w) {
        w.grants = json::array({grant("..", "pending"), grant(".", "pending")});
    });
    auto *page = screen.page<CompanionDelegatesPage>();
    ASSERT_TRUE(screen.waitFor([&] { return page->grantPanel(QStringLiteral("..")) != nullptr; }));
    for (const char *id : {"..", "."}) {
        auto *accept = page->grantPanel(QString::fromLatin1(id))
                           ->findChild<QPushButton *>(QStringLiteral("companion-delegate-accept"));
        ASSERT_NE(accept, nullptr);
        QTest::mouseClick(accept, Qt::LeftButton);
        ASSERT_TRUE(screen.waitFor([&] { return !page->scaffold()->errorBannerText().isEmpty(); }));
        EXPECT_EQ(page->scaffold()->errorBannerText(), QStringLiteral("服务数据缺少标识")) << id;
        // The banner is dismissed before the next id, so that the text found in the next round
        // comes from that round's click and not from this one.
        QTest::mouseClick(page->scaffold()->dismissButton(), Qt::LeftButton);
        ASSERT_TRUE(
            screen.waitFor([&] { return page->grantPanel(QString::fromLatin1(id)) != nullptr; }));
    }
    // Every request is checked, not just those to the decisions path, because an id of ".." is
    // exactly what could make the request turn up under another path.
    for (const RecordedRequest &request : screen.server.requests())
        EXPECT_NE(request.method, QByteArray("POST")) << request.rawPath.toStdString();
}

TEST(CompanionDelegatesPage, DecisionsWaitWhileTheRunnerIsBusy)
{
    DelegationScreen screen(QStringLiteral("/companion/delegates"), [](DelegationWorld &w) {
        w.grants = json::array({grant("g1", "pending")});
        w.decisions = {FakeReply::held()};
    });
    auto *page = screen.page<CompanionDelegatesPage>();
    ASSERT_TRUE(screen.waitFor([&] { return page->grantPanel(QStringLiteral("g1")) != nullptr; }));
    auto *reject = page->grantPanel(QStringLiteral("g1"))
                       ->findChild<QPushButton *>(QStringLiteral("companion-delegate-reject"));
    QTest::mouseClick(reject, Qt::LeftButton);
    // A held request proves that the command has reached the service and has no answer yet, which
    // is the state the checks below are about.
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.heldCount() == 1; }));
    screen.settle();
    for (auto *button : page->grantPanel(QStringLiteral("g1"))->findChildren<QPushButton *>())
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_TRUE(page->scaffold()->progressBar()->isVisibleTo(page));
    // Calls the page directly with the opposite decision, since the disabled buttons can no longer
    // be clicked. The count staying at 1 shows that the page itself turns the second decision away
    // and does not rely on its buttons for that.
    page->decide(CompanionDelegateGrant::fromJson(grant("g1", "pending")),
                 QStringLiteral("accept"));
    screen.settle();
    EXPECT_EQ(screen.server.count("POST", kGrants + QStringLiteral("/g1/decisions")), 1)
        << "one command at a time";
    // Letting the command end must lead to the grants being read again, so the refused second
    // decision has not left the page stuck.
    screen.server.release(FakeReply::envelope(json::object()));
    ASSERT_TRUE(screen.waitFor([&] { return screen.server.count("GET", kGrants) >= 2; }));
}

} // namespace
} // namespace orvat

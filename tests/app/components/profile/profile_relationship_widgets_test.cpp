// The add-friend bar and the relationship menu of a profile, in a window with
// an overlay layer, against a loopback server.
#include "app/api/client/network_client_provider.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/profile/chat_profile_friend_button.h"
#include "app/components/profile/user_relationship_menu.h"
#include "app/constants/orvat_colors.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "tests/app/components/common/overlay/overlay_test_window.h"
#include "tests/app/components/common/widget_snapshot.h"
#include "app/viewmodels/profile/chat_profile_friend_action.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <optional>

namespace orvat {
namespace {

using nlohmann::json;
using test::FakeReply;

const QString kProfile = QStringLiteral("/api/v1/users/42/profile");
const QString kCandidates = QStringLiteral("/api/v1/friend_candidates");
const QString kRequests = QStringLiteral("/api/v1/friend_requests");

// Builds a profile reply for user 42 in which only the relationship state and the public code
// vary. The creator id is fixed at 9, so a bar that expects 9 matches it and one that expects 8
// does not.
json profile(const char *state, const char *code)
{
    return {{"id", 42},
            {"public_user_code", code},
            {"creator_id", 9},
            {"relationship", {{"state", state}}},
            {"direct_chat", json::object()},
            {"recent_posts", json::object()}};
}

// A candidate list of one entry: the same user 42, with no relationship yet. The extra pair of
// braces makes items an array holding one object.
json noneCandidate()
{
    return {{"items", {{{"id", 42}, {"relationship_state", "none"}}}}, {"has_more", false}};
}

// Connects the real providers to a local server and gives each test a window for the bar, the
// menu, toasts and dialogs. Members are declared in order of need: the server takes the clock, and
// the container, made in SetUp, takes the engine, the server's address and the same clock.
class ProfileRelationshipWidgetsTest : public test::OverlayTestWindow
{
protected:
    void SetUp() override
    {
        OverlayTestWindow::SetUp();
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            engineMessengerProvider.overrideWithValue(engine.messenger()),
            apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
            clockProvider.overrideWithValue(std::shared_ptr<Clock>(restClock)),
            initialAuthTokensProvider.overrideWithValue(std::optional<AuthTokenSnapshot>(
                AuthTokenSnapshot{QStringLiteral("t-7"), QStringLiteral("r-7"),
                                  QStringLiteral("entry_home"), QStringLiteral("7")})),
        });
    }
    void TearDown() override
    {
        // Replies are held first so that the server does not answer while things are being taken
        // down. The widgets go next, because they were built on the container that is reset
        // afterwards. Either pointer may still be null, and deleting null does nothing.
        server.holdEverything();
        delete bar;
        delete menu;
        finishTransitions();
        container.reset();
        OverlayTestWindow::TearDown();
    }

    // Replaces the stored pointer without deleting the old bar, so a test that calls this in a
    // loop must delete the previous one first. Without an expected creator id, the profile's
    // creator is not held against a particular value.
    ChatProfileFriendButton *showBar(std::optional<qint64> expectedCreatorId = std::nullopt)
    {
        bar = new ChatProfileFriendButton(*container, 42, expectedCreatorId, &window);
        bar->setGeometry(0, 560, 390, 80);
        bar->show();
        return bar;
    }
    QString label() const { return bar->button()->text(); }
    // Runs until the button shows exactly this text. Loading and sending finish asynchronously, so
    // callers wait here before they check the rest of the state.
    bool settledOn(const QString &text)
    {
        return test::waitUntil([&] { return label() == text; });
    }
    // Gives an empty string while no toast exists, so a wait can start before the message appears.
    QString toast() const
    {
        const auto *message = window.findChild<OrvatToastMessage *>();
        return message ? message->message() : QString();
    }
    // Null when no dialog is open, which lets the tests wait for one to appear and also for it to
    // be gone.
    OrvatAlertDialog *dialog() const { return window.findChild<OrvatAlertDialog *>(); }

    test::TestEngine engine;
    std::shared_ptr<VirtualClock> restClock = std::make_shared<VirtualClock>();
    test::FakeRestServer server{restClock};
    std::unique_ptr<ProviderContainer> container;
    ChatProfileFriendButton *bar = nullptr;
    UserRelationshipMenu *menu = nullptr;
};

TEST_F(ProfileRelationshipWidgetsTest, AFailedRequestIsRetriedWithTheSameRequestIdThenPending)
{
    server.on("GET", kProfile, FakeReply::envelope(profile("none", "P42")));
    server.on("GET", kCandidates, FakeReply::envelope(noneCandidate()));
    // The two queued replies are used in order: the first click is refused, and the second request
    // stays open so that the sending state can be observed.
    server.enqueue("POST", kRequests, FakeReply::envelope(nullptr, 40901, "对方暂不接受好友申请"));
    server.enqueue("POST", kRequests, FakeReply::held());
    showBar(9);
    // Checked before any waiting, so the bar is still in its first state, with the button disabled
    // until the profile has been read.
    EXPECT_EQ(label(), QStringLiteral("加载中"));
    EXPECT_FALSE(bar->button()->isEnabled());
    ASSERT_TRUE(settledOn(QStringLiteral("添加好友")));
    ASSERT_TRUE(bar->button()->isEnabled());

    bar->button()->click();
    ASSERT_TRUE(test::waitUntil([&] { return toast() == QStringLiteral("对方暂不接受好友申请"); }));
    // A refusal returns the button to its starting label and leaves it enabled, so the same button
    // serves as the retry.
    EXPECT_EQ(label(), QStringLiteral("添加好友"));
    EXPECT_TRUE(bar->button()->isEnabled());

    bar->button()->click();
    ASSERT_TRUE(settledOn(QStringLiteral("发送中")));
    EXPECT_FALSE(bar->button()->isEnabled());
    // The label can change before the request reaches the server, so wait until the server really
    // holds it before releasing a reply to it.
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    server.release("POST", kRequests,
                   FakeReply::envelope({{"id", 501}, {"status", "pending"}, {"to_user_id", 42}}));
    ASSERT_TRUE(settledOn(QStringLiteral("已申请")));
    EXPECT_FALSE(bar->button()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return toast() == QStringLiteral("好友申请已发送"); }));

    const auto sent = server.requestsTo("POST", kRequests);
    ASSERT_EQ(sent.size(), 2);
    // Presence is checked first, because two missing headers would also compare equal below.
    EXPECT_TRUE(sent[0].header("idempotency-key").has_value());
    // The retry repeats the key of the refused attempt, which lets a server recognise both as one
    // request.
    EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
}

TEST_F(ProfileRelationshipWidgetsTest, WhatTheBarShowsForEachRelationship)
{
    struct Case
    {
        const char *name;
        json profile;
        std::optional<qint64> expectedCreator;
        QString label; // empty: the bar is hidden
    };
    // The first two cases keep a disabled bar: one has no public code, and in the other the caller
    // expects creator 8 while the profile says 9. A friend and the user's own profile hide the
    // bar.
    const Case cases[] = {
        {"empty public code", profile("none", ""), std::nullopt, QStringLiteral("不可添加")},
        {"another creator", profile("none", "P42"), 8, QStringLiteral("不可添加")},
        {"friend", profile("friend", "P42"), std::nullopt, QString()},
        {"self", profile("self", "P42"), std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The action state for user 42 lives in the container, not in the bar. Without this, the
        // next bar could start from the result of the previous case.
        container->invalidate(chatProfileFriendActionProvider(42));
        server.on("GET", kProfile, FakeReply::envelope(c.profile));
        server.on("GET", kCandidates, FakeReply::envelope(noneCandidate()));
        // showBar stores a new pointer at once, so TearDown does not meet the deleted one.
        delete bar;
        showBar(c.expectedCreator);
        if (c.label.isEmpty()) {
            // showBar has just shown the bar, so it becomes hidden only once the relationship has
            // been read.
            ASSERT_TRUE(test::waitUntil([&] { return bar->isHidden(); }));
            continue;
        }
        ASSERT_TRUE(settledOn(c.label));
        EXPECT_FALSE(bar->isHidden());
        EXPECT_FALSE(bar->button()->isEnabled());
        // Clicking a disabled button has no effect. Draining events gives a wrongly started
        // request the chance to show up before the count is checked.
        bar->button()->click();
        test::drainEvents();
        EXPECT_EQ(server.count("POST", kRequests), 0);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(bar->button());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), c.label);
        EXPECT_TRUE(accessible->state().disabled);
    }
}

TEST_F(ProfileRelationshipWidgetsTest, AnUnreadableRelationshipOffersARetryThatReadsAgain)
{
    // The first read fails and the second succeeds, so the label can change to the add label only
    // if the click reads the profile again.
    server.enqueue("GET", kProfile, FakeReply::envelope(nullptr, 40401, "资源不存在"));
    server.enqueue("GET", kProfile, FakeReply::envelope(profile("none", "P42")));
    server.on("GET", kCandidates, FakeReply::envelope(noneCandidate()));
    showBar();
    ASSERT_TRUE(settledOn(QStringLiteral("重试添加好友")));
    EXPECT_TRUE(bar->button()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return toast() == QStringLiteral("网络正在加载请稍后"); }));
    bar->button()->click();
    ASSERT_TRUE(settledOn(QStringLiteral("添加好友")));
    // Two reads in total: the failed one and the one started by the click, with no automatic retry
    // between them.
    EXPECT_EQ(server.count("GET", kProfile), 2);
}

TEST_F(ProfileRelationshipWidgetsTest, TheMenuOffersItsEntriesInOrderAndShowsWhenBusy)
{
    struct Case
    {
        bool share;
        bool isFriend;
        QList<UserRelationshipMenu::Action> actions;
    };
    using A = UserRelationshipMenu::Action;
    // Sharing is listed only when a share callback is given, and removal only for a friend.
    // Blocking is present in all four rows and stays last.
    const Case cases[] = {
        {true, true, {A::shareHomepage, A::removeFriend, A::block}},
        {false, true, {A::removeFriend, A::block}},
        {true, false, {A::shareHomepage, A::block}},
        {false, false, {A::block}},
    };
    for (const Case &c : cases) {
        // An empty std::function stands for no sharing, which is why the false cases pass nullptr
        // instead of a function that does nothing.
        UserRelationshipMenu table(*container, 42, QStringLiteral("阿青"), c.isFriend,
                                   OrvatColors::text, std::nullopt, {},
                                   c.share ? std::function<void()>([] {}) : nullptr);
        EXPECT_EQ(table.actions(), c.actions);
    }

    int shared = 0;
    int changed = 0;
    std::optional<A> done;
    menu = new UserRelationshipMenu(*container, 42, QStringLiteral("阿青"), true, OrvatColors::text,
                                    QColor(255, 255, 255, 200),
                                    [&](A action) {
                                        ++changed;
                                        done = action;
                                    },
                                    [&shared] { ++shared; }, &window);
    menu->move(330, 20);
    menu->show();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(menu->button());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("用户操作"));

    // Sharing asks no question: the callback has already run when choose returns.
    menu->choose(A::shareHomepage);
    EXPECT_EQ(shared, 1);

    // The removal asks first; declining changes nothing.
    menu->choose(A::removeFriend);
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    const auto *title = qobject_cast<QLabel *>(dialog()->titleWidget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("删除好友？"));
    QPushButton *cancel = nullptr;
    // The button is found by its visible text, so a change to the cancel wording has to be
    // repeated here and in the search for the confirm button.
    for (QPushButton *button : dialog()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("取消"))
            cancel = button;
    }
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // The dialog leaves through a transition, so the animation is finished first and the widget is
    // then awaited until it is gone. The menu is checked only after that.
    finishTransitions();
    ASSERT_TRUE(test::waitUntil([&] { return dialog() == nullptr; }));
    finishTransitions();
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
    EXPECT_FALSE(menu->isBusy());
    EXPECT_EQ(changed, 0);
    // Declining must leave no trace on either side: the owner's callback has not run, and the
    // server has seen no delete request.
    EXPECT_EQ(server.count("DELETE", QStringLiteral("/api/v1/friends/42")), 0);

    // While a flow runs the button rests under a spinner and a choice is ignored.
    emit menu->busyChanged(true);
    EXPECT_TRUE(menu->isBusy());
    EXPECT_FALSE(menu->button()->isEnabled());
    EXPECT_TRUE(menu->findChild<OrvatImageSpinner *>()->isVisible());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(menu->button())->state().disabled);
    // The share count stays at 1, the value left by the earlier choice, so this one was ignored
    // and not postponed.
    menu->choose(A::shareHomepage);
    EXPECT_EQ(shared, 1);
    emit menu->busyChanged(false);
    EXPECT_TRUE(menu->button()->isEnabled());
    // The spinner is only hidden when the flow ends. It remains a child of the menu, so it can
    // still be found here.
    EXPECT_FALSE(menu->findChild<OrvatImageSpinner *>()->isVisible());

    // A confirmed removal tells the owner which change went through.
    server.on("DELETE", QStringLiteral("/api/v1/friends/42"), FakeReply::envelope(json::object()));
    menu->choose(A::removeFriend);
    ASSERT_TRUE(test::waitUntil([&] { return dialog() != nullptr; }));
    QPushButton *confirm = nullptr;
    for (QPushButton *button : dialog()->findChildren<QPushButton *>()) {
        // Any button that is not the cancel button counts as the confirming one, so this assumes a
        // dialog with two buttons.
        if (button->text() != QStringLiteral("取消"))
            confirm = button;
    }
    ASSERT_NE(confirm, nullptr);
    confirm->click();
    finishTransitions();
    // The counter was still 0 after the declined dialog, so 1 means that this removal alone was
    // reported, and reported once.
    ASSERT_TRUE(test::waitUntil([&] { return changed == 1; }));
    EXPECT_EQ(done, A::removeFriend);
}

TEST_F(ProfileRelationshipWidgetsTest, Snapshots)
{
    server.on("GET", kCandidates, FakeReply::envelope(noneCandidate()));
    // Holding the request keeps the bar in its sending state for as long as the picture takes.
    server.on("POST", kRequests, FakeReply::held());
    const struct
    {
        const char *name;
        json profile;
        bool press;
        QString label;
    } states[] = {
        {"friend-bar-add", profile("none", "P42"), false, QStringLiteral("添加好友")},
        {"friend-bar-sending", profile("none", "P42"), true, QStringLiteral("发送中")},
        {"friend-bar-unavailable", profile("none", ""), false, QStringLiteral("不可添加")},
    };
    for (const auto &s : states) {
        container->invalidate(chatProfileFriendActionProvider(42));
        server.on("GET", kProfile, FakeReply::envelope(s.profile));
        delete bar;
        showBar();
        // A state that needs a press must first settle on the add label, because the button is
        // disabled while loading and an earlier click would be lost.
        ASSERT_TRUE(settledOn(s.press ? QStringLiteral("添加好友") : s.label));
        if (s.press) {
            bar->button()->click();
            ASSERT_TRUE(settledOn(s.label));
        }
        // showBar gives the bar a fixed height of 80; the picture uses the height the bar asks for
        // itself.
        bar->resize(390, bar->sizeHint().height());
        test::saveSnapshots(*bar, QString::fromLatin1(s.name));
    }

    // The strip owns the three menus below and deletes them when the test body ends, before
    // TearDown resets the container they use. The menu field stays null.
    QWidget strip;
    strip.resize(200, 60);
    strip.setAutoFillBackground(true);
    QPalette dark = strip.palette();
    dark.setColor(QPalette::Window, QColor(0x2C, 0x8F, 0xA3));
    strip.setPalette(dark);
    // Three looks side by side, 66 pixels apart: an icon without a circle, a white icon on a
    // translucent black circle, and the same circle while busy.
    auto *plain = new UserRelationshipMenu(*container, 42, QStringLiteral("阿青"), true,
                                           OrvatColors::text, std::nullopt, {}, {}, &strip);
    plain->move(8, 8);
    auto *onCircle = new UserRelationshipMenu(*container, 42, QStringLiteral("阿青"), true,
                                              Qt::white, QColor(0, 0, 0, 90), {}, {}, &strip);
    onCircle->move(74, 8);
    auto *busy = new UserRelationshipMenu(*container, 42, QStringLiteral("阿青"), true,
                                          Qt::white, QColor(0, 0, 0, 90), {}, {}, &strip);
    busy->move(140, 8);
    // As in the menu test, the signal alone brings up the spinner, so the picture needs no running
    // request.
    emit busy->busyChanged(true);
    test::saveSnapshots(strip, QStringLiteral("relationship-menu"));
}

} // namespace
} // namespace orvat

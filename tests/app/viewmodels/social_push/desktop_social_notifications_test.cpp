/*
 * Runs the poll behind desktop social notifications and the navigation behind a click on one,
 * against a scripted server and a clock the tests move by hand. SocialFeed plays the service:
 * tick() appends events to it and moves the clock 15 seconds, and the next poll is answered from
 * the list as it then stands. The first page only yields a cursor, so startPolling() has to come
 * before the events a test wants noticed. The click tests script one event's detail instead, open
 * a payload for it and read the pushed page back from the shell.
 */
#include "app/services/desktop/desktop_notification_session.h"
#include "app/stores/messages/social_invitation_refresh.h"
#include "app/viewmodels/social_push/desktop_social_click_navigation.h"
#include "app/viewmodels/social_push/desktop_social_notification_sync_provider.h"
#include "social_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kFeed = QStringLiteral("/api/v1/me/desktop-social-notifications");
const QString kSummary = QStringLiteral("/api/v1/message-center/summary");

// The account's social events as the service keeps them: the feed answers
// pages after `after`, and without it only where it stands now.
struct SocialFeed
{
    // Kept in ascending sequence order: the last entry counts as the latest, here and in
    // awaitPolls().
    QList<Json> events;

    FakeReply page(const RecordedRequest &request) const
    {
        const QString after = request.query.queryItemValue(QStringLiteral("after"));
        const qint64 latest = events.isEmpty() ? 0 : events.last()["sequence"].get<qint64>();
        Json items = Json::array();
        // With nothing newer, the request's own cursor goes back unchanged. With events 1 and 2
        // stored, no `after` gives no items and cursor 2; once 3 is appended, after=2 gives event
        // 3 and cursor 3.
        qint64 next = after.isEmpty() ? latest : after.toLongLong();
        if (!after.isEmpty()) {
            for (const Json &event : events) {
                if (event["sequence"].get<qint64>() > after.toLongLong()) {
                    items.push_back(event);
                    next = event["sequence"].get<qint64>();
                }
            }
        }
        return FakeReply::envelope(
            {{"items", items}, {"next_cursor", std::to_string(next)}, {"has_more", false}});
    }
};

Json socialEvent(qint64 sequence, const char *type, const char *destination, bool notify,
                 Json groupId = nullptr)
{
    return {{"sequence", sequence},
            {"event_type", type},
            {"destination", destination},
            {"group_id", groupId},
            {"notify", notify}};
}

class DesktopSocialNotificationsTest : public SocialWorldTest
{
protected:
    SocialFeed feed;
    // Both subscriptions are destroyed before the base destructor resets the container, so they
    // are released while it still exists.
    std::optional<ProviderSubscription> held;
    std::optional<ProviderSubscription> sound;

    void SetUp() override
    {
        // Must precede the first container() call, which uses up extraOverrides when it builds the
        // container.
        extraOverrides.push_back(
            desktopSocialNavigationProvider.overrideWith(makeDesktopSocialClickNavigation));
        server.on("GET", kSummary, FakeReply::envelope(Json::object()));
        server.on("GET", kFeed, [this](const RecordedRequest &r) { return feed.page(r); });
        // Both of these notify, so the empty check in startPolling() shows that events older than
        // the first poll are not announced.
        feed.events = {socialEvent(1, "friend.request", "friend_requests", true),
                       socialEvent(2, "group.invitation", "group_invitations", true)};
    }

    // Starts the poll; its first page only finds where the feed stands.
    void startPolling()
    {
        // Loaded ahead, as the desktop notification coordinator does in the app.
        sound.emplace(container().listen(imMessageSoundSwitchProvider, [](const auto &...) {}));
        held.emplace(container().listen(
            desktopSocialNotificationSyncProvider, [](const auto &...) {}, Fire::Immediately));
        awaitPolls(1);
        EXPECT_TRUE(shown().isEmpty());
    }
    void awaitPolls(int count)
    {
        // `count` is the total since the test began and has to match exactly, so a count already
        // past it cannot end the wait. The cursor check adds that the answer was taken in, not
        // just requested.
        const auto polled = [&] {
            const auto sync = container().read(desktopSocialNotificationSyncProvider);
            // Ticks while the summary refresh beside a poll runs join that poll.
            return server.count("GET", kFeed) == count && sync && !sync->isRunning() &&
                   sync->cursor() == QString::number(feed.events.last()["sequence"].get<qint64>());
        };
        const auto sync = container().read(desktopSocialNotificationSyncProvider);
        ASSERT_TRUE(waitUntil(polled))
            << "polls " << server.count("GET", kFeed) << ", cursor "
            << (sync ? sync->cursor().value_or(QStringLiteral("none")) : QStringLiteral("no sync"))
                   .toStdString();
        settle();
    }
    // The next tick, with `events` new in the feed.
    void tick(std::initializer_list<Json> events)
    {
        // Counted before the clock moves, since the poll goes out during the advance. The events
        // are appended first for the same reason; one 15-second step has to bring exactly one
        // poll.
        const int polls = server.count("GET", kFeed);
        for (const Json &event : events)
            feed.events.append(event);
        advance(15s);
        awaitPolls(polls + 1);
    }
    // Lets posted work (plug-in answers) run without moving time.
    void settle() { advance(0ms); }
    const QList<NotificationRecorder::Shown> &shown() { return engine.notifications().shown(); }
    std::optional<DesktopNotificationPayload> payloadOf(const NotificationRecorder::Shown &s)
    {
        return DesktopNotificationPayload::tryParse(
            s.payload, container().read(desktopNotificationProcessIdProvider));
    }
};

// Three stored events notify, yet one notification appears: the first page set the cursor to 2, so
// the second request asks after=2 and brings event 3 alone. The id is built from the user id and
// the category, not from the sequence.
TEST_F(DesktopSocialNotificationsTest, InTheBackgroundANewFriendRequestRaisesOneNotification)
{
    startPolling();
    setForeground(false);
    ASSERT_EQ(server.requestsTo("GET", kFeed).first().query.queryItemValue("limit"), "50");
    EXPECT_FALSE(server.requestsTo("GET", kFeed).first().query.hasQueryItem("after"));

    tick({socialEvent(3, "friend.request", "friend_requests", true)});
    EXPECT_EQ(server.requestsTo("GET", kFeed).last().query.queryItemValue("after"), "2");
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown()[0].id, desktopSocialNotificationId(QStringLiteral("42"), "friend"));
    EXPECT_EQ(shown()[0].title, QStringLiteral("Sorvane 事务通知"));
    EXPECT_EQ(shown()[0].body, QStringLiteral("你有新的好友事务，请打开查看"));
    EXPECT_TRUE(shown()[0].sound);
    const auto payload = payloadOf(shown()[0]);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->sequence, QStringLiteral("3"));
    EXPECT_EQ(payload->category, QStringLiteral("friend"));
    EXPECT_EQ(payload->userId, QStringLiteral("42"));

    tick({});
    EXPECT_EQ(shown().size(), 1) << "nothing new, nothing shown";
}

// Friend events are 3, 5 and 7; 7 does not notify, so 5 stands for the category. Group events are
// 4 and 6, and 6 stands for them. Five events thus give two notifications, friend first.
TEST_F(DesktopSocialNotificationsTest, OneNotificationPerCategoryForItsLatestNotifyingEvent)
{
    startPolling();
    setForeground(false);
    tick({socialEvent(3, "friend.request", "friend_requests", true),
          socialEvent(4, "group.invitation", "group_invitations", true),
          socialEvent(5, "friend.accepted", "friend_requests_outgoing", true),
          socialEvent(6, "group.approved", "group_detail", true, 12),
          socialEvent(7, "friend.request", "friend_requests", false)});
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(payloadOf(shown()[0])->sequence, QStringLiteral("5"));
    EXPECT_EQ(payloadOf(shown()[1])->sequence, QStringLiteral("6"));
    EXPECT_EQ(shown()[1].body, QStringLiteral("你有新的群事务，请打开查看"));
    EXPECT_NE(shown()[0].id, shown()[1].id);
}

// Both events carry notify=false, so refreshing doesn't depend on notifying. They share one
// destination, so the counter goes up by 1 rather than 2, and an empty poll leaves it alone.
TEST_F(DesktopSocialNotificationsTest, NewEventsRefreshWhatTheirDestinationsName)
{
    const ProviderSubscription invitations =
        container().listen(socialInvitationRefreshProvider, [](const auto &...) {});
    startPolling();
    const qint64 before = container().read(socialInvitationRefreshProvider);
    tick({socialEvent(3, "group.invitation", "group_invitations", false),
          socialEvent(4, "group.invitation", "group_invitations", false)});
    EXPECT_EQ(container().read(socialInvitationRefreshProvider), before + 1)
        << "once per destination and poll, through the social push refresh";
    tick({});
    EXPECT_EQ(container().read(socialInvitationRefreshProvider), before + 1);
}

// The app is in the foreground because container() starts it there. A friend request opens
// /friends/requests, so with that page in front event 3 only plays the app's sound. From /home,
// event 4 plays it again and also shows a notification.
TEST_F(DesktopSocialNotificationsTest, WithThePageInFrontAFriendRequestSoundsButShowsNothing)
{
    shell->location = QStringLiteral("/friends/requests");
    startPolling();
    tick({socialEvent(3, "friend.request", "friend_requests", true)});
    EXPECT_EQ(player->plays, 1);
    EXPECT_TRUE(shown().isEmpty());

    // Elsewhere in the foreground it shows, the app's own sound instead of the system's.
    shell->location = QStringLiteral("/home");
    tick({socialEvent(4, "friend.request", "friend_requests", true)});
    EXPECT_EQ(player->plays, 2);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_FALSE(shown()[0].sound);
}

TEST_F(DesktopSocialNotificationsTest, SigningOutEndsThePollAndANewSessionStartsAfresh)
{
    startPolling();
    const auto first = container().read(desktopSocialNotificationSyncProvider);
    container().read(sessionTerminationBarrierProvider.notifier()).setState(true);
    EXPECT_EQ(container().read(desktopSocialNotificationSyncProvider), nullptr);
    EXPECT_TRUE(first->isDisposed());
    // Room for four 15-second ticks; the request count staying at 1 shows that none of them
    // polled.
    advance(60s);
    EXPECT_EQ(server.count("GET", kFeed), 1);

    container().read(sessionTerminationBarrierProvider.notifier()).setState(false);
    const auto second = container().read(desktopSocialNotificationSyncProvider);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // No answer has been awaited yet, so this is the starting state: the old session's cursor 2
    // was not carried over.
    EXPECT_EQ(second->cursor(), std::nullopt);
}

class DesktopSocialClickTest : public DesktopSocialNotificationsTest
{
protected:
    // The generation is read at the moment of the click, so the payload belongs to the current
    // session. The category is "group" even for friend events: the page follows from the detail
    // the server returns.
    DesktopNotificationPayload payloadFor(const char *sequence)
    {
        DesktopNotificationPayload payload;
        payload.userId = QStringLiteral("42");
        payload.generation = container().read(sessionStoreProvider).generation;
        payload.sequence = QString::fromLatin1(sequence);
        payload.category = QStringLiteral("group");
        return payload;
    }
    TaskProbe<void> click(const char *sequence, std::function<bool()> canContinue = {})
    {
        return TaskProbe<void>(container()
                                   .read(desktopSocialNavigationProvider)
                                   ->open(payloadFor(sequence), std::move(canContinue)));
    }
    // A second call for the same sequence replaces the earlier answer; the tests rely on this to
    // change what event 9 says.
    void detail(const char *sequence, FakeReply reply)
    {
        server.on("GET", kFeed + QLatin1Char('/') + QLatin1String(sequence), std::move(reply));
    }
};

TEST_F(DesktopSocialClickTest, AClickOpensWhatTheEventDetailNames)
{
    struct Case
    {
        const char *why;
        FakeReply answer;
        const char *location;
    };
    const Case cases[] = {
        {"a friend request",
         FakeReply::envelope(socialEvent(9, "friend.request", "friend_requests", true)),
         "/friends/requests"},
        {"a group by its id",
         FakeReply::envelope(socialEvent(9, "group.approved", "group_detail", true, 12)),
         "/chat-groups/12"},
        {"a group without a usable id",
         FakeReply::envelope(socialEvent(9, "group.approved", "group_detail", true, "x")),
         "/messages"},
        {"an invitation",
         FakeReply::envelope(socialEvent(9, "group.invitation", "group_invitations", true)),
         "/chat-group-invitations?tab=incoming"},
        {"an event that is gone", FakeReply::envelope(nullptr, 40401, "通知不存在或已失效", 404),
         "/messages"},
        {"a detail that is no object", FakeReply::envelope(Json::array()), "/messages"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        // FakeShell's push also moves the location, and a page already in front is not pushed
        // again. The last two cases both end at /messages, so without this reset the second of
        // them would push nothing.
        shell->location = QStringLiteral("/home");
        shell->pushes.clear();
        detail("9", c.answer);
        const TaskProbe<void> probe = click("9");
        ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
        EXPECT_EQ(shell->pushes, QStringList({QString::fromLatin1(c.location)}));
    }

    // Already in front: nothing pushed, the window still raised.
    detail("9", FakeReply::envelope(socialEvent(9, "group.approved", "group_detail", true, 12)));
    shell->location = QStringLiteral("/chat-groups/12");
    shell->pushes.clear();
    const int raised = shell->raised;
    const TaskProbe<void> probe = click("9");
    ASSERT_TRUE(waitUntil([&] { return probe.done(); }));
    EXPECT_TRUE(shell->pushes.isEmpty());
    EXPECT_EQ(shell->raised, raised + 1);
}

TEST_F(DesktopSocialClickTest, AClickWaitsForTheFirstFrameAndStopsWhenNoLongerWanted)
{
    // The fixture's frame is already drawn; a fresh source puts the shell back before its first
    // frame. The detail count of 0 below shows that the click waits before it asks the server, not
    // after.
    shell->frame = SharedTaskSource<void>();
    detail("9", FakeReply::envelope(socialEvent(9, "friend.request", "friend_requests", true)));
    const TaskProbe<void> early = click("9");
    settle();
    EXPECT_FALSE(early.done());
    EXPECT_EQ(server.count("GET", kFeed + "/9"), 0);
    shell->frame.setDone();
    ASSERT_TRUE(waitUntil([&] { return early.done(); }));
    EXPECT_EQ(shell->pushes, QStringList({"/friends/requests"}));

    // The click stopped being wanted while its detail was on the way.
    shell->pushes.clear();
    // The first click left the shell at /friends/requests. Back at /home, an empty push list can
    // only mean the click was dropped, not that its page was already in front.
    shell->location = QStringLiteral("/home");
    detail(
        "9",
        FakeReply::envelope(socialEvent(9, "friend.request", "friend_requests", true)).after(1s));
    bool wanted = true;
    const TaskProbe<void> late = click("9", [&wanted] { return wanted; });
    // Two, because the early click already read this path once. The wait makes sure the request is
    // out before `wanted` turns false, so the click is stopped after its read has begun.
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", kFeed + "/9") == 2; }));
    wanted = false;
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return late.done(); }));
    EXPECT_TRUE(shell->pushes.isEmpty());
}

TEST_F(DesktopSocialClickTest, ANewClickOrASessionChangeCancelsTheReadInFlight)
{
    // This answer is held back for the whole test, so the older click can only finish by being
    // cancelled.
    detail("7", FakeReply::held());
    detail("8", FakeReply::envelope(socialEvent(8, "group.admin", "group_detail", true, 5)));
    const TaskProbe<void> older = click("7");
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    const TaskProbe<void> newer = click("8");
    ASSERT_TRUE(waitUntil([&] { return older.done() && newer.done(); }));
    EXPECT_EQ(shell->pushes, QStringList({"/chat-groups/5"}));

    shell->pushes.clear();
    const TaskProbe<void> signingOut = click("7");
    ASSERT_TRUE(waitUntil([&] { return server.count("GET", kFeed + "/7") == 2; }));
    container().read(sessionTerminationBarrierProvider.notifier()).setState(true);
    ASSERT_TRUE(waitUntil([&] { return signingOut.done(); }));
    EXPECT_TRUE(shell->pushes.isEmpty());
}

} // namespace

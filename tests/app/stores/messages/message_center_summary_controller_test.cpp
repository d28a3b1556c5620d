#include "app/api/notification/network_notification_repository.h"
#include "app/session/session_store.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kSummary = QStringLiteral("/api/v1/message-center/summary");

Json counters(int system, int announcements = 0, int requests = 0, int groups = 0)
{
    return {{"system_message_unread_count", system},
            {"announcement_unread_count", announcements},
            {"incoming_friend_request_count", requests},
            {"group_notification_count", groups}};
}

class MessageCenterSummaryTest : public ImRestTest
{
protected:
    QString nextStep = QStringLiteral("entry_home");
    std::unique_ptr<ProviderContainer> container;
    std::optional<ProviderSubscription> held;

    void start()
    {
        container = std::make_unique<ProviderContainer>(std::vector<Override>{
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot{
                QStringLiteral("a1"), QStringLiteral("r1"), nextStep, QStringLiteral("42")}),
            notificationRepositoryProvider.overrideWith([this](Ref &) {
                return std::static_pointer_cast<NotificationRepository>(
                    std::make_shared<NetworkNotificationRepository>(client));
            }),
        });
        held.emplace(
            container->listen(visibleMessageCenterSummaryProvider, [](const auto &...) {}));
    }
    MessageCenterSummaryController &controller()
    {
        return container->read(messageCenterSummaryProvider.notifier());
    }
    std::optional<MessageCenterSummary> visible()
    {
        return container->read(visibleMessageCenterSummaryProvider);
    }
    void settle()
    {
        ASSERT_TRUE(waitUntil([this] {
            return server.heldCount() == 0 &&
                   !container->read(messageCenterSummaryProvider).isLoading();
        }));
    }
};

TEST_F(MessageCenterSummaryTest, UnfinishedOnboardingShowsZerosWithoutARequest)
{
    nextStep = QStringLiteral("complete_profile");
    start();
    EXPECT_EQ(visible(), MessageCenterSummary());
    EXPECT_EQ(runTask(controller().refresh()), MessageCenterSummary());
    EXPECT_EQ(visible(), MessageCenterSummary());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MessageCenterSummaryTest, TheCountersShowOnceLoadedForTheSession)
{
    server.enqueue("GET", kSummary, FakeReply::envelope(counters(3, 1, 2, 4)));
    start();
    EXPECT_EQ(visible(), std::nullopt) << "nothing while loading";
    settle();
    EXPECT_EQ(visible(), (MessageCenterSummary{3, 1, 2, 4}));

    // Signing in as someone else hides them until that account's arrive.
    server.enqueue("GET", kSummary,
                   FakeReply::envelope(counters(9)).after(std::chrono::seconds(1)));
    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"), SessionStore::Persist::No);
    EXPECT_EQ(visible(), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return server.count("GET", kSummary) == 2; }));
    advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(visible(), (MessageCenterSummary{9, 0, 0, 0}));
}

TEST_F(MessageCenterSummaryTest, RefreshesOfOneSessionShareOneRequest)
{
    server.enqueue("GET", kSummary, FakeReply::envelope(counters(1)));
    start();
    settle();
    server.enqueue("GET", kSummary, FakeReply::held());
    TaskProbe<MessageCenterSummary> first(controller().refresh());
    TaskProbe<MessageCenterSummary> second(controller().refresh());
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    server.release(FakeReply::envelope(counters(5)));
    ASSERT_TRUE(waitUntil([&] { return first.done() && second.done(); }));
    EXPECT_EQ(first.value(), second.value());
    EXPECT_EQ(server.count("GET", kSummary), 2);
    EXPECT_EQ(visible()->systemMessageUnreadCount, 5);
}

TEST_F(MessageCenterSummaryTest, AFailedRefreshKeepsTheCountersShown)
{
    server.enqueue("GET", kSummary, FakeReply::envelope(counters(4)));
    start();
    settle();
    server.enqueue("GET", kSummary, FakeReply::raw(503));
    EXPECT_THROW(runTask(controller().refresh()), ApiException);
    EXPECT_EQ(visible()->systemMessageUnreadCount, 4);
    server.enqueue("GET", kSummary, FakeReply::raw(503));
    runTask(controller().refreshSilently());
    EXPECT_EQ(visible()->systemMessageUnreadCount, 4);

    // Without counters before, the failure is the state: no badge.
    server.enqueue("GET", kSummary, FakeReply::raw(503));
    container->invalidate(messageCenterSummaryProvider);
    settle();
    EXPECT_EQ(visible(), std::nullopt);
}

TEST_F(MessageCenterSummaryTest, AnAnswerForAnotherSessionIsDropped)
{
    server.enqueue("GET", kSummary, FakeReply::envelope(counters(1)));
    start();
    settle();
    server.enqueue("GET", kSummary, FakeReply::held());
    TaskProbe<MessageCenterSummary> late(controller().refresh());
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    server.enqueue("GET", kSummary, FakeReply::envelope(counters(2)));
    container->read(sessionStoreProvider.notifier())
        .setSession(QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"),
                    QStringLiteral("43"), SessionStore::Persist::No);
    ASSERT_TRUE(waitUntil(
        [this] { return container->read(visibleMessageCenterSummaryProvider).has_value(); }));
    server.release(FakeReply::envelope(counters(77)));
    ASSERT_TRUE(waitUntil([&late] { return late.done(); }));
    EXPECT_EQ(late.value().systemMessageUnreadCount, 77) << "its caller still gets it";
    EXPECT_EQ(visible()->systemMessageUnreadCount, 2) << "but the new session never shows it";
}

TEST_F(MessageCenterSummaryTest, LocalChangesStayWithinZeroAndNeedLoadedCounters)
{
    server.enqueue("GET", kSummary, FakeReply::held());
    start();
    controller().updateSystemMessageUnreadCount(5);
    controller().decrementAnnouncementUnreadCount();
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    server.release(FakeReply::envelope(counters(3, 1)));
    settle();
    ASSERT_EQ(visible(), (MessageCenterSummary{3, 1, 0, 0})) << "nothing loaded, nothing changed";

    controller().updateSystemMessageUnreadCount(-3);
    EXPECT_EQ(visible()->systemMessageUnreadCount, 0);
    controller().decrementAnnouncementUnreadCount();
    EXPECT_EQ(visible()->announcementUnreadCount, 0);
    controller().decrementAnnouncementUnreadCount();
    EXPECT_EQ(visible()->announcementUnreadCount, 0);
    EXPECT_EQ(server.count("GET", kSummary), 1);
}

} // namespace

// The push holder against a loopback service: one write at a time, the IM
// hook and its pending mark, restores, conflicts and sign-outs.
#include "app/core/errors/api_exception.h"
#include "app/services/im/im_notification_preference_synchronizer.h"
#include "app/viewmodels/notification_settings/push_quiet_hours_controller.h"
#include "framework/async/shared_task.h"
#include "notification_settings_world.h"
#include "tests/support/task_probe.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// A full record with no quiet window set. Leaving social off omits the two social keys altogether,
// which stands for a service that does not offer those switches, not for switches that are off.
json pushRecord(qint64 version, const char *mode = "disabled", bool social = true)
{
    json record = {{"quiet_mode", mode},
                   {"quiet_start_minute", nullptr},
                   {"quiet_end_minute", nullptr},
                   {"timezone", "Asia/Shanghai"},
                   {"version", version},
                   {"group_message_notifications_enabled", true},
                   {"announcement_activity_push_enabled", true},
                   {"account_security_push_enabled", true}};
    if (social) {
        record["friend_request_notifications_enabled"] = true;
        record["group_affairs_notifications_enabled"] = true;
    }
    return record;
}

// The IM hook as a script: fails while `failing`.
class ScriptedSync final : public PushQuietHoursSync
{
public:
    // Passes the object to a static coroutine by plain pointer, so something else has to keep it
    // alive while the hook is waiting; the fixture's shared pointer does.
    QCoro::Task<> syncIfConnected() override { return run(this); }

    bool failing = false;
    int calls = 0;
    // While set, the hook waits for it.
    std::optional<SharedTaskSource<>> gate;

private:
    static QCoro::Task<> run(ScriptedSync *self)
    {
        // Counted before the gate, so a hook that is still waiting is already included.
        ++self->calls;
        if (self->gate) {
            // The task is kept in a local, so what is awaited lives in the coroutine's own frame
            // until the gate opens.
            const SharedTask<> wait = self->gate->task();
            co_await wait;
        }
        // Read after the wait, so a test can still decide the outcome while the hook is held at
        // the gate.
        if (self->failing)
            throw std::runtime_error("no IM client");
    }
};

class PushQuietHoursControllerTest : public ::testing::Test
{
protected:
    // Declared before the world, whose override hands this same object to the holder. Tests script
    // the hook and count its calls through it.
    std::shared_ptr<ScriptedSync> sync = std::make_shared<ScriptedSync>();
    NotificationSettingsWorld world{{pushQuietHoursSyncProvider.overrideWith(
        [this](Ref &) -> std::shared_ptr<PushQuietHoursSync> { return sync; })}};
    ProviderSubscription watching;

    // Queues one GET reply for the load and returns when the holder has a value. Replies for later
    // reads or writes are up to the test, and so are markers that should be there at load time.
    void start(const json &record)
    {
        world.server.enqueue("GET", kPushPreferences, FakeReply::envelope(record));
        watching = world.container->listen(pushQuietHoursProvider,
                                           [](const AsyncValue<PushQuietHoursState> &) {});
        ASSERT_TRUE(waitUntil([&] { return !state().isLoading(); }));
        ASSERT_TRUE(state().hasValue());
    }
    AsyncValue<PushQuietHoursState> state() { return world.container->read(pushQuietHoursProvider); }
    const PushQuietHoursState &shown() { return *state().valueOrNull(); }
    PushQuietHoursController &controller()
    {
        return world.container->read(pushQuietHoursProvider.notifier());
    }
    QList<RecordedRequest> writes() { return world.server.requestsTo("PUT", kPushPreferences); }
    // Replaces the whole set of pending markers, so any marker not passed in is removed.
    void markers(QSet<QString> pending)
    {
        world.container->read(imNotificationPreferencePendingProvider.notifier())
            .setState(std::move(pending));
    }
};

TEST_F(PushQuietHoursControllerTest, SignedOutTheHolderFails)
{
    NotificationSettingsWorld signedOut({}, std::nullopt);
    const ProviderSubscription held = signedOut.container->listen(
        pushQuietHoursProvider, [](const AsyncValue<PushQuietHoursState> &) {});
    ASSERT_TRUE(waitUntil(
        [&] { return signedOut.container->read(pushQuietHoursProvider).hasError(); }));
    // Without an account the holder is in error with a type of its own, not a value with
    // everything switched off, and no request goes out.
    const auto *error =
        signedOut.container->read(pushQuietHoursProvider).errorAs<PushQuietHoursStateError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QStringLiteral("当前账号未登录"));
    EXPECT_TRUE(signedOut.server.requests().isEmpty());
}

TEST_F(PushQuietHoursControllerTest, AQuietHoursSaveSyncsAndAWriteDuringItIsIgnored)
{
    start(pushRecord(3));
    world.server.on("PUT", kPushPreferences, FakeReply::held());
    // The times are minutes of the day: 1380 / 60 is 23:00 and 480 / 60 is 08:00. The start is
    // later than the end, so the window runs over midnight.
    TaskProbe<void> saving(controller().save(PushQuietMode::scheduled, 1380, 480));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    EXPECT_TRUE(shown().saving);
    EXPECT_TRUE(shown().savingQuietHours);
    EXPECT_EQ(shown().preference.version, 3) << "only a confirmed preference is shown";

    // Both calls come while the save is held. They end without an error and without a request, and
    // they are not queued for later.
    runTask(controller().setGroupMessageNotificationsEnabled(false));
    runTask(controller().save(PushQuietMode::allDay, std::nullopt, std::nullopt));
    EXPECT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].header("if-match"), QByteArray("\"3\""));
    EXPECT_EQ(writes()[0].jsonBody()["quiet_start"], "23:00");

    // The reply gives the window in minutes, while the request sent the start as the text "23:00".
    json saved = pushRecord(4, "scheduled");
    saved["quiet_start_minute"] = 1380;
    saved["quiet_end_minute"] = 480;
    world.server.release(FakeReply::envelope(saved));
    ASSERT_TRUE(waitUntil([&] { return saving.done(); }));
    EXPECT_FALSE(saving.failed());
    // A quiet hours save calls the IM hook once the service has confirmed it, and the pending mark
    // stays off because the hook succeeded.
    EXPECT_EQ(sync->calls, 1);
    EXPECT_FALSE(shown().saving);
    EXPECT_FALSE(shown().syncPending);
    EXPECT_EQ(shown().preference.displayText(), QStringLiteral("每天 23:00–08:00"));
}

TEST_F(PushQuietHoursControllerTest, AFailedSyncStaysPendingUntilARetryOfTheSameVersion)
{
    start(pushRecord(3));
    // The service accepts the save and only the hook fails. The save therefore ends normally at
    // the new preference, and just the pending mark remembers the failure.
    sync->failing = true;
    world.server.enqueue("PUT", kPushPreferences, FakeReply::envelope(pushRecord(4, "all_day")));
    runTask(controller().save(PushQuietMode::allDay, std::nullopt, std::nullopt));
    EXPECT_TRUE(shown().syncPending) << "a failed hook is no failed save";
    EXPECT_EQ(shown().preference.quietMode, PushQuietMode::allDay);

    // The hook still fails, so the retry ends without throwing and leaves the mark for another
    // attempt.
    runTask(controller().retrySync());
    EXPECT_TRUE(shown().syncPending);
    sync->failing = false;
    runTask(controller().retrySync());
    EXPECT_FALSE(shown().syncPending);

    // A version that moved on during the retry keeps the mark.
    sync->failing = true;
    world.server.enqueue("PUT", kPushPreferences, FakeReply::envelope(pushRecord(5, "all_day")));
    // The group message switch runs the hook too, so its failure sets the mark again, now at
    // version 5.
    runTask(controller().setGroupMessageNotificationsEnabled(false));
    ASSERT_TRUE(shown().syncPending);
    sync->failing = false;
    // The gate stops the retry inside the hook at version 5. The social write that follows does
    // not call the hook, so it can finish and move the preference to version 6 while the retry
    // waits.
    sync->gate.emplace();
    TaskProbe<void> retry(controller().retrySync());
    world.server.enqueue("PUT", kPushPreferences, FakeReply::envelope(pushRecord(6, "all_day")));
    runTask(controller().setSocialNotificationsEnabled(PushSocialSwitch::groupAffairs, false));
    ASSERT_EQ(shown().preference.version, 6);
    // The hook now succeeds, but for version 5 while version 6 is shown. Clearing the mark here
    // would claim that the newer preference had been synced.
    sync->gate->setDone();
    ASSERT_TRUE(waitUntil([&] { return retry.done(); }));
    EXPECT_TRUE(shown().syncPending);
}

TEST_F(PushQuietHoursControllerTest, TheAccountMarkerDrivesThePendingMark)
{
    // Set before the holder is built, so the mark has to come from the load itself and not from a
    // later change.
    markers({QStringLiteral("account")});
    start(pushRecord(3));
    EXPECT_TRUE(shown().syncPending) << "pending at load";
    // Replaces the account marker with one for a group. Only the account marker concerns this
    // holder, so its mark goes off.
    markers({QStringLiteral("group:g1")});
    EXPECT_FALSE(shown().syncPending);
    markers({QStringLiteral("account")});
    EXPECT_TRUE(shown().syncPending);

    // A single switch write keeps what the mark was.
    world.server.on("PUT", kPushPreferences, FakeReply::held());
    TaskProbe<void> friends(
        controller().setSocialNotificationsEnabled(PushSocialSwitch::friendRequest, false));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    EXPECT_EQ(shown().savingField, PushPreferenceSavingField::friendRequest);
    EXPECT_TRUE(shown().savingSocial);
    // The marker disappears while the write is held. The write ends with the mark it began with,
    // so it still reads as pending afterwards although the set is empty.
    markers({});
    EXPECT_TRUE(shown().saving) << "the marker waits for the write";
    world.server.release(FakeReply::envelope(pushRecord(4)));
    ASSERT_TRUE(waitUntil([&] { return friends.done(); }));
    EXPECT_TRUE(shown().syncPending);
    // A friend request switch does not go through the IM hook, unlike quiet hours and the group
    // message switch.
    EXPECT_EQ(sync->calls, 0);
    // The body names just the social switch that was changed; the other social switch and the
    // business switches are left out. Mode, group messages and time zone go along with their
    // confirmed values.
    EXPECT_EQ(writes()[0].jsonBody(),
              json({{"quiet_mode", "disabled"},
                    {"group_message_notifications_enabled", true},
                    {"timezone", "Asia/Shanghai"},
                    {"friend_request_notifications_enabled", false}}));
}

TEST_F(PushQuietHoursControllerTest, SwitchesTheServiceDoesNotOfferAreNotWritten)
{
    // The record lacks both social keys and the account security key, so each of the two calls
    // below aims at a switch the service did not send.
    json record = pushRecord(3, "disabled", false);
    record.erase("account_security_push_enabled");
    start(record);
    runTask(controller().setSocialNotificationsEnabled(PushSocialSwitch::groupAffairs, false));
    runTask(controller().setBusinessNotificationsEnabled(PushBusinessSwitch::accountSecurity,
                                                         false));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(shown().saving);
}

TEST_F(PushQuietHoursControllerTest, AFailedWriteRestoresAndAConflictReadsAgain)
{
    struct Case
    {
        const char *what;
        FakeReply write;
        qint64 shownVersion;
        int reads;
    };
    // After a server failure the holder goes back to version 3 with its single read. A conflict
    // reads again and shows version 8.
    const Case cases[] = {
        {"server failure", businessFailure(50000, 500, "服务繁忙"), 3, 1},
        {"conflict", businessFailure(40904, 409, "推送设置已在其他地方修改"), 8, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NotificationSettingsWorld fresh;
        fresh.server.enqueue("GET", kPushPreferences, FakeReply::envelope(pushRecord(3)));
        // Queued for the re-read after a conflict; the server failure case leaves it unused.
        fresh.server.enqueue("GET", kPushPreferences, FakeReply::envelope(pushRecord(8, "all_day")));
        fresh.server.on("PUT", kPushPreferences, c.write);
        const ProviderSubscription held = fresh.container->listen(
            pushQuietHoursProvider, [](const AsyncValue<PushQuietHoursState> &) {});
        // Returns a copy of the state, so each check looks at the holder as it is at that moment.
        // It needs a value to be there, which the wait below makes sure of.
        auto read = [&] { return *fresh.container->read(pushQuietHoursProvider).valueOrNull(); };
        ASSERT_TRUE(
            waitUntil([&] { return fresh.container->read(pushQuietHoursProvider).hasValue(); }));

        // The exception reaches the caller in both cases, also when the conflict has already been
        // settled by a new read.
        const auto failure = thrownBy<ApiException>(
            fresh.container->read(pushQuietHoursProvider.notifier())
                .setBusinessNotificationsEnabled(PushBusinessSwitch::announcementActivity, false));
        ASSERT_TRUE(failure);
        EXPECT_FALSE(read().saving);
        EXPECT_FALSE(read().savingField);
        EXPECT_EQ(read().preference.version, c.shownVersion);
        // The write asked for off and both records have this switch on, so on shows that the
        // refused value was not kept.
        EXPECT_TRUE(read().preference.announcementActivityPushEnabled);
        EXPECT_EQ(fresh.server.count("GET", kPushPreferences), c.reads);
    }
}

TEST_F(PushQuietHoursControllerTest, AWriteEndingAfterASignOutPublishesNothing)
{
    start(pushRecord(3));
    world.server.on("PUT", kPushPreferences, FakeReply::held());
    TaskProbe<void> saving(controller().save(PushQuietMode::allDay, std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // The session ends while the write is held, and the answer with version 4 comes only
    // afterwards.
    world.signOut();
    world.server.release(FakeReply::envelope(pushRecord(4, "all_day")));
    ASSERT_TRUE(waitUntil([&] { return saving.done(); }));
    EXPECT_FALSE(saving.failed());
    EXPECT_TRUE(state().hasError());
    // An error state may still carry an earlier value, so the test rules out version 4 in
    // particular. The hasValue() check comes first because shown() dereferences the value.
    EXPECT_FALSE(state().hasValue() && shown().preference.version == 4);
    // The hook is not called either: a write of the ended session must not start an IM sync.
    EXPECT_EQ(sync->calls, 0);
    EXPECT_EQ(controller().cancelReason(), QStringLiteral("账号上下文已变化"));
}

} // namespace

// The per-key switches against a loopback service: one lane per key that
// coalesces toggles, conflicts that show the service's value, and work of an
// ended session that lands nowhere.
#include "app/core/errors/api_exception.h"
#include "app/core/errors/format_exception.h"
#include "app/viewmodels/notification_settings/notification_settings_controller.h"
#include "notification_settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kComment = NotificationSettingsController::commentKey;

// Most tests here use the comment switch as the example key: they hold its write on the server,
// act while it is pending, then release the answer and look at the state and the recorded
// requests.
class NotificationSettingsControllerTest : public ::testing::Test
{
protected:
    NotificationSettingsWorld world;
    // The only listener on the provider. Clearing it lets the controller be disposed, which the
    // page-leaving test relies on.
    ProviderSubscription watching;

    void start()
    {
        watching = world.container->listen(notificationSettingsProvider,
                                           [](const AsyncValue<NotificationSettingsState> &) {});
    }
    AsyncValue<NotificationSettingsState> state()
    {
        return world.container->read(notificationSettingsProvider);
    }
    // Means no more than that loading has stopped; a failed load settles too. Tests that go on to
    // read the value rely on a reply that loads.
    bool settled()
    {
        return waitUntil([&] { return !state().isLoading(); });
    }
    NotificationSettingsController &controller()
    {
        return world.container->read(notificationSettingsProvider.notifier());
    }
    // Dereferences the looked-up switch without a check, so it is for use once the state has a
    // value that contains the comment key.
    KeyedNotificationPreference comment() { return *state().value().preference(kComment); }
    bool commentSaving() { return state().value().isSaving(kComment); }
    QList<RecordedRequest> commentWrites() { return world.server.requestsTo("PUT", preferencePath(kComment)); }

    // Each write answers what it asked for, one version up.
    static FakeReply echo(const RecordedRequest &request)
    {
        // The header holds the version in quotes. For "1", mid(1) drops the opening quote and
        // chopped(1) the closing one, which leaves 1, and the reply then carries version 2.
        const qint64 version = request.header("if-match")->mid(1).chopped(1).toLongLong();
        return FakeReply::envelope(preferenceEntry("interaction_comment",
                                                   request.jsonBody().at("enabled").get<bool>(),
                                                   version + 1));
    }
};

TEST_F(NotificationSettingsControllerTest, TheFiveSwitchesLoadAndEachLabelledKeyIsRequired)
{
    struct Case
    {
        const char *what;
        const char *dropped;
        const char *failure; // empty: loads
    };
    // Only the activity reminder may be missing from the answer. Each of the other four fails the
    // whole load with a message that names the missing switch.
    const Case cases[] = {
        {"everything", nullptr, ""},
        {"no activity reminder", "activity_reminder", ""},
        {"no comment", "interaction_comment", "响应缺少评论通知偏好"},
        {"no new follower", "interaction_new_follower", "响应缺少新粉丝通知偏好"},
        {"no community update", "community_update", "响应缺少社区更新偏好"},
        {"no moderation result", "moderation_result", "响应缺少审核结果偏好"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NotificationSettingsWorld fresh;
        json list = preferenceList();
        json kept = json::array();
        for (const json &entry : list["preferences"]) {
            // The null check comes first, so the case that drops nothing keeps each entry and
            // never compares a key with a null pointer.
            if (!c.dropped || entry["key"] != c.dropped)
                kept.push_back(entry);
        }
        list["preferences"] = kept;
        fresh.server.on("GET", kPreferences, FakeReply::envelope(list));
        const ProviderSubscription held = fresh.container->listen(
            notificationSettingsProvider, [](const AsyncValue<NotificationSettingsState> &) {});
        ASSERT_TRUE(waitUntil(
            [&] { return !fresh.container->read(notificationSettingsProvider).isLoading(); }));
        const AsyncValue<NotificationSettingsState> loaded =
            fresh.container->read(notificationSettingsProvider);
        if (*c.failure) {
            // The load fails with a FormatException held in the AsyncValue; nothing is thrown at
            // the reader, so the test takes the error out by its type.
            const FormatException *error = loaded.errorAs<FormatException>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->message(), QString::fromUtf8(c.failure));
            continue;
        }
        const NotificationSettingsState &shown = loaded.value();
        // The service's list has six entries. The like switch is left out here because another
        // view model handles it.
        EXPECT_EQ(shown.preferences.size(), 5) << "the like switch is not one of them";
        EXPECT_FALSE(shown.preference(kComment)->enabled);
        // Just the two loading cases get this far. With the full list the reminder is on and
        // available; when it was dropped, the controller still lists it, but off and unavailable.
        const KeyedNotificationPreference reminder =
            *shown.preference(NotificationSettingsController::activityReminderKey);
        EXPECT_EQ(reminder.enabled, !c.dropped);
        EXPECT_EQ(reminder.available, !c.dropped);
        EXPECT_TRUE(shown.savingKeys.isEmpty());
    }
}

TEST_F(NotificationSettingsControllerTest, SignedOutEverySwitchIsUnavailableAndNothingIsSent)
{
    // Passing nullopt for the user id leaves the initial tokens out, so this world starts without
    // a session.
    NotificationSettingsWorld signedOut({}, std::nullopt);
    const ProviderSubscription held = signedOut.container->listen(
        notificationSettingsProvider, [](const AsyncValue<NotificationSettingsState> &) {});
    ASSERT_TRUE(waitUntil(
        [&] { return signedOut.container->read(notificationSettingsProvider).hasValue(); }));
    const NotificationSettingsState shown =
        signedOut.container->read(notificationSettingsProvider).value();
    ASSERT_EQ(shown.preferences.size(), 5);
    // Signed out, the state is still a value with all five switches, each unavailable and at
    // version 0, rather than an error or an empty list.
    for (const KeyedNotificationPreference &preference : shown.preferences) {
        EXPECT_FALSE(preference.available) << preference.key.toStdString();
        EXPECT_EQ(preference.version, 0);
    }
    // Writing an unavailable switch ends normally and sends nothing, so a caller need not check
    // for a session first.
    runTask(signedOut.container->read(notificationSettingsProvider.notifier())
                .setCommentNotificationsEnabled(false));
    EXPECT_TRUE(signedOut.server.requests().isEmpty());
}

TEST_F(NotificationSettingsControllerTest, TogglesDuringARequestEndingOnItsValueSendNothingMore)
{
    world.server.on("GET", kPreferences, FakeReply::envelope(preferenceList(false, 1)));
    world.server.on("PUT", preferencePath(kComment), FakeReply::held());
    start();
    ASSERT_TRUE(settled());

    // The first toggle sends its PUT, which the server holds. The two that follow change the shown
    // value at once but only record what is wanted when the request returns.
    TaskProbe<void> on(controller().setCommentNotificationsEnabled(true));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // Wanted goes from on to off here and back to on with the next call. The reply confirms on,
    // which is what is wanted, so the lane ends without a second request.
    TaskProbe<void> off(controller().setCommentNotificationsEnabled(false));
    EXPECT_FALSE(comment().enabled);
    TaskProbe<void> onAgain(controller().setCommentNotificationsEnabled(true));
    EXPECT_TRUE(comment().enabled);
    EXPECT_TRUE(commentSaving());

    world.server.release(FakeReply::envelope(preferenceEntry("interaction_comment", true, 2)));
    // All three calls finish with the one request: those that joined the running lane wait for its
    // outcome instead of returning early.
    ASSERT_TRUE(waitUntil([&] { return on.done() && off.done() && onAgain.done(); }));
    EXPECT_FALSE(on.failed() || off.failed() || onAgain.failed());
    // One PUT for three toggles, and the version moves up just once, from 1 to 2.
    EXPECT_EQ(commentWrites().size(), 1);
    EXPECT_TRUE(comment().enabled);
    EXPECT_EQ(comment().version, 2);
    EXPECT_FALSE(commentSaving());

    // Back to the confirmed value while idle costs nothing either.
    runTask(controller().setCommentNotificationsEnabled(true));
    EXPECT_EQ(commentWrites().size(), 1);
}

TEST_F(NotificationSettingsControllerTest, AToggleDuringARequestFollowsWithTheVersionItReturned)
{
    world.server.on("GET", kPreferences, FakeReply::envelope(preferenceList(false, 1)));
    world.server.on("PUT", preferencePath(kComment), FakeReply::held());
    start();
    ASSERT_TRUE(settled());

    TaskProbe<void> on(controller().setCommentNotificationsEnabled(true));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // This time the last toggle differs from the value in flight, so the lane has to send a second
    // request once the first has been answered.
    TaskProbe<void> off(controller().setCommentNotificationsEnabled(false));
    world.server.release(echo(commentWrites().at(0)));
    // Waiting for the second recorded write, not just for a held request, makes sure that it is
    // the follow-up and not the first one.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1 && commentWrites().size() == 2; }));
    EXPECT_TRUE(commentSaving()) << "still saving between the two requests";
    world.server.release(echo(commentWrites().at(1)));
    ASSERT_TRUE(waitUntil([&] { return on.done() && off.done(); }));

    // Traced through: version 1 with on is answered by version 2, the follow-up sends version 2
    // with off, and its answer leaves version 3. Had the follow-up reused version 1, the service
    // could have refused it as stale.
    const QList<RecordedRequest> writes = commentWrites();
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].header("if-match"), QByteArray("\"1\""));
    EXPECT_EQ(writes[0].jsonBody(), json({{"enabled", true}}));
    EXPECT_EQ(writes[1].header("if-match"), QByteArray("\"2\""));
    EXPECT_EQ(writes[1].jsonBody(), json({{"enabled", false}}));
    EXPECT_FALSE(comment().enabled);
    EXPECT_EQ(comment().version, 3);
    EXPECT_FALSE(commentSaving());
}

TEST_F(NotificationSettingsControllerTest, ASignOutDropsAWriteInFlightSilently)
{
    world.server.on("GET", kPreferences, FakeReply::envelope(preferenceList(false, 1)));
    world.server.on("PUT", preferencePath(kComment), FakeReply::held());
    start();
    ASSERT_TRUE(settled());
    // The write is started and left hanging, so that the session ends between its request and its
    // answer.
    TaskProbe<void> on(controller().setCommentNotificationsEnabled(true));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));

    world.signOut();
    // The answer to the old session's write arrives after the sign-out. The waiting call must end
    // without an error, and its value, on at version 2, must not appear.
    world.server.release(FakeReply::envelope(preferenceEntry("interaction_comment", true, 2)));
    ASSERT_TRUE(waitUntil([&] { return on.done(); }));
    EXPECT_FALSE(on.failed());
    // Asks for a value as well as the end of loading, since the state is rebuilt for the
    // signed-out session before the switches can be read.
    ASSERT_TRUE(waitUntil([&] { return state().hasValue() && !state().isLoading(); }));
    EXPECT_FALSE(comment().available) << "the signed-out switches, untouched by the answer";
    EXPECT_EQ(comment().version, 0);
    EXPECT_FALSE(commentSaving());
}

TEST_F(NotificationSettingsControllerTest, AFailedWriteRollsBackAndAConflictShowsTheServicesValue)
{
    struct Case
    {
        const char *what;
        FakeReply write;
        std::optional<json> reread; // the list after a conflict; null: that read fails
        bool shownEnabled;
        qint64 shownVersion;
        std::optional<qint64> code; // of the ApiException raised
        const char *formatFailure;  // else this FormatException is raised
    };
    json withoutComment = preferenceList(true, 5);
    // Removes the comment switch by position: preferenceList() puts it first, so a new order there
    // would break this case.
    withoutComment["preferences"].erase(0);
    const FakeReply conflict = businessFailure(40904, 409, "已在其他地方修改");
    // A server failure rolls back to off at version 1 without a re-read. A conflict takes the
    // re-read value, on at version 5. If that re-read fails, the switch rolls back and the caller
    // gets the conflict, 40904, not the 50000 of the second read. If the key is gone, the caller
    // gets the format error instead.
    const Case cases[] = {
        {"server failure", businessFailure(50000, 500, "服务繁忙"), std::nullopt, false, 1,
         std::nullopt, nullptr},
        {"conflict", conflict, preferenceList(true, 5), true, 5, 40904, nullptr},
        // The service forgot the key: the switch must not stay "saving".
        {"conflict, key gone", conflict, withoutComment, false, 1, std::nullopt,
         "响应缺少评论通知偏好"},
        {"conflict, re-read fails", conflict, json(nullptr), false, 1, 40904, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NotificationSettingsWorld fresh;
        fresh.server.enqueue("GET", kPreferences, FakeReply::envelope(preferenceList(false, 1)));
        // The re-read has three forms: nullopt queues no second reply, a JSON null queues a
        // failing one, and a list is sent as it is. The null is a value inside the optional, so it
        // differs from nullopt.
        if (c.reread && c.reread->is_null())
            fresh.server.enqueue("GET", kPreferences, businessFailure(50000, 500, "服务繁忙"));
        else if (c.reread)
            fresh.server.enqueue("GET", kPreferences, FakeReply::envelope(*c.reread));
        fresh.server.on("PUT", preferencePath(kComment), c.write);
        const ProviderSubscription held = fresh.container->listen(
            notificationSettingsProvider, [](const AsyncValue<NotificationSettingsState> &) {});
        auto read = [&] { return fresh.container->read(notificationSettingsProvider); };
        ASSERT_TRUE(waitUntil([&] { return read().hasValue(); }));

        // A probe is used because the type of the exception depends on the case; the task is run
        // to its end and its error is sorted out below.
        TaskProbe<void> on(fresh.container->read(notificationSettingsProvider.notifier())
                               .setCommentNotificationsEnabled(true));
        ASSERT_TRUE(waitUntil([&] { return on.done(); }));
        ASSERT_TRUE(on.failed());
        // Rethrowing lets the catch clauses pick the type. Each one also checks that the case
        // expected this type, and an exception of another type leaves the block and fails the
        // test.
        try {
            std::rethrow_exception(on.error());
        } catch (const ApiException &e) {
            EXPECT_FALSE(c.formatFailure);
            if (c.code) {
                EXPECT_EQ(e.code(), c.code);
            }
        } catch (const FormatException &e) {
            ASSERT_TRUE(c.formatFailure);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.formatFailure));
        }
        const KeyedNotificationPreference shown = *read().value().preference(kComment);
        EXPECT_EQ(shown.enabled, c.shownEnabled);
        EXPECT_EQ(shown.version, c.shownVersion);
        // Whatever the outcome, the key has to leave the saving set, or the switch would stay busy
        // after the call has ended.
        EXPECT_FALSE(read().value().isSaving(kComment));
        // The failed re-read counts as well, since a JSON null still makes the optional hold a
        // value: two reads after a conflict, one after the server failure.
        EXPECT_EQ(fresh.server.count("GET", kPreferences), c.reread ? 2 : 1);
    }
}

TEST_F(NotificationSettingsControllerTest, LeavingThePageCancelsTheLoadAndASessionChangeReloads)
{
    world.server.on("GET", kPreferences, FakeReply::held());
    start();
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // Shares ownership of the controller so that it can still be examined once the container has
    // let it go. shared_from_this() gives a pointer to a base type, hence the cast.
    const std::shared_ptr<NotificationSettingsController> kept =
        std::static_pointer_cast<NotificationSettingsController>(
            controller().shared_from_this());
    // Drops the only listener. Disposal does not have to happen at once, so the test waits for it.
    watching = ProviderSubscription();
    ASSERT_TRUE(waitUntil([&] { return kept->isDisposed(); }));
    EXPECT_EQ(kept->cancelReason(), QStringLiteral("页面已销毁"));

    // Replaces the held reply before the new listener builds a fresh controller, so this load can
    // finish.
    world.server.on("GET", kPreferences, FakeReply::envelope(preferenceList(true, 3)));
    start();
    ASSERT_TRUE(settled());
    EXPECT_EQ(comment().version, 3);
    // A change of account while the page stays open cancels the running work with a reason of its
    // own, different from the one for a closed page, and loads again.
    world.signIn(QStringLiteral("43"));
    EXPECT_EQ(controller().cancelReason(), QStringLiteral("通知偏好上下文已刷新"));
    ASSERT_TRUE(settled());
    // The three reads are the one abandoned with the page, the one after coming back and the one
    // for account 43.
    EXPECT_EQ(world.server.count("GET", kPreferences), 3);
}

} // namespace

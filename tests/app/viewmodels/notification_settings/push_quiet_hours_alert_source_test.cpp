// The message alerts' quiet hours read the push holder: its confirmed
// preference only, kept alive by the alerts' hold, reloaded by their retry.
#include "app/services/message_sound/im_message_sound_sources.h"
#include "app/viewmodels/notification_settings/push_quiet_hours_alert_source.h"
#include "app/viewmodels/notification_settings/push_quiet_hours_controller.h"
#include "notification_settings_world.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

using QuietHours = AsyncValue<std::optional<PushPreference>>;

// Hands a test a Ref, as the alerts have one.
const Provider<Ref> alertRefProvider([](Ref &ref) { return ref; });

// A sync hook that finishes at once, so a save in these tests depends on the push service alone.
class NoSync final : public PushQuietHoursSync
{
public:
    QCoro::Task<> syncIfConnected() override { co_return; }
};

// Looks at the holder from the alerts' side: the test listens only to the alert source, and
// whatever keeps the push holder alive comes from that.
class PushQuietHoursAlertSourceTest : public ::testing::Test
{
protected:
    // Static because it feeds the initializer of the world below, and because the signed-out test
    // builds a second world from the same overrides.
    static std::vector<Override> sources()
    {
        std::vector<Override> all = pushQuietHoursAlertSources();
        all.push_back(pushQuietHoursSyncProvider.overrideWith(
            [](Ref &) -> std::shared_ptr<PushQuietHoursSync> { return std::make_shared<NoSync>(); }));
        return all;
    }

    NotificationSettingsWorld world{sources()};
    // Every change the alert source announces, in order. The number of entries shows how often the
    // alerts were disturbed.
    QList<QuietHours> seen;
    // Last of the members, so it is dropped first: its callback appends to the list above and must
    // not outlive it.
    ProviderSubscription alerts;

    // What the alerts do: hold the source and read it.
    void hold()
    {
        alerts = world.container->listen(imMessageSoundQuietHoursProvider,
                                         [this](const QuietHours &next) { seen.append(next); });
    }
    QuietHours quiet() { return world.container->read(imMessageSoundQuietHoursProvider); }
    bool settled()
    {
        return waitUntil([&] { return !quiet().isLoading(); });
    }
};

TEST_F(PushQuietHoursAlertSourceTest, TheConfirmedPreferenceIsReadOnceAndSavesReachItAtOnce)
{
    world.server.on("GET", kPushPreferences,
                    FakeReply::envelope({{"quiet_mode", "disabled"}, {"version", 1}}));
    world.server.on("PUT", kPushPreferences, FakeReply::held());
    hold();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(quiet().value());
    EXPECT_EQ(quiet().value()->quietMode, PushQuietMode::disabled);

    // Saved with no page open: the alerts' hold keeps the holder.
    auto &holder = world.container->read(pushQuietHoursProvider.notifier());
    // The save is held at the server, so the holder is in its saving state while the alert source
    // is read.
    TaskProbe<void> saving(holder.save(PushQuietMode::allDay, std::nullopt, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // Counted before the reply is released, so that only the announcements caused by the new
    // preference are measured.
    const qsizetype before = seen.size();
    EXPECT_FALSE(quiet().isLoading()) << "the saving flags leave the alerts alone";
    EXPECT_EQ(quiet().value()->quietMode, PushQuietMode::disabled);

    // The confirmed reply, not the request, is what changes the alerts' value from disabled to all
    // day.
    world.server.release(FakeReply::envelope({{"quiet_mode", "all_day"}, {"version", 2}}));
    ASSERT_TRUE(waitUntil([&] { return saving.done(); }));
    ASSERT_TRUE(settled());
    EXPECT_EQ(quiet().value()->quietMode, PushQuietMode::allDay);
    // The limit of two leaves room for a loading state and a value within the one rebuild.
    EXPECT_LE(seen.size() - before, 2) << "one rebuild for the new preference";
    EXPECT_EQ(world.server.count("GET", kPushPreferences), 1) << "no second fetch";
}

TEST_F(PushQuietHoursAlertSourceTest, TheAlertsRetryReloadsTheHolder)
{
    // Replies are used in order: the first load fails and the retry gets the all-day record.
    world.server.enqueue("GET", kPushPreferences, businessFailure(50000, 500, "服务繁忙"));
    world.server.enqueue("GET", kPushPreferences,
                         FakeReply::envelope({{"quiet_mode", "all_day"}, {"version", 3}}));
    hold();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(quiet().hasError());

    const Ref ref = world.container->read(alertRefProvider);
    // The retry is a function handed out by a provider, and it takes the caller's Ref. The test
    // borrows one from alertRefProvider to call it as the alerts do.
    const MessageSoundQuietHoursReload reload =
        world.container->read(imMessageSoundQuietHoursReloadProvider);
    reload(ref);
    // Waits for a value and for the end of loading, because the failed state is still there until
    // the reload has replaced it.
    ASSERT_TRUE(waitUntil([&] { return quiet().hasValue() && !quiet().isLoading(); }));
    EXPECT_EQ(quiet().value()->quietMode, PushQuietMode::allDay);
    EXPECT_EQ(world.server.count("GET", kPushPreferences), 2);
}

TEST_F(PushQuietHoursAlertSourceTest, SignedOutThereAreNoQuietHoursAndNoRead)
{
    NotificationSettingsWorld signedOut(sources(), std::nullopt);
    const ProviderSubscription held = signedOut.container->listen(
        imMessageSoundQuietHoursProvider, [](const QuietHours &) {});
    ASSERT_TRUE(waitUntil(
        [&] { return !signedOut.container->read(imMessageSoundQuietHoursProvider).isLoading(); }));
    const QuietHours quiet = signedOut.container->read(imMessageSoundQuietHoursProvider);
    ASSERT_TRUE(quiet.hasValue());
    // The outer value is present and the optional inside it is empty: no account means no quiet
    // hours, which is a normal answer and not an error.
    EXPECT_FALSE(quiet.value());
    // Asks whether the holder exists without reading it, as a read would build it. The source must
    // not touch the holder here, since without an account it fails.
    EXPECT_FALSE(signedOut.container->exists(pushQuietHoursProvider));
    EXPECT_TRUE(signedOut.server.requests().isEmpty());
}

} // namespace

// The like switch: the account's cached value first, then the service's;
// one save at a time; a conflict reloads; the sign-out clears its cache.
#include "app/core/errors/api_exception.h"
#include "app/session/account_state_registry.h"
#include "app/stores/notification_settings/notification_preferences_cache_store.h"
#include "app/viewmodels/notification_settings/notification_preferences_view_model.h"
#include "app/viewmodels/notification_settings/notification_settings_account_state.h"
#include "notification_settings_world.h"
#include "tests/support/task_probe.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Resolves to the list's path plus "/interaction_like": the list is read with GET at the parent
// path, and this one switch is written with PUT here.
const QString kLike = preferencePath(QStringLiteral("interaction_like"));
// The trailing 42 is the account id the world signs in with unless told otherwise, so the cache
// helpers below look under that account's entry and no other.
const QString kCacheOf42 = QStringLiteral("orvat_notification_preferences_v1_42");

// Hands a test the Ref the sign-out's steps get.
const Provider<Ref> signOutRefProvider([](Ref &ref) { return ref; });

// Runs the view model in a world whose account state registry holds just this feature's
// registrations, which is what the sign-out test walks through. The cache is seeded and inspected
// through the same engine messenger the providers get, so the tests and the view model see one
// store.
class NotificationPreferencesViewModelTest : public ::testing::Test
{
protected:
    NotificationSettingsWorld world{{accountStateRegistryProvider.overrideWith([](Ref &) {
        auto registry = std::make_shared<AccountStateRegistry>();
        registerNotificationSettingsAccountState(*registry);
        return registry;
    })}};
    // Declared after the world so that it is destroyed first, while the container it listens to
    // still exists.
    ProviderSubscription watching;

    // Listening builds the view model and starts its load, so cache entries and service replies
    // have to be in place before this call.
    void start()
    {
        watching = world.container->listen(notificationPreferencesViewModelProvider,
                                           [](const NotificationPreferencesState &) {});
    }
    const NotificationPreferencesState &state()
    {
        return world.container->read(notificationPreferencesViewModelProvider);
    }
    NotificationPreferencesViewModel &model()
    {
        return world.container->read(notificationPreferencesViewModelProvider.notifier());
    }
    // Writes the entry in its stored form, JSON text under the account's key. Both tasks are run
    // to their end, so a start() that follows finds the entry.
    void cache(const json &entry)
    {
        Preferences preferences(world.engine.messenger());
        runTask(preferences.open());
        runTask(preferences.setString(kCacheOf42, QString::fromStdString(entry.dump())));
    }
    // Opens a new Preferences on each call instead of keeping one, so a poll sees what the view
    // model has stored since the last look. No entry gives nullopt, which is how a cleared cache
    // shows.
    std::optional<json> cached()
    {
        Preferences preferences(world.engine.messenger());
        runTask(preferences.open());
        const std::optional<QString> text = preferences.getString(kCacheOf42);
        if (!text)
            return std::nullopt;
        return json::parse(text->toStdString());
    }
    // Both conditions count: a load that failed with nothing cached also stops loading, but has no
    // switch to show. The result is false when the wait runs out, hence the ASSERT_TRUE around
    // each call.
    bool loaded()
    {
        return waitUntil([&] { return !state().isLoading && state().interactionLike; });
    }
};

TEST_F(NotificationPreferencesViewModelTest, TheCachedValueShowsUntilTheServiceAnswers)
{
    // The cached entry is off at version 1 and the service answers on at version 4, so each check
    // below can tell which of the two is shown.
    cache({{"account_id", 42}, {"key", "interaction_like"}, {"enabled", false},
           {"available", true}, {"version", 1}});
    // Holding the reply keeps the load open, which leaves time to see the cached value on its own.
    world.server.on("GET", kPreferences, FakeReply::held());
    start();
    EXPECT_TRUE(state().isLoading);
    EXPECT_FALSE(state().interactionLike) << "nothing before the load starts";
    ASSERT_TRUE(waitUntil([&] { return state().interactionLike.has_value(); }));
    EXPECT_FALSE(state().interactionLike->enabled);
    EXPECT_TRUE(state().isLoading);

    // The cached value can appear before the request has reached the server, so the test waits for
    // a held request before it releases one.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    world.server.release(FakeReply::envelope(preferenceList(false, 1, true, 4)));
    ASSERT_TRUE(waitUntil([&] { return !state().isLoading; }));
    EXPECT_TRUE(state().interactionLike->enabled);
    EXPECT_EQ(state().interactionLike->version, 4);
    EXPECT_FALSE(state().error);
    // The cache is written apart from the published state, so it is polled rather than read once.
    // The default of 0 lets an entry without a version count as not yet updated.
    ASSERT_TRUE(waitUntil([&] { return cached() && cached()->value("version", 0) == 4; }));
    EXPECT_EQ(*cached(), json({{"account_id", 42}, {"key", "interaction_like"}, {"enabled", true},
                               {"available", true}, {"version", 4}}));
}

TEST_F(NotificationPreferencesViewModelTest, AFailedLoadKeepsTheCachedValueBesideTheError)
{
    // Flags and version are stored here as "1", 1 and "2" instead of booleans and a number. The
    // checks expect enabled and version 2, so the cache reader has to accept these looser forms.
    cache({{"account_id", 42}, {"key", "interaction_like"}, {"enabled", "1"},
           {"available", 1}, {"version", "2"}});
    world.server.on("GET", kPreferences, businessFailure(50000, 500, "服务繁忙"));
    start();
    ASSERT_TRUE(waitUntil([&] { return !state().isLoading; }));
    ASSERT_TRUE(state().interactionLike);
    EXPECT_TRUE(state().interactionLike->enabled);
    EXPECT_EQ(state().interactionLike->version, 2);
    EXPECT_TRUE(state().error);

    // A refresh tries again.
    world.server.on("GET", kPreferences, FakeReply::envelope(preferenceList(false, 1, false, 3)));
    // The new reply takes the place of the failing one for this path. When refresh() ends, the
    // cached value (on, version 2) has given way to the service's (off, version 3) and the earlier
    // error is gone.
    runTask(model().refresh());
    EXPECT_FALSE(state().error);
    EXPECT_FALSE(state().interactionLike->enabled);
}

TEST_F(NotificationPreferencesViewModelTest, ASaveShowsAtOnceAndTheSameValueIsIgnored)
{
    world.server.on("GET", kPreferences, FakeReply::envelope(preferenceList(false, 1, true, 4)));
    world.server.on("PUT", kLike, FakeReply::held());
    start();
    ASSERT_TRUE(loaded());

    runTask(model().setInteractionLike(true));
    EXPECT_EQ(world.server.count("PUT", kLike), 0) << "already on";

    // The probe starts the save without waiting for it, so the next two checks see the new value
    // and the saving flag while the reply is still held.
    TaskProbe<void> off(model().setInteractionLike(false));
    EXPECT_FALSE(state().interactionLike->enabled);
    EXPECT_TRUE(state().isSaving);
    // The switch now shows off, so asking for on is a real change. It is dropped because a save is
    // running, not because the value is the same.
    runTask(model().setInteractionLike(true));
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    EXPECT_EQ(world.server.count("PUT", kLike), 1) << "nothing while one saves";
    // The version goes out as a bare 4, without the quotes that the per-key controller's tests
    // expect around theirs.
    EXPECT_EQ(world.server.requestsTo("PUT", kLike).at(0).header("if-match"), QByteArray("4"));

    // The version after a save is the one the service returns, 5 instead of 4, and the cache takes
    // it over as well.
    world.server.release(FakeReply::envelope(preferenceEntry("interaction_like", false, 5)));
    ASSERT_TRUE(waitUntil([&] { return off.done(); }));
    EXPECT_FALSE(off.failed());
    EXPECT_FALSE(state().isSaving);
    EXPECT_EQ(state().interactionLike->version, 5);
    ASSERT_TRUE(waitUntil([&] { return cached() && cached()->value("version", 0) == 5; }));
}

TEST_F(NotificationPreferencesViewModelTest, AConflictReloadsAndOtherFailuresRestore)
{
    struct Case
    {
        const char *what;
        FakeReply write;
        bool shownEnabled;
        qint64 shownVersion;
        bool errorShown;
    };
    // Both cases ask for off and end on, so the version tells them apart. A conflict takes the
    // second list, version 9, and leaves no error in the state; another failure goes back to
    // version 4 and shows the error.
    const Case cases[] = {
        {"conflict", businessFailure(40904, 409, "已在其他地方修改"), true, 9, false},
        {"server failure", businessFailure(50000, 500, "服务繁忙"), true, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own world, so queued replies and recorded requests do not carry over
        // to the next one.
        NotificationSettingsWorld fresh;
        // Queued replies are used in order: the first serves the load, the second is there for the
        // reload after a conflict. The server failure case never asks for it.
        fresh.server.enqueue("GET", kPreferences,
                             FakeReply::envelope(preferenceList(false, 1, true, 4)));
        fresh.server.enqueue("GET", kPreferences,
                             FakeReply::envelope(preferenceList(false, 1, true, 9)));
        fresh.server.on("PUT", kLike, c.write);
        const ProviderSubscription held = fresh.container->listen(
            notificationPreferencesViewModelProvider, [](const NotificationPreferencesState &) {});
        auto read = [&]() -> const NotificationPreferencesState & {
            return fresh.container->read(notificationPreferencesViewModelProvider);
        };
        ASSERT_TRUE(waitUntil([&] { return !read().isLoading && read().interactionLike; }));

        // The caller gets the ApiException in both cases, even after a conflict, where the state
        // itself carries no error.
        const auto failure = thrownBy<ApiException>(
            fresh.container->read(notificationPreferencesViewModelProvider.notifier())
                .setInteractionLike(false));
        ASSERT_TRUE(failure);
        EXPECT_FALSE(read().isSaving);
        EXPECT_FALSE(read().isLoading);
        EXPECT_EQ(read().interactionLike->enabled, c.shownEnabled);
        EXPECT_EQ(read().interactionLike->version, c.shownVersion);
        EXPECT_EQ(bool(read().error), c.errorShown);
    }
}

TEST_F(NotificationPreferencesViewModelTest, ASignOutClearsTheAccountsCacheAndStartsEmpty)
{
    world.server.on("GET", kPreferences, FakeReply::envelope(preferenceList(false, 1, true, 4)));
    start();
    ASSERT_TRUE(loaded());
    // Without this wait the later check for an empty cache could pass simply because nothing had
    // been stored yet.
    ASSERT_TRUE(waitUntil([&] { return cached().has_value(); }));

    const Ref ref = world.container->read(signOutRefProvider);
    const auto registry = world.container->read(accountStateRegistryProvider);
    // The clearings are told the account id and run to their end while the session still exists;
    // only then does the test sign out and invalidate the state. The tasks are moved because a
    // task has a single owner.
    for (QCoro::Task<> &clearing : registry->startCacheClearings(ref, 42))
        runTask(std::move(clearing));
    EXPECT_FALSE(cached());
    world.signOut();
    registry->invalidateAccountState(ref);
    EXPECT_FALSE(state().interactionLike);
    // Counted after state() has rebuilt the view model without an account. Running the event loop
    // once gives a wrongly started load the chance to show up as another request.
    const int reads = world.server.count("GET", kPreferences);
    QCoreApplication::processEvents();
    EXPECT_EQ(world.server.count("GET", kPreferences), reads) << "no account, no load";
}

} // namespace

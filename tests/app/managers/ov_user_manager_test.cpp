/*
 * Exercises the user manager over in-memory preferences and a virtual clock. Its calls change the
 * current user in memory and notify at once, then write, remove or load the stored copy
 * asynchronously, so tests either run a task to its end or hold it in a probe and drain events to
 * see the steps in between. A counter in the fixture records the notifications, and storedUser()
 * shows what reached the preferences. The race tests swap in a persistence whose loads wait at a
 * gate, which lets a second call overtake a restore.
 */
#include "app/managers/ov_user_manager.h"
#include "ov_user_cache_fixture.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using namespace std::chrono_literals;
using test::cachedUser;
using test::runTask;

class OVUserManagerTest : public test::OVUserCacheTest
{
protected:
    std::shared_ptr<OVUserManager> makeManager(std::shared_ptr<OVUserPersistence> persistence)
    {
        auto made = std::make_shared<OVUserManager>(std::move(persistence));
        // The counter belongs to the fixture, not to one manager, so a test that measures from a
        // later point sets it back to 0.
        QObject::connect(made.get(), &OVUserManager::changed, [this] { ++notifications; });
        return made;
    }
    // The manager of a new run over the same preferences.
    void restart()
    {
        manager = makeManager(makePersistence());
        notifications = 0;
    }

    int notifications = 0;
    std::shared_ptr<OVUserManager> manager = makeManager(makePersistence());
};

TEST_F(OVUserManagerTest, ASignedInUserBecomesCurrentAndIsStored)
{
    const OVUser user = cachedUser("42");
    // The probe starts the save without waiting, so the lines below see the state between the
    // change in memory and the write.
    test::TaskProbe<void> saving(manager->cacheLoginUser(user));

    EXPECT_EQ(manager->currentUser(), user);
    EXPECT_EQ(manager->currentUserId(), QString("42"));
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(saving.done()); // completes with the stored copy, not before

    test::drainEvents();
    ASSERT_TRUE(saving.done());
    // value() rethrows a failure, so a save that failed would show up here.
    saving.value();
    EXPECT_EQ(storedUser("42"), user);
}

TEST_F(OVUserManagerTest, RestoresACopySavedTenMinutesAgoButNotSixteen)
{
    struct Case
    {
        QString id;
        std::chrono::milliseconds age;
        bool restored;
    };
    // Both ages run through the same steps: 10 minutes is within the limit, 16 is past it, and the
    // expired copy is also removed from storage.
    for (const Case &c : {Case{"42", 10min, true}, Case{"43", 16min, false}}) {
        SCOPED_TRACE(c.id.toStdString());
        const OVUser user = cachedUser(c.id, 3, "小林");
        runTask(manager->cacheLoginUser(user));
        advance(c.age);
        restart();

        // The padded id must be trimmed to find the copy.
        runTask(manager->restoreUser(" " + c.id + " "));

        EXPECT_EQ(manager->currentUserId(), c.id);
        EXPECT_EQ(manager->currentUser(), c.restored ? std::optional(user) : std::nullopt);
        EXPECT_EQ(storedText(c.id).has_value(), c.restored);
        EXPECT_EQ(notifications, 2); // the id at once, then the loaded copy
    }
}

TEST_F(OVUserManagerTest, RestoringWithoutAnIdClearsTheCurrentUser)
{
    for (const std::optional<QString> &id :
         {std::optional<QString>(), std::optional<QString>("  ")}) {
        runTask(manager->cacheLoginUser(cachedUser("42")));
        notifications = 0;

        runTask(manager->restoreUser(id));

        EXPECT_EQ(manager->currentUserId(), std::nullopt);
        EXPECT_EQ(manager->currentUser(), std::nullopt);
        EXPECT_FALSE(manager->canCreateChatGroup());
        EXPECT_EQ(notifications, 1);
        EXPECT_TRUE(storedText("42")); // the copy is only dropped by clearUser
    }
}

TEST_F(OVUserManagerTest, AnOlderProfileKeepsTheHeldProfileButTakesEverythingElse)
{
    const OVUser held = OVUser({
        .id = "42",
        .status = "normal",
        .nickname = "旧昵称",
        .avatarAssetId = "asset-old",
        .avatarUrl = "https://cdn.example/old.png",
        .profileVersion = 5,
    });
    const OVUser incoming = OVUser({
        .id = "42",
        .status = "frozen",
        .nickname = "新昵称",
        .avatarAssetId = std::nullopt,
        .avatarUrl = "https://cdn.example/new.png",
        .creator = true,
        .capabilities = OVUserCapabilities({.canCreateChatGroup = true}),
    });
    // The expected mix: nickname, avatar fields and version 5 from the held user; status, creator
    // and capabilities from the incoming one.
    const OVUser merged = incoming.copyWith({
        .nickname = held.nickname(),
        .avatarAssetId = held.avatarAssetId(),
        .avatarUrl = held.avatarUrl(),
        .profileVersion = 5,
    });

    struct Case
    {
        qint64 incomingVersion;
        bool keepsHeldProfile;
    };
    // Against held version 5, versions 4 and 0 are older and lose their profile, while an equal 5
    // already replaces it, as 6 does.
    for (const Case &c : {Case{4, true}, Case{0, true}, Case{5, false}, Case{6, false}}) {
        SCOPED_TRACE(c.incomingVersion);
        const OVUser next = incoming.copyWith({.profileVersion = c.incomingVersion});
        const OVUser expected = c.keepsHeldProfile ? merged : next;
        // Signing in and updating must merge alike, in memory and in storage.
        for (const bool signIn : {false, true}) {
            runTask(manager->cacheLoginUser(held));
            runTask(signIn ? manager->cacheLoginUser(next) : manager->updateUser(next));
            EXPECT_EQ(manager->currentUser(), expected);
            EXPECT_EQ(storedUser("42"), expected);
        }
    }
}

TEST_F(OVUserManagerTest, UpdatesForAnyoneButTheCurrentUserAreIgnored)
{
    runTask(manager->cacheLoginUser(cachedUser("42")));
    notifications = 0;

    runTask(manager->updateUser(cachedUser("43")));
    EXPECT_EQ(manager->currentUser(), cachedUser("42"));
    EXPECT_FALSE(storedText("43"));

    // Once the current user is gone, late updates cannot bring one back.
    runTask(manager->clearUser("42"));
    // After the clear no id is current, so even a newer version of 42 is turned away.
    runTask(manager->updateUser(cachedUser("42", 2)));
    runTask(manager->restoreUser(std::nullopt));
    runTask(manager->updateUser(cachedUser("42", 3)));
    EXPECT_EQ(manager->currentUser(), std::nullopt);
    EXPECT_FALSE(storedText("42"));
    EXPECT_EQ(notifications, 2); // the clear and the restore only
}

TEST_F(OVUserManagerTest, TheFirstUpdateOfTheRunMakesItsUserCurrent)
{
    runTask(manager->clearUser("   ")); // a blank id is no change
    EXPECT_EQ(notifications, 0);

    // With no user set or cleared yet, an update is accepted; the blank clear above must not have
    // used up that state.
    runTask(manager->updateUser(cachedUser("42")));
    EXPECT_EQ(manager->currentUser(), cachedUser("42"));
    EXPECT_EQ(storedUser("42"), cachedUser("42"));
    EXPECT_EQ(notifications, 1);
}

TEST_F(OVUserManagerTest, ClearingAUserForgetsItAndItsStoredCopy)
{
    runTask(makePersistence()->save(cachedUser("43")));
    runTask(manager->cacheLoginUser(cachedUser("42")));
    notifications = 0;

    // 43 is not current, so only its stored copy goes.
    runTask(manager->clearUser("43"));
    EXPECT_EQ(manager->currentUser(), cachedUser("42"));
    EXPECT_FALSE(storedText("43"));

    runTask(manager->clearUser(" 42\t"));
    EXPECT_EQ(manager->currentUserId(), std::nullopt);
    EXPECT_FALSE(storedText("42"));
    // One for each clear, though the first left the current user as it was.
    EXPECT_EQ(notifications, 2);
}

TEST_F(OVUserManagerTest, StoredCopiesFollowTheOrderOfCalls)
{
    // Neither call is awaited before the next one starts.
    test::TaskProbe<void> save(manager->cacheLoginUser(cachedUser("42")));
    // The removal must wait for the save already under way; if it ran first, the save would leave
    // 42 stored.
    test::TaskProbe<void> removal(manager->clearUser("42"));
    test::drainEvents();
    EXPECT_TRUE(save.done() && removal.done());
    EXPECT_FALSE(storedText("42"));

    // The other way round, the save comes last and its copy must remain.
    test::TaskProbe<void> removal2(manager->clearUser("43"));
    test::TaskProbe<void> save2(manager->cacheLoginUser(cachedUser("43")));
    test::drainEvents();
    EXPECT_TRUE(save2.done() && removal2.done());
    EXPECT_EQ(storedUser("43"), cachedUser("43"));
}

TEST_F(OVUserManagerTest, AFailedWriteFailsOnlyItsCaller)
{
    // Only the next write fails, and that is the save of version 1.
    engine.preferences().failNextWrite();
    test::TaskProbe<void> failing(manager->cacheLoginUser(cachedUser("42", 1)));
    // Follows the failing save in order; that error must neither stop it nor reach its caller.
    test::TaskProbe<void> next(manager->updateUser(cachedUser("42", 2)));
    test::drainEvents();

    ASSERT_TRUE(failing.done());
    EXPECT_THROW(failing.value(), OVUserCacheWriteError);
    EXPECT_EQ(manager->currentUser(), cachedUser("42", 2)); // memory took both
    ASSERT_TRUE(next.done());
    EXPECT_NO_THROW(next.value());
    EXPECT_EQ(storedUser("42"), cachedUser("42", 2));
}

TEST_F(OVUserManagerTest, RestoredUsersCreateChatGroupsOnlyWhenAllowed)
{
    const OVUser restricted = OVUser({
        .id = "42",
        .status = "normal",
        .capabilities = OVUserCapabilities({.restrictedCapabilities = {"chat"}}),
    });
    // Without a current user the answer is no.
    EXPECT_FALSE(manager->canCreateChatGroup());
    runTask(manager->cacheLoginUser(restricted));
    EXPECT_FALSE(manager->canCreateChatGroup());
    // The new capabilities replace the restricted set, so the answer turns to yes.
    runTask(manager->updateUser(restricted.copyWith({
        .capabilities = OVUserCapabilities({.canCreateChatGroup = true}),
    })));
    EXPECT_TRUE(manager->canCreateChatGroup());
}

// A change made while a stored copy loads wins over the copy.
class OVUserManagerRaceTest : public OVUserManagerTest
{
protected:
    void SetUp() override
    {
        // Version 9 is higher than the version 1 used as an update below, so comparing versions
        // alone would not protect that update from a late copy.
        runTask(makePersistence()->save(cachedUser("42", 9, "存储的昵称")));
        gated = std::make_shared<test::GatedLoadPersistence>(makePersistence());
        manager = makeManager(gated);
    }

    std::shared_ptr<test::GatedLoadPersistence> gated;
};

TEST_F(OVUserManagerRaceTest, ALateRestoreIsDropped)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<>(OVUserManager &)> change;
        std::optional<QString> currentId;
        std::optional<OVUser> currentUser;
        int notificationsOnRelease; // from the change's own load, if it has one
    };
    const OVUser other = cachedUser("43");
    const OVUser older = cachedUser("42", 1, "新昵称");
    for (const Case &c : {
             Case{"sign-in of another user",
                  [&](OVUserManager &m) { return m.cacheLoginUser(other); }, QString("43"), other,
                  0},
             Case{"update of the same user", [&](OVUserManager &m) { return m.updateUser(older); },
                  QString("42"), older, 0},
             Case{"restore of another user",
                  [](OVUserManager &m) { return m.restoreUser(QString("44")); }, QString("44"),
                  std::nullopt, 1},
             Case{"clear of the user", [](OVUserManager &m) { return m.clearUser("42"); },
                  std::nullopt, std::nullopt, 0},
         }) {
        SCOPED_TRACE(c.name);
        // A released gate stays open, so each case needs a new one, with a new manager on top.
        gated = std::make_shared<test::GatedLoadPersistence>(makePersistence());
        manager = makeManager(gated);
        notifications = 0;

        // Makes 42 the current id, then stops at the gate before reading storage.
        test::TaskProbe<void> restore(manager->restoreUser(QString("42")));
        // Overtakes the waiting restore; the restore of 44 stops at the same gate.
        test::TaskProbe<void> change(c.change(*manager));
        const int notificationsBeforeRelease = notifications;
        gated->loads.release();
        test::drainEvents();

        ASSERT_TRUE(restore.done() && change.done());
        EXPECT_EQ(manager->currentUserId(), c.currentId);
        EXPECT_EQ(manager->currentUser(), c.currentUser);
        // The dropped copy adds none; 44 adds one when its load comes back empty.
        EXPECT_EQ(notifications, notificationsBeforeRelease + c.notificationsOnRelease);
    }
}

TEST_F(OVUserManagerRaceTest, AManagerGoneBeforeItsCopyLoadsIsLeftAlone)
{
    test::TaskProbe<void> restore(manager->restoreUser(QString("42")));
    // The fixture still holds the gated persistence, so the gate can be opened after the manager
    // is gone. The restore must then finish without touching the manager.
    manager.reset();
    gated->loads.release();
    test::drainEvents();
    EXPECT_TRUE(restore.done());
}

} // namespace
} // namespace orvat

/*
 * Tests how the cached copy of an OVUser is saved, loaded and removed, on a preference store and a
 * clock that the tests control. A test either saves through the persistence or plants raw text
 * under the same key, moves the clock where age matters, and loads the copy back. It then checks
 * the value, the stored text and, for refused copies, the log, because a copy can read as nothing
 * while its removal has failed.
 */
#include "framework/time/iso_date_time.h"
#include "ov_user_cache_fixture.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using namespace std::chrono_literals;
using test::cachedUser;
using test::runTask;

class OVUserPersistenceTest : public test::OVUserCacheTest
{
protected:
    // Plants raw text under the user's key without going through save, so a test can store copies
    // that save would not write. A failing ASSERT leaves only this helper; the calling test goes
    // on.
    void store(const QString &userId, const QString &text)
    {
        ASSERT_TRUE(runTask(preferences.setString(keyOf(userId), text)));
    }
    std::optional<OVUser> load(const QString &userId) { return runTask(persistence->load(userId)); }
    QString now() const { return IsoDateTime::formatUtc(clock.nowUtc()); }
    QStringList cacheLog() const { return engine.logMessages("orvat.user_cache"); }

    std::shared_ptr<SharedPreferencesOVUserPersistence> persistence = makePersistence();
};

TEST_F(OVUserPersistenceTest, SavesTheUserFormWithItsSaveTimeLast)
{
    const OVUser user = cachedUser("42");
    runTask(persistence->save(user));

    // The ordered form keeps insertion order, so comparing bytes also proves that the save time is
    // the last key.
    OrderedJson expected = user.toJson();
    expected["cache_saved_at"] = "2026-01-01T00:00:00.000Z";
    EXPECT_EQ(storedText("42"), QString::fromUtf8(toJsonBytes(expected)));
    EXPECT_EQ(engine.preferences().keys(), QStringList{"orvat_ov_user_v1_42"});
    EXPECT_EQ(load("42"), user);
}

TEST_F(OVUserPersistenceTest, ACopyIsGoodForLessThanFifteenMinutes)
{
    struct Case
    {
        QString id;
        std::chrono::milliseconds age;
        bool restored;
    };
    // The limit itself is already too old: 14:59.999 is restored, 15:00.000 is not.
    for (const Case &c : {
             Case{"1", 0ms, true},
             Case{"2", 10min, true},
             Case{"3", 15min - 1ms, true},
             Case{"4", 15min, false},
             Case{"5", 16min, false},
             Case{"6", 24h, false},
         }) {
        SCOPED_TRACE(c.age.count());
        runTask(persistence->save(cachedUser(c.id)));
        advance(c.age);

        EXPECT_EQ(load(c.id).has_value(), c.restored);
        // Lets a removal that load may have left queued finish before the store is inspected.
        test::drainEvents();
        EXPECT_EQ(storedText(c.id).has_value(), c.restored);
    }
}

TEST_F(OVUserPersistenceTest, ACopySavedInTheFutureIsDropped)
{
    const qint64 start = clock.epochMicros();
    runTask(persistence->save(cachedUser("42")));
    // The age is now -1 ms, which a plain "less than fifteen minutes" check would accept.
    clock.setWallMicros(start - 1'000); // the user set the clock back a millisecond

    EXPECT_EQ(load("42"), std::nullopt);
    test::drainEvents();
    EXPECT_FALSE(storedText("42"));
}

TEST_F(OVUserPersistenceTest, UnusableCopiesAreDeletedAndLogged)
{
    // Rows meant to fail on another check carry this fresh time, so they are not refused as
    // expired first.
    const QString savedAt = now();
    struct Case
    {
        QString stored;
        QString reason;
    };
    // Each row is wrong in one respect, so the logged reason names the check that refused it. A
    // save time that is missing, null, a number or unreadable text counts as expired, and the id
    // must match exactly: " 42" is not trimmed.
    for (const Case &c : {
             Case{"{not json", "OVUser 必须是对象"},
             Case{"[1, 2]", "OVUser 必须是对象"},
             Case{"\"42\"", "OVUser 必须是对象"},
             Case{R"({"id": "42", "status": "normal"})", "OVUser 缓存已过期"},
             Case{R"({"id": "42", "status": "normal", "cache_saved_at": null})",
                  "OVUser 缓存已过期"},
             Case{R"({"id": "42", "status": "normal", "cache_saved_at": 1767225600000})",
                  "OVUser 缓存已过期"},
             Case{R"({"id": "42", "status": "normal", "cache_saved_at": "yesterday"})",
                  "OVUser 缓存已过期"},
             Case{R"({"id": "43", "status": "normal", "cache_saved_at": ")" + savedAt + "\"}",
                  "用户缓存命名空间不一致"},
             Case{R"({"id": " 42", "status": "normal", "cache_saved_at": ")" + savedAt + "\"}",
                  "用户缓存命名空间不一致"},
             Case{R"({"id": "42", "cache_saved_at": ")" + savedAt + "\"}",
                  "OVUser.status must be text"},
             Case{R"({"id": "42", "status": "normal", "creator": "yes", "cache_saved_at": ")" +
                      savedAt + "\"}",
                  "OVUser.creator must be a boolean"},
         }) {
        SCOPED_TRACE(c.stored.toStdString());
        engine.clearLog();
        store("42", c.stored);

        EXPECT_EQ(load("42"), std::nullopt);
        test::drainEvents();
        EXPECT_FALSE(storedText("42"));
        EXPECT_EQ(cacheLog(), QStringList{"stored_copy_dropped reason=" + c.reason});
    }
}

TEST_F(OVUserPersistenceTest, NothingStoredReadsAsNothingAndTouchesNothing)
{
    // A number or an empty text under the key counts as nothing stored, not as a broken copy, so
    // neither is deleted or logged.
    ASSERT_TRUE(runTask(preferences.setInt(keyOf("7"), 7)));
    store("8", "");

    for (const QString id : {"6", "7", "8"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(load(id), std::nullopt);
    }
    test::drainEvents();
    EXPECT_EQ(engine.preferences().keys(), QStringList({keyOf("7"), keyOf("8")}));
    EXPECT_TRUE(cacheLog().isEmpty());
}

TEST_F(OVUserPersistenceTest, RefusedWritesFailTheCaller)
{
    engine.preferences().failNextWrite();
    EXPECT_TRUE(test::thrownBy<OVUserCacheWriteError>(persistence->save(cachedUser("42"))));
    EXPECT_FALSE(storedText("42"));

    runTask(persistence->save(cachedUser("42")));
    // A removal counts as a write too. The refusal is used up by one call, so the second remove
    // goes through.
    engine.preferences().failNextWrite();
    EXPECT_TRUE(test::thrownBy<OVUserCacheWriteError>(persistence->remove("42")));
    EXPECT_TRUE(storedText("42"));

    runTask(persistence->remove("42"));
    EXPECT_FALSE(storedText("42"));
}

TEST_F(OVUserPersistenceTest, AnUnusableCopyThatCannotBeDeletedStillReadsAsNothing)
{
    store("42", "[]");
    // Armed after the copy is planted, since it would otherwise refuse the planting.
    engine.preferences().failNextWrite();

    EXPECT_EQ(load("42"), std::nullopt);
    // Inside load a refused removal is only logged, while a direct call of remove throws.
    EXPECT_EQ(cacheLog(), QStringList({"stored_copy_dropped reason=OVUser 必须是对象",
                                       "stored_copy_removal_failed reason=refused"}));
    EXPECT_TRUE(storedText("42"));
}

} // namespace
} // namespace orvat

/*
 * Checks how the device id is made, stored and reused. An id joins the clock's microseconds and a
 * random-looking hex part, and is kept in the preferences under one key. The tests go through a
 * first launch, a later launch over the same store, an empty stored value and a failed write.
 */
#include "app/main/device_id.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// One to eight hex digits cover a 32-bit value written without padding.
const QRegularExpression idForm(QStringLiteral("^orvat-\\d+-[0-9a-f]{1,8}$"));

class DeviceIdTest : public VirtualClockTest
{
protected:
    DeviceIdTest() { runTask(preferences.open()); }

    // The clock is a member of the fixture, so the pointer is built with an empty owner: it refers
    // to the clock but never deletes it.
    QString readOrCreate()
    {
        return runTask(DeviceId::readOrCreate(
            preferences, std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)));
    }

    TestEngine engine;
    Preferences preferences{engine.messenger()};
};

TEST(DeviceIdForm, MicrosecondsThenLowerCaseHexWithoutLeadingZeros)
{
    // Zero still gives one digit, 0x00ab loses its leading zeros, and the largest 32-bit value
    // fills all eight.
    EXPECT_EQ(DeviceId::generate(1767225600000000, 0), "orvat-1767225600000000-0");
    EXPECT_EQ(DeviceId::generate(5, 0x00ab), "orvat-5-ab");
    EXPECT_EQ(DeviceId::generate(5, 0xffffffffu), "orvat-5-ffffffff");
}

TEST_F(DeviceIdTest, AFirstLaunchStoresANewIdThatTheNextLaunchReuses)
{
    const QString first = readOrCreate();
    EXPECT_TRUE(idForm.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(first.startsWith(QStringLiteral("orvat-%1-").arg(clock.epochMicros())));
    EXPECT_EQ(engine.preferences().value(DeviceId::key()), QVariant(first));

    Preferences nextRun(engine.messenger()); // a new process reads what was stored
    runTask(nextRun.open());
    // Uses a separate clock, so an equal id has to come from the store.
    EXPECT_EQ(runTask(DeviceId::readOrCreate(nextRun, std::make_shared<VirtualClock>())), first);
}

TEST_F(DeviceIdTest, AnEmptyStoredIdIsReplaced)
{
    engine.preferences().seed(DeviceId::key(), QString());
    Preferences reopened(engine.messenger());
    runTask(reopened.open());
    // The value was seeded behind the preferences already open, so the fixture switches to a copy
    // opened after the seed.
    preferences = reopened;
    const QString id = readOrCreate();
    EXPECT_TRUE(idForm.match(id).hasMatch());
    EXPECT_EQ(engine.preferences().value(DeviceId::key()), QVariant(id));
}

TEST_F(DeviceIdTest, AnIdThatCannotBeStoredFailsAndIsNotUsed)
{
    // Fails a single write, which leaves the second attempt at the end free to succeed.
    engine.preferences().failNextWrite();
    EXPECT_THROW(readOrCreate(), std::runtime_error);
    EXPECT_FALSE(engine.preferences().contains(DeviceId::key()));
    // The value must be gone from memory too, or the next call would return an id that was never
    // stored.
    EXPECT_FALSE(preferences.getString(DeviceId::key()).has_value()) << "taken back";
    EXPECT_TRUE(idForm.match(readOrCreate()).hasMatch()) << "the next attempt makes one";
}

} // namespace

/*
 * Checks when an installation id and its first-observed time are created, reused or replaced,
 * using in-memory preferences and a virtual clock. Each observe() plays one launch by opening new
 * Preferences over the same engine, so only what was written to the engine's store carries over to
 * the next call. Tests seed or break that store, call observe(), and then compare the returned
 * record with what is stored.
 */
#include "app/stores/companion/companion_installation.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"

#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString kIdKey = QStringLiteral("companion_installation_id");
const QString kTimeKey = QStringLiteral("companion_first_observed_at");

// Accepts only the lower-case form without braces. The third group must open with the version
// digit 4, and the fourth with 8, 9, a or b for the variant.
bool isUuidV4(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    return form.match(text).hasMatch();
}

class CompanionInstallationTest : public VirtualClockTest
{
protected:
    // A launch: the preferences as a new process reads them.
    CompanionInstallation observe()
    {
        Preferences preferences(engine->messenger());
        runTask(preferences.open());
        // The shared_ptr is built from an empty owner, so it points at the fixture's clock without
        // ever deleting it. The clock must therefore outlive whatever holds this pointer.
        return runTask(CompanionInstallation::observe(
            preferences, std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock)));
    }
    // A key that is not stored comes back as an invalid QVariant, which differs from a stored
    // empty string.
    QVariant stored(const QString &key) const
    {
        return engine->preferences().value(key).value_or(QVariant());
    }
    InMemoryPreferences &plugin() { return engine->preferences(); }

    // Held by pointer so that a test can swap in a new engine, and with it an empty store, halfway
    // through.
    std::unique_ptr<TestEngine> engine = std::make_unique<TestEngine>();
};

TEST_F(CompanionInstallationTest, TheFirstLaunchKeepsANewIdAndTheUtcTimeThatLaterLaunchesReuse)
{
    const CompanionInstallation first = observe();
    EXPECT_TRUE(isUuidV4(first.installationId)) << first.installationId.toStdString();
    EXPECT_EQ(first.firstObservedAt, clock.nowUtc());
    EXPECT_EQ(stored(kIdKey), QVariant(first.installationId));
    EXPECT_EQ(stored(kTimeKey), QVariant(QStringLiteral("2026-01-01T00:00:00.000Z")));
    EXPECT_EQ(plugin().keys(), (QStringList{kIdKey, kTimeKey})) << "id written first";

    // Two days pass so that a launch which took the time afresh would return a different record.
    advance(48h);
    EXPECT_EQ(observe(), first) << "a later launch changes nothing";
}

TEST_F(CompanionInstallationTest, AMissingEmptyOrDamagedPartReplacesBoth)
{
    struct Case
    {
        const char *name;
        QVariant id;
        QVariant time;
    };
    // In each case at least one half is unusable. A good id does not survive a bad time, nor a
    // good time a bad id, because the two are only meaningful as a pair.
    const Case cases[] = {
        {"no time", QStringLiteral("11111111-1111-4111-8111-111111111111"), QVariant()},
        {"time is no date-time", QStringLiteral("11111111-1111-4111-8111-111111111111"),
         QStringLiteral("yesterday")},
        {"time of another type", QStringLiteral("11111111-1111-4111-8111-111111111111"),
         QVariant(qint64(1767225600000))},
        {"empty id", QString(), QStringLiteral("2025-06-01T08:00:00Z")},
        {"blank id", QStringLiteral("  "), QStringLiteral("2025-06-01T08:00:00Z")},
        {"no id", QVariant(), QStringLiteral("2025-06-01T08:00:00Z")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new engine, the valid record written by the previous case would fill in the
        // key this case leaves out.
        engine = std::make_unique<TestEngine>();
        // QVariant() means the key is left out, while QString() converts to a valid variant, so
        // the empty id really is seeded.
        if (c.id.isValid())
            plugin().seed(kIdKey, c.id);
        if (c.time.isValid())
            plugin().seed(kTimeKey, c.time);
        const CompanionInstallation fresh = observe();
        EXPECT_TRUE(isUuidV4(fresh.installationId));
        // The seeded id is itself a well-formed version 4 UUID, so the form check alone would not
        // notice that it had been kept.
        EXPECT_NE(fresh.installationId, QStringLiteral("11111111-1111-4111-8111-111111111111"));
        EXPECT_EQ(fresh.firstObservedAt, clock.nowUtc());
        EXPECT_EQ(stored(kIdKey), QVariant(fresh.installationId));
        EXPECT_EQ(stored(kTimeKey), QVariant(clock.nowUtc().toString(Qt::ISODateWithMs)));
    }
}

TEST_F(CompanionInstallationTest, AStoredRecordIsReturnedAsItIs)
{
    plugin().seed({{kIdKey, QStringLiteral("0d9c3d2e-5b1a-4c7e-9f00-1234567890ab")},
                   {kTimeKey, QStringLiteral("2025-06-01T16:00:00+08:00")}});
    const CompanionInstallation kept = observe();
    EXPECT_EQ(kept.installationId, "0d9c3d2e-5b1a-4c7e-9f00-1234567890ab");
    // 16:00 at +08:00 is 08:00 UTC. QDateTime compares instants, while the stored text must keep
    // its original offset.
    EXPECT_EQ(kept.firstObservedAt, QDateTime(QDate(2025, 6, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(stored(kTimeKey), QVariant(QStringLiteral("2025-06-01T16:00:00+08:00")))
        << "nothing rewritten";
}

TEST_F(CompanionInstallationTest, AWriteTheStoreRefusesFailsTheCall)
{
    // Only one write is refused, and the id goes first. Had observe() carried on, the time write
    // would have succeeded and its key would show up below.
    plugin().failNextWrite();
    EXPECT_THROW(observe(), std::runtime_error);
    EXPECT_FALSE(plugin().contains(kIdKey));
    EXPECT_FALSE(plugin().contains(kTimeKey)) << "no time is written after a failed id";

    plugin().failAllWrites();
    EXPECT_THROW(observe(), std::runtime_error);
    plugin().acceptWrites();
    EXPECT_TRUE(isUuidV4(observe().installationId)) << "the next launch makes one";
}

} // namespace

/*
 * Checks that the local time zone can be fixed through the TZ variable without changing the times
 * shown. With TZ unset and the zone file present, the zone is taken from that file; a TZ that is
 * already set, even to an empty value, is kept. TZ belongs to the whole process, so a test makes a
 * SavedZone before it touches the variable and the old state returns at the end of the scope.
 */
#include "framework/time/local_time_zone.h"

#include <QDateTime>
#include <QFileInfo>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

namespace orvat {
namespace {

// Puts TZ back as the test found it.
class SavedZone
{
public:
    SavedZone()
    {
        if (qEnvironmentVariableIsSet("TZ"))
            m_zone = qgetenv("TZ");
    }
    ~SavedZone()
    {
        if (m_zone)
            qputenv("TZ", *m_zone);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it has read, so changing the variable is not enough:
        // tzset() makes it read TZ again.
        tzset();
    }

private:
    // Empty when TZ was not set. That differs from a TZ set to an empty text, which means UTC, so
    // the two must be restored differently.
    std::optional<QByteArray> m_zone;
};

void setZone(const std::optional<QByteArray> &zone)
{
    if (zone)
        qputenv("TZ", *zone);
    else
        qunsetenv("TZ");
    tzset();
}

// Local wall clocks across years and both sides of summer time.
QList<QDateTime> localClocks()
{
    QList<QDateTime> clocks;
    for (const qint64 seconds :
         {0LL, 523'584'000LL, 1'700'000'000LL, 1'711'846'800LL, 1'720'000'000LL, 1'730'000'000LL})
        clocks.append(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime());
    return clocks;
}

// Relabels the local date and time as UTC. Two QDateTimes are equal when their instants are, which
// would hide a changed zone; relabelled, a different wall clock gives a different instant.
QList<QDateTime> wallClocks(const QList<QDateTime> &local)
{
    QList<QDateTime> walls;
    for (const QDateTime &at : local)
        walls.append(QDateTime(at.date(), at.time(), Qt::UTC));
    return walls;
}

const QByteArray kShanghai = "/usr/share/zoneinfo/Asia/Shanghai";

TEST(LocalTimeZone, TheSystemZoneReadOnceShowsTheSameLocalTimes)
{
    if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
        GTEST_SKIP() << "no system zone file";
    SavedZone saved;
    setZone(std::nullopt);
    // Taken while TZ is unset, so these are the times the system zone gives by itself.
    const QList<QDateTime> before = wallClocks(localClocks());

    readLocalTimeZoneOnce();

    EXPECT_EQ(qgetenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(wallClocks(localClocks()), before);
}

TEST(LocalTimeZone, ReadsTheZoneOfTheFileItNames)
{
    if (!QFileInfo::exists(QString::fromLatin1(kShanghai)))
        GTEST_SKIP() << "no zone database";
    SavedZone saved;
    // TZ has to be unset here, because a zone that is already set would be left as it is.
    setZone(std::nullopt);

    readLocalTimeZoneOnce(kShanghai);

    const QDateTime noon = QDateTime(QDate(2024, 5, 1), QTime(4, 0), Qt::UTC).toLocalTime();
    EXPECT_EQ(noon.time(), QTime(12, 0));
    EXPECT_EQ(noon.offsetFromUtc(), 8 * 3600);
}

TEST(LocalTimeZone, LeavesAChosenZoneOrAMissingFileAlone)
{
    if (!QFileInfo::exists(QString::fromLatin1(kShanghai)))
        GTEST_SKIP() << "no zone database";
    SavedZone saved;
    struct Case
    {
        const char *name;
        std::optional<QByteArray> zone;
        QByteArray file;
        int offsetHours;
    };
    // The file would give +8, so an offset of 9 or 0 shows that it was not used.
    const Case cases[] = {
        {"a zone the user set", QByteArray("Asia/Tokyo"), kShanghai, 9},
        {"an empty zone, which is UTC", QByteArray(""), kShanghai, 0},
        {"no zone and no file", std::nullopt, "/nonexistent/zone/file", 0}, // offset unread
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setZone(c.zone);

        readLocalTimeZoneOnce(c.file);

        // qgetenv() returns an empty array both for an unset and for an empty variable, so being
        // set is checked separately.
        EXPECT_EQ(qEnvironmentVariableIsSet("TZ"), c.zone.has_value());
        // With TZ still unset the offset is whatever the machine uses, so there is nothing fixed
        // to compare.
        if (!c.zone)
            continue;
        EXPECT_EQ(qgetenv("TZ"), *c.zone);
        const QDateTime local = QDateTime::fromSecsSinceEpoch(1'714'536'000, Qt::UTC).toLocalTime();
        EXPECT_EQ(local.offsetFromUtc(), c.offsetHours * 3600);
    }
}

} // namespace
} // namespace orvat

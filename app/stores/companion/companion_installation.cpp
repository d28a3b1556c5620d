/*
 * Reads the installation's id and first-seen time from the preferences, or creates and stores both
 * when either is unusable.
 */
#include "companion_installation.h"

#include <QUuid>
#include <stdexcept>

namespace orvat {

QCoro::Task<CompanionInstallation> CompanionInstallation::observe(Preferences preferences,
                                                                  std::shared_ptr<Clock> clock)
{
    // Opening is awaited before the first read, since the stored values decide whether a new
    // identity is made.
    auto opening = preferences.open();
    co_await std::move(opening);
    const QString storedId = preferences.getString(idKey).value_or(QString());
    const QDateTime storedTime = QDateTime::fromString(
        preferences.getString(firstObservedKey).value_or(QString()), Qt::ISODateWithMs);
    if (!storedId.trimmed().isEmpty() && storedTime.isValid())
        co_return CompanionInstallation{storedId, storedTime.toUTC()};

    CompanionInstallation fresh;
    fresh.installationId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    fresh.firstObservedAt = clock->nowUtc().toUTC();
    // The id goes first. If the time write then fails and no readable time is stored, the next
    // call discards this id and creates another.
    auto writingId = preferences.setString(idKey, fresh.installationId);
    if (!co_await std::move(writingId))
        throw std::runtime_error("the companion installation id could not be stored");
    // Written with milliseconds, so the time read back later equals the one returned now.
    auto writingTime =
        preferences.setString(firstObservedKey, fresh.firstObservedAt.toString(Qt::ISODateWithMs));
    if (!co_await std::move(writingTime))
        throw std::runtime_error("the companion installation time could not be stored");
    co_return fresh;
}

} // namespace orvat

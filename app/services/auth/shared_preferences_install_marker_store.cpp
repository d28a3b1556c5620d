/*
 * Keeps the install marker in the preferences and accepts a stored device id as a second sign of
 * an earlier run. Both methods open the preferences before reading or writing them.
 */
#include "shared_preferences_install_marker_store.h"

#include "app/api/auth/auth_state_error.h"

namespace orvat {

SharedPreferencesInstallMarkerStore::SharedPreferencesInstallMarkerStore(Preferences preferences)
    : m_preferences(std::move(preferences))
{}

QCoro::Task<bool> SharedPreferencesInstallMarkerStore::wasInstalled()
{
    Preferences preferences = m_preferences;
    co_await preferences.open();
    if (preferences.getBool(markerKey()).value_or(false))
        co_return true;
    // A device id made up of blanks trims to an empty string and counts as not installed.
    co_return !preferences.getString(deviceIdKey()).value_or(QString()).trimmed().isEmpty();
}

QCoro::Task<> SharedPreferencesInstallMarkerStore::markInstalled()
{
    Preferences preferences = m_preferences;
    co_await preferences.open();
    const bool stored = co_await preferences.setBool(markerKey(), true);
    if (!stored)
        throw AuthStateError(QStringLiteral("Unable to persist installation marker"));
}

} // namespace orvat

#pragma once

#include "framework/plugins/preferences.h"
#include "install_marker_store.h"

namespace orvat {

// The install marker as a preference. An earlier run that predates the marker
// still left its device id behind, which counts as installed too.
class SharedPreferencesInstallMarkerStore final : public InstallMarkerStore
{
public:
    static QString markerKey() { return QStringLiteral("orvat_install_marker_v1"); }
    static QString deviceIdKey() { return QStringLiteral("orvat_device_id"); }

    explicit SharedPreferencesInstallMarkerStore(Preferences preferences);

    QCoro::Task<bool> wasInstalled() override;
    // AuthStateError "Unable to persist installation marker" when the write fails.
    QCoro::Task<> markInstalled() override;

private:
    Preferences m_preferences;
};

} // namespace orvat

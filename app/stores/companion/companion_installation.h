#pragma once

#include "framework/async/clock.h"
#include "framework/plugins/preferences.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// This installation's identity for invitation binding. It lives only in the
// preferences and outlives sign-outs: it names the installation, not a user.
struct CompanionInstallation
{
    static inline const QString idKey = QStringLiteral("companion_installation_id");
    static inline const QString firstObservedKey = QStringLiteral("companion_first_observed_at");

    QString installationId;    // a UUID v4
    QDateTime firstObservedAt; // UTC

    // The stored record; a new id and the current UTC time when the id is
    // missing or empty or the time missing or unreadable (a damaged time
    // replaces the id too). Both writes are awaited; a write the store
    // refuses fails the call, so a record is never answered unless kept.
    static QCoro::Task<CompanionInstallation> observe(Preferences preferences,
                                                      std::shared_ptr<Clock> clock);

    friend bool operator==(const CompanionInstallation &, const CompanionInstallation &) = default;
};

} // namespace orvat

#pragma once

#include "app/models/notification/push_preference.h"
#include "framework/state/provider.h"

#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// The message alerts' quiet hours: the push holder's confirmed preference,
// none when signed out. Only a new confirmed preference rebuilds it, so the
// holder's saving flags do not disturb the alerts; while the alerts hold it,
// it holds the push holder for the session.
QCoro::Task<std::optional<PushPreference>> readConfirmedQuietHours(Ref ref);

// The root's overrides: the alert source above and the alerts' retry after a
// failed load, which reloads the push holder.
std::vector<Override> pushQuietHoursAlertSources();

} // namespace orvat

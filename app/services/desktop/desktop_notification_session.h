#pragma once

#include "app/session/session_state.h"
#include "desktop_notification_payload.h"
#include "framework/state/provider.h"

namespace orvat {

// A session that may receive notifications: signed in, past onboarding
// ("entry_home"), with a user id.
bool desktopNotificationsCanBind(const SessionState &session);
// No sign-out running, and the payload's account and generation are the session's.
bool desktopNotificationMatchesSession(const Ref &ref, const DesktopNotificationPayload &payload);

// The id that binds social notifications to this run of the application:
// microseconds since the epoch when first needed.
QString makeDesktopNotificationProcessId(Ref &ref);
inline const Provider<QString>
    desktopNotificationProcessIdProvider(makeDesktopNotificationProcessId);

} // namespace orvat

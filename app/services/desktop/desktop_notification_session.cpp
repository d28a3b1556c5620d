/*
 * Decides whether a notification still belongs to the session signed in at the moment of asking.
 */
#include "desktop_notification_session.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"

namespace orvat {

bool desktopNotificationsCanBind(const SessionState &session)
{
    return session.isAuthenticated() && session.nextStep == QStringLiteral("entry_home") &&
           !session.userId.value_or(QString()).trimmed().isEmpty();
}

bool desktopNotificationMatchesSession(const Ref &ref, const DesktopNotificationPayload &payload)
{
    // Comes first because the account and generation may still match while the barrier is set.
    if (ref.read(sessionTerminationBarrierProvider))
        return false;
    const SessionState &session = ref.read(sessionStoreProvider);
    // The generation tells two sessions of one account apart: a payload of u1 at generation 3
    // fails once u1 is at generation 4.
    return desktopNotificationsCanBind(session) &&
           session.userId.value_or(QString()).trimmed() == payload.userId &&
           session.generation == payload.generation;
}

QString makeDesktopNotificationProcessId(Ref &ref)
{
    return QString::number(ref.read(clockProvider)->epochMicros());
}

} // namespace orvat

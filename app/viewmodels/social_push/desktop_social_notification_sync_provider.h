#pragma once

#include "app/services/desktop/desktop_social_notification_sync.h"
#include "app/stores/messages/message_center_summary_controller.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The id a social category's notification is shown under, so a newer event
// of the category replaces the older notification: the low 31 bits of the
// SHA-256 of ("social", account id, category).
int desktopSocialNotificationId(const QString &accountId, const QString &category);

// The poll of the signed-in session; none before the home stage, for a
// session that cannot load the message centre, or while signing out. A
// new session key makes a new sync, starting without a cursor.
std::shared_ptr<DesktopSocialNotificationSync> makeDesktopSocialNotificationSync(Ref &ref);
inline const Provider<std::shared_ptr<DesktopSocialNotificationSync>>
    desktopSocialNotificationSyncProvider(makeDesktopSocialNotificationSync);

} // namespace orvat

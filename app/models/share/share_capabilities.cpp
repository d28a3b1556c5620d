/*
 * Derives the share channel flags from a single check of the share origin.
 */
#include "share_capabilities.h"

#include "app/config/service_origins.h"

#include <QUrl>

namespace orvat {

ShareCapabilities ShareCapabilities::forShareOrigin(const QString &origin)
{
    const QString trimmed = origin.trimmed();
    // StrictMode makes a malformed origin an invalid URL instead of quietly correcting it.
    const bool valid =
        !trimmed.isEmpty() && ServiceOrigins::isAcceptedOrigin(QUrl(trimmed, QUrl::StrictMode));
    // All flags start false, and wechat and douyin stay so for every origin.
    ShareCapabilities flags;
    flags.copyLink = valid;
    flags.inAppChat = valid;
    flags.poster = valid;
    return flags;
}

ShareCapabilities ShareCapabilities::current()
{
    return forShareOrigin(ServiceOrigins::apiOrigin());
}

} // namespace orvat

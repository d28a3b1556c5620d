#pragma once

#include "app/models/share/share_link.h"
#include "app/models/share/share_target.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Share links on the REST service. Failures are ApiExceptions with the text
// users see; a `data` that is no object fails with "响应 data 必须是 JSON 对象".
class ShareRepository
{
public:
    virtual ~ShareRepository() = default;

    // A link for the target, created (or fetched) anew on every call under a
    // fresh "Idempotency-Key"; nothing is cached or de-duplicated.
    virtual QCoro::Task<ShareLink> createLink(ShareTarget target) = 0;
    // One share event ("copy_link"/"link", "system_share_intent"/"link" or
    // "poster", "poster_save"/"poster") with a fresh "client_event_id".
    virtual QCoro::Task<> recordEvent(qint64 shareId, QString eventType, QString shareMode) = 0;
    // What a share token opens, through the public resolver.
    virtual QCoro::Task<ShareTarget> resolveTarget(QString token) = 0;
};

std::shared_ptr<ShareRepository> makeShareRepository(Ref &ref);
// NetworkShareRepository over the session's shared REST client.
inline const Provider<std::shared_ptr<ShareRepository>>
    shareRepositoryProvider(makeShareRepository);

} // namespace orvat

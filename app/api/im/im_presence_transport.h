#pragma once

#include "app/models/im/im_user_presence.h"
#include "framework/async/stream.h"

#include <QHash>
#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Online status of IM users over the SDK. Failures are ImPresenceException.
class ImPresenceTransport
{
public:
    using Changes = QHash<QString, ImUserPresence>;

    virtual ~ImPresenceTransport() = default;

    virtual QCoro::Task<ImUserPresence> query(QString userId) = 0;
    virtual QCoro::Task<> subscribe(QString userId) = 0;
    virtual QCoro::Task<> unsubscribe(QString userId) = 0;
    // Pushed changes: user id -> presence.
    virtual Stream<Changes> changes() const = 0;
    virtual void dispose() = 0;
};

// What offers a presence transport (the IM client).
class ImPresenceSource
{
public:
    virtual ~ImPresenceSource() = default;
    virtual std::shared_ptr<ImPresenceTransport> openPresenceTransport() = 0;
};

} // namespace orvat

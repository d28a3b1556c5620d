#pragma once

#include "app/api/im/im_presence_transport.h"
#include "framework/async/clock.h"
#include "framework/async/stream.h"
#include "framework/logging/logger.h"
#include "im_presence_lane.h"

#include <QString>
#include <functional>
#include <memory>

namespace orvat {

// One open presence stream for one peer: subscribes and queries through the
// lane, passes on pushed changes (a change that arrives while a query is in
// flight wins over the query's answer), and on failure shows unknown and
// retries the retryable codes twice, after 2 s and then 10 s.
class ImPresenceWatch : public std::enable_shared_from_this<ImPresenceWatch>
{
public:
    struct Checks
    {
        std::function<bool()> canContinue; // the stream is wanted for this scope, still connected
        std::function<bool()> sameScope;   // the session is the one the watch was built for
        std::function<bool()> connected;
    };

    ImPresenceWatch(std::shared_ptr<ImPresenceTransport> transport,
                    std::shared_ptr<ImPresenceLane> lane, QString peerUserId, Checks checks,
                    std::shared_ptr<Clock> clock, Logger logger = {});
    ~ImPresenceWatch();

    Stream<ImUserPresence> start();
    // Stops everything; a subscription made is undone later through the lane.
    void dispose();

private:
    bool isCurrent() const;
    void publish(ImUserPresence presence);
    void refresh();
    static QCoro::Task<> refreshInLane(std::weak_ptr<ImPresenceWatch> weak);
    static QCoro::Task<> refreshed(std::shared_ptr<ImPresenceWatch> self);
    void failed(std::exception_ptr error);

    std::shared_ptr<ImPresenceTransport> m_transport;
    std::shared_ptr<ImPresenceLane> m_lane;
    QString m_peer;
    Checks m_checks;
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
    StreamController<ImUserPresence> m_output{StreamMode::SingleSubscription};
    StreamSubscription m_changes;
    TimerHandle m_retryTimer;
    bool m_disposed = false;
    bool m_subscribed = false;
    quint64 m_changeGeneration = 0;
    int m_retries = 0;
    QString m_operation;
};

} // namespace orvat

#pragma once

#include "engine/event_subscription.h"
#include "framework/logging/logger.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class BinaryMessenger;
class Router;

// The share token of a link handed to the app from outside, checked once
// more here against this build's service (the runner checked it too): an
// https share link on `apiOrigin`, or one on a local build's loopback origin,
// "/s/" and a 43-character token. Nothing for anything else.
std::optional<QString> shareTokenOfAppLink(const QString &link, const QString &apiOrigin);

// Opens the share links the runner hands over (the link the app was started
// with, and those later starts on the same profile pass on) as the share
// page, pushed over whatever the router shows. A link that comes before a
// router has landed on its first page waits for it; only the newest waits.
class AppLinkReceiver : public std::enable_shared_from_this<AppLinkReceiver>
{
public:
    using RouterSource = std::function<Router *()>;

    AppLinkReceiver(RouterSource router, QString apiOrigin, Logger logger = {});
    ~AppLinkReceiver();

    // Listens for later links and asks once for the start-up link.
    void start(BinaryMessenger *messenger);
    void receive(const QString &link);
    // The router of the moment changed (another session identity).
    void routerChanged();
    void dispose();

    std::optional<QString> waitingToken() const { return m_waiting; }

private:
    static QCoro::Task<> askInitialLink(std::weak_ptr<AppLinkReceiver> self,
                                        BinaryMessenger *messenger);
    void openWhenReady();

    RouterSource m_router;
    QString m_apiOrigin;
    Logger m_logger;
    std::optional<QString> m_waiting;
    EventSubscription m_events;
    // Owns the connection to the router being waited for.
    std::unique_ptr<QObject> m_watch;
    bool m_disposed = false;
};

} // namespace orvat

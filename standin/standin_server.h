#pragma once

#include "http/reply_lag.h"
#include "standin_config.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace orvat {
class ImSimService;
}

namespace orvat::standin {

class Router;
class World;

// The local stand-in of the Sorvane service: its world in SQLite, the REST API
// under /api/v1 and /api/v2, uploaded images and legal documents, and the
// simulated IM service (reached over a WebSocket of its own), all on the
// loopback interface. Runs on the thread that creates it.
class StandinServer
{
public:
    // Opens (and if new, seeds) the world. Throws StoreError when the data
    // folder or database cannot be used.
    explicit StandinServer(StandinConfig config);
    ~StandinServer();
    StandinServer(const StandinServer &) = delete;
    StandinServer &operator=(const StandinServer &) = delete;

    // Listens on 127.0.0.1 (`port` 0 picks a free one); returns the port, or
    // 0 when it cannot be had.
    quint16 listen(quint16 port);
    // Every HTTP answer from now on comes this much later (none by default).
    void setReplyLag(ReplyLag lag);

    // Serves the IM service's WebSocket on 127.0.0.1 (`port` 0 picks a free
    // one); returns the port, or 0 when it cannot be had.
    quint16 listenIm(quint16 port);

    quint16 port() const;
    QString origin() const;     // "http://127.0.0.1:<port>"
    QString apiBaseUrl() const; // origin + "/api/v1"

    // "ws://127.0.0.1:<port>" once listenIm() succeeded, else empty.
    QString imServiceUrl() const;

    // Every route served, method and pattern, in the order added (the
    // control's tests walk them all).
    QList<std::pair<QByteArray, QString>> routes() const;

    World &world();
    // What the HTTP front hands every parsed request to; the fuzz harness
    // calls it directly.
    const Router &router() const;
    // The IM service; POST /im/session registers each account it hands out.
    ImSimService &imService();
    const StandinConfig &config() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvat::standin

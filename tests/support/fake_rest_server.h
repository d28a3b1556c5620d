#pragma once

#include "framework/async/clock.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace orvat::test {

// One request as the fake server received it.
struct RecordedRequest
{
    QByteArray method;
    QString path;     // decoded path, without the query
    QString rawPath;  // the path as sent, percent-encoded
    QString rawQuery; // the query as sent, percent-encoded
    QUrlQuery query;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;

    std::optional<QByteArray> header(const QByteArray &name) const;
    nlohmann::json jsonBody() const; // null when the body is not JSON
};

// How the fake server answers one request.
struct FakeReply
{
    enum class Timing {
        Now,      // answer at once
        Delayed,  // answer after `delay` on the server's clock
        Held,     // keep the request until the test releases it (or never)
        Streamed, // the status and headers at once, the body as the test feeds it
    };

    int status = 200;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    Timing timing = Timing::Now;
    std::chrono::milliseconds delay{0};

    // A JSON reply: content type application/json.
    static FakeReply json(const nlohmann::json &body, int status = 200);
    // The service envelope {"code": code, "message": message, "data": data}.
    static FakeReply envelope(const nlohmann::json &data, qint64 code = 0,
                              const QString &message = {}, int status = 200);
    static FakeReply raw(int status, QByteArray body = {}, QByteArray contentType = {});
    static FakeReply held();
    // A reply whose body the test feeds (FakeRestServer::feed) for as long as
    // it likes: no Content-Length unless given with withHeader, so the body
    // ends only when the test ends the stream.
    static FakeReply streamed(int status = 200, QByteArray contentType = "application/json");

    FakeReply after(std::chrono::milliseconds d) const;
    FakeReply withHeader(QByteArray name, QByteArray value) const;
};

// A loopback HTTP server in the test's own event loop. Routes are matched on
// method and exact path; one-shot replies queued for a route are used first,
// in order, then its standing reply or handler; unknown routes get 404.
class FakeRestServer
{
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    // `clock` times delayed replies; without one they use a system clock.
    explicit FakeRestServer(std::shared_ptr<Clock> clock = nullptr);
    ~FakeRestServer();
    FakeRestServer(const FakeRestServer &) = delete;
    FakeRestServer &operator=(const FakeRestServer &) = delete;

    quint16 port() const;
    QString origin() const;  // "http://127.0.0.1:<port>"
    QString baseUrl() const; // origin + "/api/v1"

    void on(const QByteArray &method, const QString &path, FakeReply reply);
    void on(const QByteArray &method, const QString &path, Handler handler);
    void enqueue(const QByteArray &method, const QString &path, FakeReply reply);

    const QList<RecordedRequest> &requests() const;
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    int count(const QByteArray &method, const QString &path) const;

    // Requests whose reply was Held and not yet released, oldest first.
    int heldCount() const;
    // Answers the oldest held request (of that route when given); false when none.
    bool release(FakeReply reply);
    bool release(const QByteArray &method, const QString &path, FakeReply reply);

    // Replies being streamed whose client is still there, oldest first.
    int streamingCount() const;
    // Writes `bytes` of body to the oldest stream; false when there is none.
    bool feed(const QByteArray &bytes);
    // Ends the oldest stream's body by closing its connection.
    bool endStream();

    // From now on every request is recorded and held; no reply or handler is
    // used. A fixture calls it before draining events in its destructor, when
    // the members its handlers read may already be gone.
    void holdEverything();

    // A URL on this machine where nothing listens.
    static QString closedPortOrigin();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvat::test

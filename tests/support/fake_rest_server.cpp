/*
 * Runs an HTTP server on the loopback interface for tests and lets them script its replies. Each
 * request goes through Private::handle(), which logs it, chooses a reply and then, by the reply's
 * timing, answers now, sets a timer, or parks the responder in the held or streams queue. The
 * release and stream methods later take entries from the front of those queues. Everything runs on
 * the event loop of the thread that owns the server, so a test must process events for requests to
 * arrive.
 */
#include "fake_rest_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <deque>
#include <map>

namespace orvat::test {

namespace {

// A real-time lag on every immediate reply, from SORVANE_TEST_REPLY_LAG_MS
// ("40", or "0-40" for a lag drawn per reply, which also reorders replies).
// A run with it set finds the tests that assume a reply lands within a turn or
// two of its request, or before a later one, as a loaded machine shows at random.
struct ReplyLag
{
    std::chrono::milliseconds least{0};
    std::chrono::milliseconds most{0};

    std::chrono::milliseconds draw() const
    {
        // bounded() excludes its upper limit, hence the added one: "0-40" gives a spread of 40 and
        // draws 0 to 40, while "40" gives a spread of 0 and a lag of exactly 40.
        const auto spread = static_cast<quint32>((most - least).count());
        return least + std::chrono::milliseconds(QRandomGenerator::global()->bounded(spread + 1));
    }
};

ReplyLag replyLagFromEnvironment()
{
    const QByteArray text = qgetenv("SORVANE_TEST_REPLY_LAG_MS");
    if (text.isEmpty())
        return {};
    // Without a dash the list has one item, so first() and last() are the same and least equals
    // most. Text such as "-5" splits into an empty part and "5"; the empty part does not parse,
    // which ends the run with the message below.
    const QList<QByteArray> bounds = text.split('-');
    bool leastOk = false;
    bool mostOk = false;
    const int least = bounds.first().toInt(&leastOk);
    const int most = bounds.last().toInt(&mostOk);
    if (bounds.size() > 2 || !leastOk || !mostOk || least < 0 || most < least)
        qFatal("SORVANE_TEST_REPLY_LAG_MS: expected milliseconds as N or N-M");
    return {std::chrono::milliseconds(least), std::chrono::milliseconds(most)};
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}

using RouteKey = std::pair<QByteArray, QString>;

// What is needed to answer a request after handleRequest() has returned. The socket pointer turns
// null when the socket is destroyed, which is how a departed client is noticed. The route lets a
// test release a held request by method and path.
struct PendingAnswer
{
    std::shared_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
    RouteKey route;
};

// The status line and headers; the body is the test's to feed.
void openStream(PendingAnswer &pending, const FakeReply &reply)
{
    auto &r = *pending.responder;
    r.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[name, value] : reply.headers)
        r.writeHeader(name, value);
    // With no Content-Length, the client can tell the end of the body only by the connection
    // closing, which endStream() does.
    r.writeHeader("Connection", "close");
    r.writeBody(QByteArray()); // ends the headers
}

void answer(PendingAnswer &pending, const FakeReply &reply)
{
    // A held or delayed request can outlive its connection, so both a destroyed and a disconnected
    // socket are checked before the responder is used.
    if (!pending.socket || pending.socket->state() != QAbstractSocket::ConnectedState)
        return; // the client went away meanwhile
    auto &r = *pending.responder;
    r.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    for (const auto &[name, value] : reply.headers)
        r.writeHeader(name, value);
    // Taken from the body's size in bytes, so replies need not set it themselves; one added with
    // withHeader() would be sent as a second header.
    r.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    r.writeBody(reply.body);
}
} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    // Private::handle() stores names in lower case, so lowering the wanted name makes the look-up
    // ignore case. The first of several equal headers wins.
    const QByteArray lower = name.toLower();
    for (const auto &[n, v] : headers) {
        if (n == lower)
            return v;
    }
    return std::nullopt;
}

nlohmann::json RecordedRequest::jsonBody() const
{
    // The last argument turns exceptions off, so bad input, an empty body included, yields a
    // discarded value that becomes null. A body holding the JSON text null gives the same result.
    auto parsed =
        nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

FakeReply FakeReply::json(const nlohmann::json &body, int status)
{
    FakeReply r;
    r.status = status;
    r.body = QByteArray::fromStdString(body.dump());
    r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
    return r;
}

FakeReply FakeReply::envelope(const nlohmann::json &data, qint64 code, const QString &message,
                              int status)
{
    nlohmann::json body = {{"code", code}, {"data", data}};
    // Null and empty differ here: the default argument leaves the field out, while an empty but
    // non-null string sends "message": "".
    if (!message.isNull())
        body["message"] = message.toStdString();
    return json(body, status);
}

FakeReply FakeReply::raw(int status, QByteArray body, QByteArray contentType)
{
    FakeReply r;
    r.status = status;
    r.body = std::move(body);
    if (!contentType.isEmpty())
        r.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType));
    return r;
}

FakeReply FakeReply::held()
{
    FakeReply r;
    r.timing = Timing::Held;
    return r;
}

FakeReply FakeReply::streamed(int status, QByteArray contentType)
{
    FakeReply r = raw(status, {}, std::move(contentType));
    r.timing = Timing::Streamed;
    return r;
}

// Works on a copy and replaces the timing, so calling it on a held or streamed reply makes that a
// plain delayed one.
FakeReply FakeReply::after(std::chrono::milliseconds d) const
{
    FakeReply r = *this;
    r.timing = Timing::Delayed;
    r.delay = d;
    return r;
}

FakeReply FakeReply::withHeader(QByteArray name, QByteArray value) const
{
    FakeReply r = *this;
    r.headers.append({std::move(name), std::move(value)});
    return r;
}

struct FakeRestServer::Private
{
    // Passes each request on to Private::handle() and reports it as handled, unknown routes
    // included, as handle() gives those a 404 itself.
    class Server final : public QAbstractHttpServer
    {
    public:
        explicit Server(Private *owner)
            : m_owner(owner)
        {}

    protected:
        bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
        {
            m_owner->handle(request, socket, makeResponder(request, socket));
            return true;
        }
        void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

    private:
        Private *m_owner;
    };

    std::shared_ptr<Clock> clock;
    // Must stay declared before lagClock, whose initialiser reads it.
    ReplyLag lag = replyLagFromEnvironment();
    // Real time even when `clock` is virtual; only made when there is a lag.
    std::shared_ptr<Clock> lagClock =
        lag.most.count() > 0 ? std::make_shared<SystemClock>() : nullptr;
    Server server{this};
    quint16 port = 0;
    QList<RecordedRequest> log;
    std::map<RouteKey, std::deque<FakeReply>> queued;
    std::map<RouteKey, Handler> standing;
    std::deque<PendingAnswer> held;
    std::deque<PendingAnswer> streams;
    // Replies waiting on a timer, by the id their timer callback carries.
    std::map<quint64, std::pair<PendingAnswer, FakeReply>> delayed;
    quint64 nextDelayId = 0;
    std::vector<TimerHandle> timers;
    // Only weak pointers to this leave the object, so they expire together with it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    bool holdingEverything = false;

    // Parks the answer under a fresh id and starts a timer that holds only the id. When it fires,
    // the entry is taken out of the map and written to the socket. The clock is passed in because
    // scripted delays use the server's clock while the lag uses real time.
    void answerLater(PendingAnswer pending, const FakeReply &reply, Clock &on,
                     std::chrono::milliseconds delay)
    {
        // The responder stays here, so none outlives the server.
        const quint64 id = nextDelayId++;
        delayed.emplace(id, std::make_pair(std::move(pending), reply));
        std::weak_ptr<bool> weakAlive = alive;
        timers.push_back(on.singleShot(delay, [this, weakAlive, id] {
            // A timer can fire after the server is gone; the weak pointer then fails to lock and
            // `this` is not touched.
            if (!weakAlive.lock())
                return;
            // Extracting removes the entry, so each id is answered at most once.
            auto node = delayed.extract(id);
            if (!node.empty())
                answer(node.mapped().first, node.mapped().second);
        }));
    }

    // Records the request, then picks the reply in a fixed order: holding everything, a queued
    // reply, the standing handler, and last the 404. With one reply queued on a route that also
    // has a standing one, the first request gets the queued reply and the second the standing one.
    void handle(const QHttpServerRequest &request, QTcpSocket *socket,
                QHttpServerResponder responder)
    {
        RecordedRequest recorded;
        recorded.method = methodName(request.method());
        recorded.path = request.url().path();
        recorded.rawPath = request.url().path(QUrl::FullyEncoded);
        recorded.rawQuery = request.url().query(QUrl::FullyEncoded);
        recorded.query = request.query();
        for (const auto &[name, value] : request.headers())
            recorded.headers.append({name.toLower(), value});
        recorded.body = request.body();
        // Logged before a reply is chosen, so a handler that looks at requests() finds its own
        // request there, and requests that get a 404 or are held are counted too.
        log.append(recorded);

        const RouteKey key{recorded.method, recorded.path};
        FakeReply reply;
        if (holdingEverything) {
            reply = FakeReply::held();
        } else if (auto it = queued.find(key); it != queued.end() && !it->second.empty()) {
            reply = it->second.front();
            it->second.pop_front();
        } else if (auto s = standing.find(key); s != standing.end()) {
            reply = s->second(recorded);
        } else {
            reply = FakeReply::envelope(nullptr, 40400, QStringLiteral("no route"), 404);
        }

        // The responder can be moved but not copied; the shared pointer keeps it alive for as long
        // as the answer is pending in one of the queues.
        PendingAnswer pending{std::make_shared<QHttpServerResponder>(std::move(responder)),
                              QPointer<QTcpSocket>(socket), key};
        switch (reply.timing) {
        // Only immediate replies take the environment's lag. Delayed ones keep to the server's
        // clock, so a test with a virtual clock still decides when they land.
        case FakeReply::Timing::Now:
            if (lagClock)
                answerLater(std::move(pending), reply, *lagClock, lag.draw());
            else
                answer(pending, reply);
            break;
        case FakeReply::Timing::Delayed:
            answerLater(std::move(pending), reply, *clock, reply.delay);
            break;
        case FakeReply::Timing::Held:
            held.push_back(std::move(pending));
            break;
        case FakeReply::Timing::Streamed:
            openStream(pending, reply);
            streams.push_back(std::move(pending));
            break;
        }
    }
};

FakeRestServer::FakeRestServer(std::shared_ptr<Clock> clock)
    : d(std::make_unique<Private>())
{
    d->clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
    // Port 0 lets the system choose a free port, so servers in parallel tests do not collide.
    // listen() returns 0 when it fails.
    d->port = d->server.listen(QHostAddress::LocalHost, 0);
    if (d->port == 0)
        qFatal("FakeRestServer: cannot listen on the loopback interface");
}

FakeRestServer::~FakeRestServer()
{
    *d->alive = false;
    // Cancelled while Private still exists, as the callbacks point into it and a clock shared with
    // the test may live on.
    for (const auto &t : d->timers)
        t.cancel();
}

quint16 FakeRestServer::port() const
{
    return d->port;
}

QString FakeRestServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

QString FakeRestServer::baseUrl() const
{
    return origin() + QStringLiteral("/api/v1");
}

void FakeRestServer::on(const QByteArray &method, const QString &path, FakeReply reply)
{
    // The reply is captured by value and copied for each request, so it can serve any number of
    // them. Setting the same route again replaces its earlier reply or handler.
    d->standing[{method, path}] = [reply](const RecordedRequest &) { return reply; };
}

void FakeRestServer::on(const QByteArray &method, const QString &path, Handler handler)
{
    d->standing[{method, path}] = std::move(handler);
}

void FakeRestServer::enqueue(const QByteArray &method, const QString &path, FakeReply reply)
{
    d->queued[{method, path}].push_back(std::move(reply));
}

const QList<RecordedRequest> &FakeRestServer::requests() const
{
    return d->log;
}

QList<RecordedRequest> FakeRestServer::requestsTo(const QByteArray &method,
                                                  const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : d->log) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

int FakeRestServer::count(const QByteArray &method, const QString &path) const
{
    return static_cast<int>(requestsTo(method, path).size());
}

int FakeRestServer::heldCount() const
{
    return static_cast<int>(d->held.size());
}

int FakeRestServer::streamingCount() const
{
    // Streams whose client has left stay in the queue until feed() or endStream() reaches them, so
    // the connected ones are counted instead of taking the size.
    return static_cast<int>(std::count_if(d->streams.begin(), d->streams.end(), [](auto &p) {
        return p.socket && p.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

// Writes straight to the socket, which is possible because openStream() has already ended the
// headers. Streams at the front whose client has left are dropped on the way to the oldest live
// one. The bytes are buffered and leave as the event loop runs.
bool FakeRestServer::feed(const QByteArray &bytes)
{
    while (!d->streams.empty()) {
        PendingAnswer &oldest = d->streams.front();
        if (oldest.socket && oldest.socket->state() == QAbstractSocket::ConnectedState) {
            oldest.socket->write(bytes);
            return true;
        }
        d->streams.pop_front(); // its client went away
    }
    return false;
}

bool FakeRestServer::endStream()
{
    if (d->streams.empty())
        return false;
    PendingAnswer oldest = std::move(d->streams.front());
    d->streams.pop_front();
    // Closes only after buffered bytes are written, so a feed() just before this still reaches the
    // client in full.
    if (oldest.socket)
        oldest.socket->disconnectFromHost();
    return true;
}

void FakeRestServer::holdEverything()
{
    // Nothing clears this again; requests already held, delayed or streaming are not affected.
    d->holdingEverything = true;
}

// A held request whose client has left still uses up one release: answer() writes nothing and the
// result is true.
bool FakeRestServer::release(FakeReply reply)
{
    if (d->held.empty())
        return false;
    PendingAnswer pending = std::move(d->held.front());
    d->held.pop_front();
    answer(pending, reply);
    return true;
}

bool FakeRestServer::release(const QByteArray &method, const QString &path, FakeReply reply)
{
    for (auto it = d->held.begin(); it != d->held.end(); ++it) {
        if (it->route == RouteKey{method, path}) {
            // Moved out and erased before answering, and the loop is left at once, because erasing
            // invalidates the iterator.
            PendingAnswer pending = std::move(*it);
            d->held.erase(it);
            answer(pending, reply);
            return true;
        }
    }
    return false;
}

QString FakeRestServer::closedPortOrigin()
{
    // Listening on port 0 finds a port that was free, and closing the probe leaves nothing
    // listening on it, so a connection there is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace orvat::test

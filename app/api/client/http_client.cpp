/*
 * Sends HTTP requests through Qt's network manager and turns each into a response or a thrown
 * error. request() merges the call's options with the client's, runChain() leads the request
 * through the interceptors, transmit() puts it on the wire, and the outcome passes the
 * interceptors again in the same order. While a reply runs, a shared Transfer holds its phase and
 * the reason it was stopped. Signals, the cancel token, one watchdog timer and close() act on that
 * record, and transmit() reads the verdict once the reply has ended.
 */
#include "http_client.h"

#include "envelope_reading.h"
#include "framework/json/json.h"
#include "framework/net/reply_ending.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <qcoro/qcoronetworkreply.h>
#include <set>

namespace orvat {

namespace {
// Qt opens at most this many HTTP/1.1 connections to one origin and holds
// further requests back until one is free.
constexpr int kConnectionsPerOrigin = 6;

// admit() or promoteNext() moves a transfer from Queued to Connect, and reply signals move it on
// from there. Once in Receive it stays there, because the upload handler leaves that phase alone.
enum class Phase { Queued, Connect, Send, Receive };
// The first reason set on a transfer stays and decides which error transmit() throws.
enum class Abort { None, Cancelled, TimedOut, RedirectRefused, TooLarge };

// One request on the wire. Its deadline bounds each phase: the time to the
// first sign of the server, then the silence between upload progress events,
// then the silence between reply events, and beside that the whole reply from
// the request sent on. A request Qt still holds back has no deadline yet: its
// connect time starts when a connection is free for it.
struct Transfer
{
    // Becomes null when Qt deletes the reply, which is why the methods below test it before use.
    QPointer<QNetworkReply> reply;
    HttpTimeouts limits;
    qint64 maxReplyBytes = HttpClientOptions::kDefaultMaxReplyBytes;
    QString origin;
    // Order of admission; the set of transfers is sorted by pointer and cannot tell which one is
    // oldest.
    quint64 sequence = 0;
    Phase phase = Phase::Queued;
    Abort abort = Abort::None;
    // The phase at the moment of stop(), from which timeoutKind() picks the error.
    Phase timedOutIn = Phase::Connect;
    std::chrono::nanoseconds lastActivity{0};
    // Set on entering Receive for the first time and not moved by later chunks, so a slow trickle
    // of data cannot stretch the limit on the whole reply.
    std::optional<std::chrono::nanoseconds> replyStarted;

    std::optional<std::chrono::milliseconds> limitOf(Phase p) const
    {
        switch (p) {
        case Phase::Queued:
            return std::nullopt;
        case Phase::Connect:
            return limits.connect;
        case Phase::Send:
            return limits.send;
        case Phase::Receive:
            return limits.receive;
        }
        return std::nullopt;
    }

    // Picks the earlier of the silence limit and the whole-reply limit. With receive at 30 s,
    // reply at 60 s, the reply started at 10 s and the last chunk at 55 s, silence would end at 85
    // s but the whole reply is due at 70 s, so 70 s is returned. A stopped transfer has no
    // deadline.
    std::optional<std::chrono::nanoseconds> deadline() const
    {
        if (abort != Abort::None || !reply)
            return std::nullopt;
        std::optional<std::chrono::nanoseconds> due;
        if (const auto limit = limitOf(phase))
            due = lastActivity + *limit;
        if (replyStarted && limits.reply) {
            const auto whole = *replyStarted + *limits.reply;
            if (!due || whole < *due)
                due = whole;
        }
        return due;
    }

    // Whether the reply, as far as it came, is past the byte limit: by the
    // length it declares or by what arrived (the body is only read once whole,
    // so everything that came is still waiting in the reply).
    bool pastByteLimit() const
    {
        if (!reply)
            return false;
        // A body of exactly maxReplyBytes passes; one byte more does not. A missing length header
        // leaves the decision to the bytes that arrived.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > maxReplyBytes)
            return true;
        return reply->bytesAvailable() > maxReplyBytes;
    }

    void stop(Abort why)
    {
        if (abort != Abort::None || !reply)
            return;
        // Must be set before the abort: ending the reply can resume transmit() at once, and it
        // reads this field to choose its error.
        abort = why;
        timedOutIn = phase;
        // A reply that failed on its own ends by itself, with this verdict.
        abortIfRunning(reply);
    }
};

// The whole-reply limit is reported as a receive timeout too, since its clock starts with the
// Receive phase.
HttpErrorKind timeoutKind(Phase phase)
{
    switch (phase) {
    case Phase::Queued:
    case Phase::Connect:
        return HttpErrorKind::ConnectionTimeout;
    case Phase::Send:
        return HttpErrorKind::SendTimeout;
    case Phase::Receive:
        return HttpErrorKind::ReceiveTimeout;
    }
    return HttpErrorKind::ReceiveTimeout;
}

// Classifies failures Qt reports on its own. Transfers stopped by this client never get here, as
// transmit() throws their verdict earlier.
HttpErrorKind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return HttpErrorKind::Cancelled;
    case QNetworkReply::TimeoutError:
        return HttpErrorKind::ReceiveTimeout;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpErrorKind::BadCertificate;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError:
        return HttpErrorKind::ConnectionError;
    default:
        return HttpErrorKind::Unknown;
    }
}

// The service works with bearer tokens; a cookie it sets must not ride along.
class NoCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// An empty body gives null, and text that is not JSON, such as an HTML error page, is kept as a
// JSON string, so a failed reply still has something to show.
nlohmann::json parseBody(const QByteArray &body)
{
    if (body.isEmpty())
        return nullptr;
    if (auto parsed = tryParseJson(body))
        return std::move(*parsed);
    return toStdString(QString::fromUtf8(body));
}

// Falls back to parsing the whole body when the partial reading finds no successful envelope, so a
// failed reply keeps its `data` for the error path.
void parseReply(HttpResponse &response, const HttpRequest &request)
{
    if (request.replyParsing == ReplyParsing::EnvelopeWithoutData) {
        std::optional<nlohmann::json> envelope =
            request.dataReader ? readSuccessfulEnvelope(response.body, request.dataReader)
                               : successfulEnvelopeWithoutData(response.body);
        if (envelope) {
            response.data = std::move(*envelope);
            // Tells the caller that its reader has consumed `data`, which is absent from
            // response.data on this path with or without a reader.
            response.dataRead = bool(request.dataReader);
            return;
        }
    }
    response.data = parseBody(response.body);
}

// Asked when a request has no body: these methods still announce a content type.
bool sendsBodyByDefault(const QByteArray &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

// Scheme, host and port in lower case, the key by which connections are counted.
QString originOf(const QUrl &url)
{
    return url
        .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                  QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded)
        .toLower();
}
} // namespace

struct HttpClient::Private
{
    HttpClientOptions options;
    std::shared_ptr<Clock> clock;
    // Filled in by create(), since a constructor cannot yet hand out a pointer to its own object.
    // It is weak so that the client does not keep itself alive.
    std::weak_ptr<HttpClient> self;
    QNetworkAccessManager manager;
    std::vector<std::shared_ptr<Interceptor>> interceptors;
    // Signal handlers hold weak pointers to these records, so a late signal for an erased transfer
    // finds nothing once transmit() has let go of it.
    std::set<std::shared_ptr<Transfer>> transfers;
    bool closed = false;
    // One timer watches every transfer. It is set for the earliest deadline
    // and left running when a transfer ends, so back-to-back requests set no
    // timers of their own; when it fires it times out what is overdue and is
    // set again for the next deadline.
    TimerHandle watchdog;
    // Meaningful only while the watchdog is active; watch() checks both together.
    std::chrono::nanoseconds watchdogDue{0};
    quint64 nextSequence = 0;

    // Restarts the silence limit, so it is called for progress within a phase as well as for a
    // change of phase.
    void note(Transfer &transfer, Phase phase)
    {
        transfer.phase = phase;
        transfer.lastActivity = clock->monotonic();
        if (phase == Phase::Receive && !transfer.replyStarted)
            transfer.replyStarted = transfer.lastActivity;
        if (const auto deadline = transfer.deadline())
            watch(*deadline);
    }

    // Requests of `origin` that hold a connection (or wait for one to open).
    int onTheWire(const QString &origin) const
    {
        // A stopped transfer no longer counts, even before transmit() has erased it.
        return static_cast<int>(std::count_if(transfers.begin(), transfers.end(), [&](auto &t) {
            return t->origin == origin && t->phase != Phase::Queued && t->abort == Abort::None;
        }));
    }

    // A new request starts its connect time at once when Qt sends it at once.
    void admit(Transfer &transfer)
    {
        // The new transfer is already in the set but still Queued, so it does not count itself:
        // with five others on the wire it moves to Connect, with six it stays Queued until
        // promoteNext() picks it.
        transfer.sequence = nextSequence++;
        if (onTheWire(transfer.origin) < kConnectionsPerOrigin)
            note(transfer, Phase::Connect);
    }

    // A connection of `origin` came free: the oldest request Qt held back
    // gets it, and its connect time starts now.
    void promoteNext(const QString &origin)
    {
        // The transfer that ended may itself have been Queued and so have freed no connection,
        // which leaves the count at its limit.
        if (onTheWire(origin) >= kConnectionsPerOrigin)
            return;
        Transfer *oldest = nullptr;
        for (const auto &t : transfers) {
            if (t->origin == origin && t->phase == Phase::Queued && t->abort == Abort::None &&
                (!oldest || t->sequence < oldest->sequence))
                oldest = t.get();
        }
        if (oldest)
            note(*oldest, Phase::Connect);
    }

    void watch(std::chrono::nanoseconds deadline)
    {
        // The timer is only ever moved earlier. If it is due at 10 s and a transfer's deadline
        // moves to 12 s, it stays; sweep() then finds nothing overdue at 10 s and sets it for 12
        // s.
        if (watchdog.isActive() && watchdogDue <= deadline)
            return;
        watchdog.cancel();
        watchdogDue = deadline;
        // Rounded up, so 1.2 ms waits 2 ms. Rounding down would fire before the deadline and cost
        // another round. The clamp below makes a deadline already past fire without delay.
        const auto delay =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - clock->monotonic());
        // Captured weakly so that a pending timer does not keep the client alive.
        std::weak_ptr<HttpClient> weak = self;
        watchdog = clock->singleShot(std::max(delay, std::chrono::milliseconds(0)), [weak] {
            if (auto client = weak.lock())
                client->d->sweep();
        });
    }

    void sweep()
    {
        const auto now = clock->monotonic();
        std::optional<std::chrono::nanoseconds> next;
        // Aborting finishes a transfer at once, which removes it from the set.
        const auto running = transfers;
        for (const auto &transfer : running) {
            // Asked afresh for each transfer, because stopping an earlier one can run other code
            // that stops this one too or promotes it from the queue.
            const auto deadline = transfer->deadline();
            if (!deadline)
                continue;
            if (now >= *deadline)
                transfer->stop(Abort::TimedOut);
            else if (!next || *deadline < *next)
                next = deadline;
        }
        // promoteNext() may have set the timer during the loop; watch() then keeps whichever
        // deadline is earlier.
        if (next)
            watch(*next);
    }
};

// Both coroutines take the client by value as a shared pointer, so their frames keep it alive
// until they finish, even when the caller drops its own pointer meanwhile.
struct HttpClientRunner
{
    static QCoro::Task<HttpResponse> runChain(std::shared_ptr<HttpClient> self,
                                              HttpRequest request);
    static QCoro::Task<HttpResponse> transmit(std::shared_ptr<HttpClient> self,
                                              HttpRequest request);
};

HttpClient::HttpClient(HttpClientOptions options, std::shared_ptr<Clock> clock)
    : d(std::make_unique<Private>())
{
    d->options = std::move(options);
    d->clock = std::move(clock);
    // transmit() reads status, headers and body after the reply has finished and then schedules
    // the deletion itself.
    d->manager.setAutoDeleteReplies(false);
    // Each redirect is checked here (same origin only). Qt's own same-origin
    // policy costs far more per request than this check.
    d->manager.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    d->manager.setCookieJar(new NoCookieJar(&d->manager));
}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::create(HttpClientOptions options,
                                               std::shared_ptr<Clock> clock)
{
    auto client = std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::move(clock)));
    client->d->self = client;
    return client;
}

const HttpClientOptions &HttpClient::options() const
{
    return d->options;
}

Clock &HttpClient::clock() const
{
    return *d->clock;
}

void HttpClient::addInterceptor(std::shared_ptr<Interceptor> interceptor)
{
    d->interceptors.push_back(std::move(interceptor));
}

// Layers the settings: the client's defaults first, then what the call sets, then each
// interceptor's onPrepare(), which therefore sees the merged request and has the last word. A
// timeout the call leaves unset keeps the client's value.
HttpRequest HttpClient::prepare(const QString &path, HttpCallArgs args) const
{
    HttpRequest r;
    // Upper case matters because transmit() and sendsBodyByDefault() compare the method byte for
    // byte.
    r.method = args.options.method.value_or(QByteArray("GET")).toUpper();
    r.baseUrl = d->options.baseUrl;
    r.path = path;
    r.queryParameters = std::move(args.queryParameters);
    r.headers = d->options.headers;
    r.headers.merge(args.options.headers);
    r.extras = std::move(args.options.extras);
    r.body = std::move(args.data);
    r.contentType = args.options.contentType.value_or(d->options.contentType);
    r.timeouts = d->options.timeouts;
    if (args.options.sendTimeout)
        r.timeouts.send = args.options.sendTimeout;
    if (args.options.receiveTimeout)
        r.timeouts.receive = args.options.receiveTimeout;
    if (args.options.replyDeadline)
        r.timeouts.reply = args.options.replyDeadline;
    r.maxReplyBytes = args.options.maxReplyBytes.value_or(d->options.maxReplyBytes);
    r.cancelToken = std::move(args.cancelToken);
    r.onSendProgress = std::move(args.onSendProgress);
    r.onReceiveProgress = std::move(args.onReceiveProgress);
    r.acceptedStatuses = std::move(args.options.acceptedStatuses);
    r.replyParsing = args.options.replyParsing;
    r.dataReader = std::move(args.options.dataReader);
    for (const auto &interceptor : d->interceptors)
        interceptor->onPrepare(r);
    return r;
}

// Not a coroutine itself: prepare() runs before this returns, so the referenced `path` need not
// outlive the call.
QCoro::Task<HttpResponse> HttpClient::request(const QString &path, HttpCallArgs args)
{
    return HttpClientRunner::runChain(shared_from_this(), prepare(path, std::move(args)));
}

// Takes a finished request, so the client's defaults and the onPrepare() hooks are not applied
// again; the rest of the interceptor chain runs as usual.
QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    return HttpClientRunner::runChain(shared_from_this(), std::move(request));
}

// Without Force, running transfers go on to their end and only later transmissions are refused.
// Nothing resets the flag, so a closed client stays closed.
void HttpClient::close(CloseMode mode)
{
    d->closed = true;
    if (mode != CloseMode::Force)
        return;
    // Aborting finishes a transfer at once, which removes it from the set.
    const auto running = d->transfers;
    for (const auto &transfer : running)
        transfer->stop(Abort::Cancelled);
}

bool HttpClient::isClosed() const
{
    return d->closed;
}

// Includes requests Qt still holds back, not just those with a connection.
int HttpClient::inFlightCount() const
{
    return static_cast<int>(d->transfers.size());
}

QCoro::Task<HttpResponse> HttpClientRunner::runChain(std::shared_ptr<HttpClient> self,
                                                     HttpRequest request)
{
    // A copy, because addInterceptor() may grow the client's list while this coroutine is
    // suspended, which would invalidate the iteration. A request thus sees the same interceptors
    // from start to end.
    const auto interceptors = self->d->interceptors;
    std::optional<HttpError> error;
    for (const auto &interceptor : interceptors) {
        RequestAction action = co_await interceptor->onRequest(std::move(request));
        // An answer given here goes straight to the caller: nothing is sent and no onResponse()
        // runs.
        if (action.kind() == RequestAction::Kind::Resolve)
            co_return std::move(action.response());
        if (action.kind() == RequestAction::Kind::Reject) {
            // Skips the wire but not the error handlers: the loop at the end starts from the first
            // interceptor, including those whose onRequest() was not reached.
            error.emplace(std::move(action.error()));
            break;
        }
        request = std::move(action.request());
    }

    std::optional<HttpResponse> response;
    if (!error) {
        try {
            response.emplace(co_await transmit(self, request));
        } catch (const HttpError &e) {
            // Stored rather than handled here, since a coroutine cannot await inside a catch
            // block. Exceptions of other types pass the interceptors by.
            error.emplace(e);
        }
    }

    if (response) {
        for (const auto &interceptor : interceptors) {
            ResponseAction action = co_await interceptor->onResponse(std::move(*response));
            // Thrown directly to the caller, without a round through onError().
            if (action.kind() == ResponseAction::Kind::Reject)
                throw HttpError(std::move(action.error()));
            response.emplace(std::move(action.response()));
        }
        co_return std::move(*response);
    }

    // Each handler may turn the error into a response, end the chain with an error of its own, or
    // pass an error on to the next. What is left after the last one is thrown.
    for (const auto &interceptor : interceptors) {
        ErrorAction action = co_await interceptor->onError(std::move(*error));
        if (action.kind() == ErrorAction::Kind::Resolve)
            co_return std::move(action.response());
        if (action.kind() == ErrorAction::Kind::Reject)
            throw HttpError(std::move(action.error()));
        error.emplace(std::move(action.error()));
    }
    throw HttpError(std::move(*error));
}

QCoro::Task<HttpResponse> HttpClientRunner::transmit(std::shared_ptr<HttpClient> self,
                                                     HttpRequest request)
{
    auto &d = *self->d;
    // Tested here rather than in request(), so a client closed while an onRequest() was awaited
    // still sends nothing.
    if (d.closed)
        throw HttpError(HttpErrorKind::Cancelled, request, {}, QStringLiteral("client closed"));
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpErrorKind::Cancelled, request, {}, QStringLiteral("cancelled"));

    QNetworkRequest wire(request.uri());
    // A redirect then comes back as an ordinary reply, and its 3xx status is thrown as BadResponse
    // unless the request accepts it.
    if (!d.options.followRedirects)
        wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    if (!request.acceptedStatuses.isEmpty()) {
        // The caller reads the 304 and the entity tag itself.
        wire.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                          QNetworkRequest::AlwaysNetwork);
        wire.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    }
    QByteArray bytes;
    QByteArray contentType;
    if (const auto *json = request.body.json()) {
        bytes = toJsonBytes(*json);
        contentType = request.contentType;
    } else if (const auto *form = request.body.formData()) {
        // The form supplies its own content type because the boundary in it has to match the
        // encoded bytes; request.contentType is not used here.
        bytes = form->encode();
        contentType = form->contentType();
    } else if (const auto *raw = request.body.raw()) {
        bytes = raw->bytes;
        contentType = raw->contentType;
    } else if (sendsBodyByDefault(request.method)) {
        contentType = request.contentType;
    }
    for (const auto &[name, value] : request.headers.entries())
        wire.setRawHeader(name, value);
    // A Content-Type among the request's headers wins over the one derived from the body, even for
    // a form.
    if (!contentType.isEmpty() && !request.headers.contains("Content-Type"))
        wire.setRawHeader("Content-Type", contentType);

    // A GET that carries a body must take the custom route, as get() here is given no body to
    // send.
    QNetworkReply *reply = (request.method == "GET" && request.body.isEmpty())
                               ? d.manager.get(wire)
                               : d.manager.sendCustomRequest(wire, request.method, bytes);

    auto transfer = std::make_shared<Transfer>();
    transfer->reply = reply;
    transfer->limits = request.timeouts;
    transfer->maxReplyBytes = request.maxReplyBytes.value_or(d.options.maxReplyBytes);
    transfer->origin = originOf(wire.url());
    d.transfers.insert(transfer);
    HttpClient::Private *owner = &d; // outlives the transfer: this coroutine holds the client

    // Only the signals the watchdog needs: each connection costs a little on
    // every reply.
    std::weak_ptr<Transfer> weak = transfer;
    if (!bytes.isEmpty()) {
        const SendProgress progress = request.onSendProgress;
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                         [weak, owner, progress](qint64 sent, qint64 total) {
                             auto t = weak.lock();
                             if (!t)
                                 return;
                             // With 40 of 100 bytes sent the phase is Send; at 100 of 100 it
                             // becomes Receive, which also starts the whole-reply limit. A total
                             // of zero or less is ignored, as it gives no share to judge by.
                             if (t->phase != Phase::Receive && total > 0)
                                 owner->note(*t, sent < total ? Phase::Send : Phase::Receive);
                             if (progress && total > 0)
                                 progress(sent, total);
                         });
    }
    // Every hop is compared with the first URL, not with the one before it. A relative target such
    // as `/login` is resolved against it and so stays on the same origin.
    const QUrl origin = wire.url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [weak, origin](const QUrl &to) {
        auto t = weak.lock();
        if (!t || !t->reply)
            return;
        // Under the user-verified policy Qt waits for redirectAllowed() before it follows, so a
        // hop that is not confirmed is not requested.
        if (sameOrigin(origin, origin.resolved(to)))
            emit t->reply->redirectAllowed();
        else
            t->stop(Abort::RedirectRefused);
    });
    const auto receiving = [weak, owner] {
        if (auto t = weak.lock())
            owner->note(*t, Phase::Receive);
    };
    d.admit(*transfer);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, receiving);
    // A length past the limit is refused as soon as the headers say so.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak] {
        if (auto t = weak.lock(); t && t->pastByteLimit())
            t->stop(Abort::TooLarge);
    });
    // Each chunk of the body, not Qt's progress signal, which it holds back
    // to a few a second.
    const ReceiveProgress progress = request.onReceiveProgress;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak, owner, progress] {
        auto t = weak.lock();
        if (!t || !t->reply)
            return;
        if (t->pastByteLimit()) {
            t->stop(Abort::TooLarge);
            return;
        }
        // Each chunk restarts the silence limit, after the size check so that an oversized reply
        // is not kept going.
        owner->note(*t, Phase::Receive);
        if (progress) {
            const QVariant declared = t->reply->header(QNetworkRequest::ContentLengthHeader);
            // Nothing is read before the end, so the bytes available are the total received so
            // far; -1 stands for a length the server did not declare.
            progress(t->reply->bytesAvailable(), declared.isValid() ? declared.toLongLong() : -1);
        }
    });

    int cancelId = 0;
    if (request.cancelToken)
        cancelId = request.cancelToken->onCancel([weak](CancellationReason) {
            if (auto t = weak.lock())
                t->stop(Abort::Cancelled);
        });

    if (!reply->isFinished())
        co_await reply;

    // Otherwise a token shared by many requests would gather one dead callback for each.
    if (request.cancelToken)
        request.cancelToken->removeCallback(cancelId);
    // Erased before promoteNext() counts, or the finished transfer would still occupy its
    // connection and the next queued request would get no connect deadline.
    self->d->transfers.erase(transfer);
    self->d->promoteNext(transfer->origin);
    // Frees the reply on each path out below, throws included. Deletion is deferred because this
    // coroutine may have been resumed from one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    // The client's own verdicts come first: an aborted reply reports OperationCanceledError, which
    // kindOf() would turn into Cancelled even after a timeout.
    if (transfer->abort == Abort::TimedOut)
        throw HttpError(timeoutKind(transfer->timedOutIn), request, {},
                        QStringLiteral("timed out"));
    if (transfer->abort == Abort::Cancelled)
        throw HttpError(HttpErrorKind::Cancelled, request, {}, QStringLiteral("cancelled"));
    if (transfer->abort == Abort::RedirectRefused)
        throw HttpError(HttpErrorKind::Unknown, request, {},
                        QStringLiteral("redirect to another origin refused"));
    // A reply that came whole between two looks is held to the limit as well.
    if (transfer->abort == Abort::TooLarge || reply->bytesAvailable() > transfer->maxReplyBytes)
        throw HttpError(HttpErrorKind::ReplyTooLarge, request, {},
                        QStringLiteral("reply body over %1 bytes").arg(transfer->maxReplyBytes));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto networkError = reply->error();
    // A valid status means a server answered. It is looked at before the network error because Qt
    // also reports statuses such as 404 as errors, and those should reach the caller as
    // BadResponse with their body.
    if (status.isValid()) {
        HttpResponse response;
        response.statusCode = status.toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.append(name, value);
        response.body = reply->readAll();
        parseReply(response, request);
        response.finalUrl = reply->url();
        // A 304 counts as success only when the request lists it among its accepted statuses.
        const bool success = (response.statusCode >= 200 && response.statusCode < 300) ||
                             request.acceptedStatuses.contains(response.statusCode);
        if (success && networkError == QNetworkReply::NoError) {
            response.request = std::move(request);
            co_return response;
        }
        if (!success) {
            // Copied, not moved, because the error takes the request as well.
            response.request = request;
            throw HttpError(HttpErrorKind::BadResponse, std::move(request), std::move(response),
                            reply->errorString());
        }
    }
    // Reached without any status, or with a good status whose transfer broke off: a 200 followed
    // by RemoteHostClosedError ends as ConnectionError, and the partial body is dropped.
    throw HttpError(kindOf(networkError), std::move(request), {}, reply->errorString());
}

} // namespace orvat

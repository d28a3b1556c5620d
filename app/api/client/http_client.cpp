#include "http_client.h"

#include "framework/json/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>
#include <set>

namespace orvat {

namespace {
enum class Phase { Connect, Send, Receive };
enum class Abort { None, Cancelled, TimedOut };

// One request on the wire. The watchdog bounds each phase: the time to the
// first sign of the server, then the silence between upload progress events,
// then the silence between reply events.
struct Transfer : std::enable_shared_from_this<Transfer>
{
    QPointer<QNetworkReply> reply;
    Clock *clock = nullptr;
    HttpTimeouts limits;
    Phase phase = Phase::Connect;
    Abort abort = Abort::None;
    Phase timedOutIn = Phase::Connect;
    std::chrono::nanoseconds lastActivity{0};
    std::chrono::nanoseconds watchdogDue{0};
    TimerHandle watchdog;

    std::optional<std::chrono::milliseconds> limitOf(Phase p) const
    {
        switch (p) {
        case Phase::Connect:
            return limits.connect;
        case Phase::Send:
            return limits.send;
        case Phase::Receive:
            return limits.receive;
        }
        return std::nullopt;
    }

    // One timer serves all phases: it is set for the earliest deadline and,
    // when it fires early (activity came meanwhile), set again for the rest.
    void enter(Phase p)
    {
        phase = p;
        lastActivity = clock->monotonic();
        const auto limit = limitOf(p);
        if (!limit)
            return;
        const auto deadline = lastActivity + *limit;
        if (!watchdog.isActive() || deadline < watchdogDue)
            schedule(deadline);
    }

    void schedule(std::chrono::nanoseconds deadline)
    {
        watchdog.cancel();
        watchdogDue = deadline;
        const auto delay =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - clock->monotonic());
        std::weak_ptr<Transfer> weak = weak_from_this();
        watchdog = clock->singleShot(std::max(delay, std::chrono::milliseconds(0)), [weak] {
            if (auto self = weak.lock())
                self->check();
        });
    }

    void check()
    {
        if (abort != Abort::None || !reply)
            return;
        const auto limit = limitOf(phase);
        if (!limit)
            return;
        const auto deadline = lastActivity + *limit;
        if (clock->monotonic() < deadline) {
            schedule(deadline);
            return;
        }
        abort = Abort::TimedOut;
        timedOutIn = phase;
        reply->abort();
    }

    void cancel()
    {
        if (abort != Abort::None || !reply)
            return;
        abort = Abort::Cancelled;
        reply->abort();
    }
};

HttpErrorKind timeoutKind(Phase phase)
{
    switch (phase) {
    case Phase::Connect:
        return HttpErrorKind::ConnectionTimeout;
    case Phase::Send:
        return HttpErrorKind::SendTimeout;
    case Phase::Receive:
        return HttpErrorKind::ReceiveTimeout;
    }
    return HttpErrorKind::ReceiveTimeout;
}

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

nlohmann::json parseBody(const QByteArray &body)
{
    if (body.isEmpty())
        return nullptr;
    if (auto parsed = tryParseJson(body))
        return std::move(*parsed);
    return toStdString(QString::fromUtf8(body));
}

bool sendsBodyByDefault(const QByteArray &method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}
} // namespace

struct HttpClient::Private
{
    HttpClientOptions options;
    std::shared_ptr<Clock> clock;
    QNetworkAccessManager manager;
    std::vector<std::shared_ptr<Interceptor>> interceptors;
    std::set<std::shared_ptr<Transfer>> transfers;
    bool closed = false;
};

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
    d->manager.setAutoDeleteReplies(false);
    d->manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpClient::~HttpClient() = default;

std::shared_ptr<HttpClient> HttpClient::create(HttpClientOptions options,
                                               std::shared_ptr<Clock> clock)
{
    return std::shared_ptr<HttpClient>(new HttpClient(std::move(options), std::move(clock)));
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

HttpRequest HttpClient::prepare(const QString &path, HttpCallArgs args) const
{
    HttpRequest r;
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
    r.cancelToken = std::move(args.cancelToken);
    r.onSendProgress = std::move(args.onSendProgress);
    return r;
}

QCoro::Task<HttpResponse> HttpClient::request(const QString &path, HttpCallArgs args)
{
    return HttpClientRunner::runChain(shared_from_this(), prepare(path, std::move(args)));
}

QCoro::Task<HttpResponse> HttpClient::fetch(HttpRequest request)
{
    return HttpClientRunner::runChain(shared_from_this(), std::move(request));
}

void HttpClient::close(CloseMode mode)
{
    d->closed = true;
    if (mode != CloseMode::Force)
        return;
    // Aborting finishes a transfer at once, which removes it from the set.
    const auto running = d->transfers;
    for (const auto &transfer : running)
        transfer->cancel();
}

bool HttpClient::isClosed() const
{
    return d->closed;
}

int HttpClient::inFlightCount() const
{
    return static_cast<int>(d->transfers.size());
}

QCoro::Task<HttpResponse> HttpClientRunner::runChain(std::shared_ptr<HttpClient> self,
                                                     HttpRequest request)
{
    const auto interceptors = self->d->interceptors;
    std::optional<HttpError> error;
    for (const auto &interceptor : interceptors) {
        RequestAction action = co_await interceptor->onRequest(std::move(request));
        if (action.kind() == RequestAction::Kind::Resolve)
            co_return std::move(action.response());
        if (action.kind() == RequestAction::Kind::Reject) {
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
            error.emplace(e);
        }
    }

    if (response) {
        for (const auto &interceptor : interceptors) {
            ResponseAction action = co_await interceptor->onResponse(std::move(*response));
            if (action.kind() == ResponseAction::Kind::Reject)
                throw HttpError(std::move(action.error()));
            response.emplace(std::move(action.response()));
        }
        co_return std::move(*response);
    }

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
    if (d.closed)
        throw HttpError(HttpErrorKind::Cancelled, request, {}, QStringLiteral("client closed"));
    if (request.cancelToken && request.cancelToken->isCancelled())
        throw HttpError(HttpErrorKind::Cancelled, request, {}, QStringLiteral("cancelled"));

    QNetworkRequest wire(request.uri());
    QByteArray bytes;
    QByteArray contentType;
    if (const auto *json = request.body.json()) {
        bytes = toJsonBytes(*json);
        contentType = request.contentType;
    } else if (const auto *form = request.body.formData()) {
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
    if (!contentType.isEmpty() && !request.headers.contains("Content-Type"))
        wire.setRawHeader("Content-Type", contentType);
    wire.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::SameOriginRedirectPolicy);
    wire.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    wire.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    QNetworkReply *reply = (request.method == "GET" && request.body.isEmpty())
                               ? d.manager.get(wire)
                               : d.manager.sendCustomRequest(wire, request.method, bytes);

    auto transfer = std::make_shared<Transfer>();
    transfer->reply = reply;
    transfer->clock = d.clock.get();
    transfer->limits = request.timeouts;
    d.transfers.insert(transfer);

    std::weak_ptr<Transfer> weak = transfer;
    const SendProgress progress = request.onSendProgress;
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply,
                     [weak, progress](qint64 sent, qint64 total) {
                         auto t = weak.lock();
                         if (!t)
                             return;
                         if (t->phase != Phase::Receive && total > 0)
                             t->enter(sent < total ? Phase::Send : Phase::Receive);
                         if (progress && total > 0)
                             progress(sent, total);
                     });
    const auto receiving = [weak] {
        if (auto t = weak.lock())
            t->enter(Phase::Receive);
    };
    transfer->enter(Phase::Connect);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, receiving);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, receiving);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, receiving);

    int cancelId = 0;
    if (request.cancelToken)
        cancelId = request.cancelToken->onCancel([weak](CancellationReason) {
            if (auto t = weak.lock())
                t->cancel();
        });

    if (!reply->isFinished())
        co_await reply;

    transfer->watchdog.cancel();
    if (request.cancelToken)
        request.cancelToken->removeCallback(cancelId);
    self->d->transfers.erase(transfer);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    if (transfer->abort == Abort::TimedOut)
        throw HttpError(timeoutKind(transfer->timedOutIn), request, {},
                        QStringLiteral("timed out"));
    if (transfer->abort == Abort::Cancelled)
        throw HttpError(HttpErrorKind::Cancelled, request, {}, QStringLiteral("cancelled"));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto networkError = reply->error();
    if (status.isValid()) {
        HttpResponse response;
        response.statusCode = status.toInt();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            response.headers.set(name, value);
        response.body = reply->readAll();
        response.data = parseBody(response.body);
        response.finalUrl = reply->url();
        const bool success = response.statusCode >= 200 && response.statusCode < 300;
        if (success && networkError == QNetworkReply::NoError) {
            response.request = std::move(request);
            co_return response;
        }
        if (!success) {
            response.request = request;
            throw HttpError(HttpErrorKind::BadResponse, std::move(request), std::move(response),
                            reply->errorString());
        }
    }
    throw HttpError(kindOf(networkError), std::move(request), {}, reply->errorString());
}

} // namespace orvat

#pragma once

#include "framework/async/clock.h"
#include "http_error.h"
#include "http_request.h"
#include "http_response.h"
#include "interceptor.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Options every request of one client starts from.
struct HttpClientOptions
{
    // What a reply body may hold unless a call allows more: a faulty or
    // hostile service must not grow the client's memory without end.
    static constexpr qint64 kDefaultMaxReplyBytes = 8 * 1024 * 1024;

    QString baseUrl;
    HttpTimeouts timeouts;
    QByteArray contentType = "application/json";
    HttpHeaders headers;         // default headers, in the order they are sent
    bool followRedirects = true; // false: a redirect fails as BadResponse
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
};

// Per-call options; what is set here wins over the client's options.
struct HttpOptions
{
    std::optional<QByteArray> method;
    HttpHeaders headers;
    RequestExtras extras;
    std::optional<QByteArray> contentType;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<std::chrono::milliseconds> replyDeadline;
    // For a call whose answer may be larger than the client's limit.
    std::optional<qint64> maxReplyBytes;
    // Statuses outside 200–299 that count as answers, not failures (304 for
    // a revalidated read); such a request is sent past any HTTP cache.
    QList<int> acceptedStatuses;
    ReplyParsing replyParsing = ReplyParsing::Whole;
    EnvelopeDataReader dataReader;
};

struct HttpCallArgs
{
    RequestBody data;
    QueryParameters queryParameters;
    std::optional<CancellationToken> cancelToken;
    HttpOptions options;
    SendProgress onSendProgress;
    ReceiveProgress onReceiveProgress;
};

enum class CloseMode {
    Graceful, // refuse new requests, let running ones finish
    Force,    // also abort the running ones (they fail as cancelled)
};

// The HTTP client under the REST client: one QNetworkAccessManager, a chain of
// interceptors and time-outs on an injectable clock. Replies with a status
// outside 200–299 (and the request's accepted statuses) fail as BadResponse;
// a reply body past the request's byte limit ends the transfer as
// ReplyTooLarge, and one past its reply deadline as ReceiveTimeout. Redirects
// are followed only within the same origin, and no cookies are kept. Lives on
// the UI thread.
class HttpClient : public std::enable_shared_from_this<HttpClient>
{
public:
    static std::shared_ptr<HttpClient> create(HttpClientOptions options,
                                              std::shared_ptr<Clock> clock);
    ~HttpClient();

    const HttpClientOptions &options() const;
    Clock &clock() const;

    void addInterceptor(std::shared_ptr<Interceptor> interceptor);

    // The request `request` would send, built from the client's options and
    // shaped by the interceptors' onPrepare.
    HttpRequest prepare(const QString &path, HttpCallArgs args) const;

    // Sends through the whole chain; fails with HttpError.
    QCoro::Task<HttpResponse> request(const QString &path, HttpCallArgs args = {});
    // Sends a built request through the whole chain again (a repeat keeps its extras).
    QCoro::Task<HttpResponse> fetch(HttpRequest request);

    void close(CloseMode mode = CloseMode::Graceful);
    bool isClosed() const;
    int inFlightCount() const;

private:
    HttpClient(HttpClientOptions options, std::shared_ptr<Clock> clock);

    friend struct HttpClientRunner;
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace orvat

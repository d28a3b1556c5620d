/*
 * Builds the application's HTTP client by filling in its base options and then adding interceptors
 * one after another. The chain runs in the order of adding, so a request gets its id and device
 * header, then passes the token interceptor, then is stamped with a start time when logging is on.
 * The log line for the reply is worked out from that stamp, which travels in the request's extras
 * and not in the interceptor. The client and the two interceptors defined here share one clock, so
 * an injected clock drives them together.
 */
#include "http_client_factory.h"

#include "app/config/app_config.h"
#include "app/core/diagnostics/diagnostic_redaction.h"
#include "auth_token_interceptor.h"

namespace orvat {

namespace {
// "X-Request-Id" (microseconds since the epoch, "-", a per-client counter, so
// two requests in one microsecond still differ) and "X-Device-Id" for the API
// origin. Never fails a request.
class RequestMetadataInterceptor final : public Interceptor
{
public:
    RequestMetadataInterceptor(QString deviceId, std::shared_ptr<Clock> clock)
        : m_deviceId(std::move(deviceId))
        , m_clock(std::move(clock))
    {}

    QCoro::Task<RequestAction> onRequest(HttpRequest request) override
    {
        // Setting replaces an id already in the headers, so a repeat sent through the chain gets a
        // new one. At 5000000 microseconds the first request carries "5000000-0".
        request.headers.set("X-Request-Id", QByteArray::number(m_clock->epochMicros()) + '-' +
                                                QByteArray::number(m_counter++));
        // An absolute path to another origin still gets the request id, but not the device id.
        if (!m_deviceId.isEmpty() && request.targetsBaseOrigin())
            request.headers.set("X-Device-Id", m_deviceId.toUtf8());
        co_return RequestAction::next(std::move(request));
    }

private:
    QString m_deviceId;
    std::shared_ptr<Clock> m_clock;
    quint64 m_counter = 0;
};

// One line per reply: method, URI and elapsed time; never headers, bodies,
// share tokens or the query, which can carry identities.
class SafeNetworkLogInterceptor final : public Interceptor
{
public:
    SafeNetworkLogInterceptor(std::shared_ptr<Clock> clock, Logger logger)
        : m_clock(std::move(clock))
        , m_logger(std::move(logger))
    {}

    QCoro::Task<RequestAction> onRequest(HttpRequest request) override
    {
        // A stamp already in the extras is kept, so a repeat is timed from its first sending: sent
        // at 1000, repeated at 1400 and answered at 1500 gives 500 ms.
        if (!request.extras.contains(extras::requestStartedAt()))
            request.extras.set(extras::requestStartedAt(), m_clock->epochMillis());
        co_return RequestAction::next(std::move(request));
    }

    QCoro::Task<ResponseAction> onResponse(HttpResponse response) override
    {
        const auto started = response.request.extras.integer(extras::requestStartedAt());
        // A reply whose request carries no stamp counts as 0 ms.
        const qint64 elapsed = started ? m_clock->epochMillis() - *started : 0;
        const QUrl uri = response.request.uri();
        // The path as diagnostics show it: share tokens hidden.
        QString shown = uri.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                                     QUrl::RemoveUserInfo | QUrl::FullyEncoded) +
                        DiagnosticRedaction::path(uri);
        if (uri.hasQuery())
            shown += QLatin1Char('?') + Logger::redacted();
        m_logger.log(QStringLiteral("ORVAT.Network"),
                     QStringLiteral("<-- %1 %2 %3ms")
                         .arg(QString::fromLatin1(response.request.method), shown)
                         .arg(elapsed));
        co_return ResponseAction::next(std::move(response));
    }

private:
    std::shared_ptr<Clock> m_clock;
    Logger m_logger;
};
} // namespace

HttpClientOptions HttpClientFactory::baseOptions(const QString &baseUrl)
{
    HttpClientOptions options;
    options.baseUrl = baseUrl;
    const auto limit = AppConfig::networkTimeout();
    // Filled by position: connect, send, receive, then the whole reply.
    options.timeouts = {limit, limit, limit, AppConfig::replyDeadline()};
    options.contentType = "application/json";
    options.headers = {
        {"Accept", "application/json"},
        {"X-Platform", AppConfig::platform().toUtf8()},
        {"X-App-Version", AppConfig::appVersion().toUtf8()},
    };
    // Trimming makes a channel of spaces count as none.
    const QString channel = AppConfig::channel().trimmed();
    if (!channel.isEmpty())
        options.headers.set("X-App-Channel", channel.toUtf8());
    return options;
}

std::shared_ptr<HttpClient> HttpClientFactory::buildAppClient(
    const QString &deviceId, std::shared_ptr<AuthTokenStore> tokenStore, AppClientOptions options)
{
    auto clock = options.clock ? options.clock : std::make_shared<SystemClock>();
    auto client = HttpClient::create(
        baseOptions(options.baseUrl.isEmpty() ? AppConfig::apiBaseUrl() : options.baseUrl), clock);
    // Each call scans the whole list, so the list's order holds within a stage even when the
    // stages are mixed in it.
    const auto addStage = [&](InterceptorStage stage) {
        for (const StagedInterceptor &staged : options.interceptors)
            if (staged.stage == stage)
                client->addInterceptor(staged.interceptor);
    };
    addStage(InterceptorStage::Admission);
    client->addInterceptor(std::make_shared<RequestMetadataInterceptor>(deviceId, clock));
    // The store and the callback are moved out here. The logger is copied because the log stage
    // still needs it, and `options.interceptors` stays whole for the last addStage.
    client->addInterceptor(std::make_shared<AuthTokenInterceptor>(
        client, std::move(tokenStore), std::move(options.onUserSnapshot), options.logger));
    if (options.enableLogs)
        client->addInterceptor(std::make_shared<SafeNetworkLogInterceptor>(clock, options.logger));
    addStage(InterceptorStage::Reply);
    return client;
}

} // namespace orvat

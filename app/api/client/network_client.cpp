#include "network_client.h"

#include "api_exception_mapper.h"
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

namespace orvat {

struct NetworkClient::Private
{
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<DisplayCacheLoader> cache;

    bool cacheActive() const { return cache && cache->isActive(); }
};

namespace {
ApiException invalidResponse(const QString &message, std::exception_ptr cause)
{
    return ApiException(ApiExceptionType::invalidResponse, message,
                        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(cause)});
}

// The envelope's data, moved out of the reply.
nlohmann::json unwrapEnvelope(HttpResponse &response)
{
    ApiDecoders::object(response.data); // fails unless the body is an object
    nlohmann::json &body = response.data;
    const auto code = envelope::code(body);
    if (!code)
        throw FormatException(apitexts::envelopeWithoutCode());
    const auto data = body.find("data");
    if (*code == 0)
        return data != body.end() ? std::move(*data) : nlohmann::json();
    const QString message = envelope::message(body).value_or(QString());
    throw ApiException::business(code, message.isEmpty() ? apitexts::requestFailed() : message,
                                 response.statusCode, envelope::traceId(body),
                                 data != body.end() ? std::optional<nlohmann::json>(*data)
                                                    : std::nullopt);
}

ApiException mapHttpError(const HttpError &error, const QByteArray &method, bool cacheActive)
{
    ApiException mapped = ApiExceptionMapper::fromHttpError(error);
    const bool transport =
        mapped.type() == ApiExceptionType::connection || mapped.type() == ApiExceptionType::timeout;
    if (method != "GET" && cacheActive && transport) {
        // The write may have reached the service; the user must check before retrying.
        return ApiException(
            mapped.type(), apitexts::writeOutcomeUnknown(),
            {mapped.code(), std::nullopt, mapped.statusCode(), std::nullopt, mapped.cause()});
    }
    return mapped;
}

} // namespace

struct NetworkClientRunner
{
    static QCoro::Task<nlohmann::json> send(std::shared_ptr<NetworkClient::Private> d, QString path,
                                            QByteArray method, RequestArgs args);
};

QCoro::Task<nlohmann::json> NetworkClientRunner::send(std::shared_ptr<NetworkClient::Private> d,
                                                      QString path, QByteArray method,
                                                      RequestArgs args)
{
    method = method.toUpper();
    try {
        HttpCallArgs call;
        call.data = std::move(args.data);
        call.queryParameters = std::move(args.queryParameters);
        call.cancelToken = std::move(args.cancelToken);
        call.options = std::move(args.options);
        call.options.method = method;
        call.onSendProgress = std::move(args.onSendProgress);
        HttpResponse response = co_await d->http->request(path, std::move(call));
        co_return unwrapEnvelope(response);
    } catch (const ApiException &) {
        throw;
    } catch (const HttpError &e) {
        throw mapHttpError(e, method, d->cacheActive());
    } catch (...) {
        NetworkClient::rethrowDecodeFailure(std::current_exception());
    }
}

NetworkClient::NetworkClient(std::shared_ptr<HttpClient> http,
                             std::shared_ptr<DisplayCacheLoader> cache)
    : d(std::make_shared<Private>())
{
    d->http = std::move(http);
    d->cache = std::move(cache);
}

QCoro::Task<nlohmann::json> NetworkClient::requestData(const QString &path, QByteArray method,
                                                       RequestArgs args)
{
    return NetworkClientRunner::send(d, path, std::move(method), std::move(args));
}

namespace {
QCoro::Task<> discardData(QCoro::Task<nlohmann::json> pending)
{
    co_await std::move(pending);
}

// The cache key: the JSON of [path, query sorted by key].
QString cacheKey(const QString &path, const QueryParameters &query)
{
    // nlohmann::json keeps object members sorted by key.
    const nlohmann::json key = {toStdString(path),
                                query.is_object() ? query : nlohmann::json::object()};
    return toQString(key.dump());
}

bool isFirstPage(const QueryParameters &query)
{
    if (!query.is_object())
        return true;
    const auto cursor = query.find("cursor");
    return cursor == query.end() || (cursor->is_string() && cursor->get<std::string>().empty());
}
} // namespace

QCoro::Task<> NetworkClient::postEmpty(const QString &path, RequestBody data, RequestArgs args)
{
    args.data = std::move(data);
    return discardData(requestData(path, "POST", std::move(args)));
}

QCoro::Task<nlohmann::json> NetworkClient::getThroughCache(const QString &path,
                                                           DisplayCacheLoader::Check check,
                                                           RequestArgs args)
{
    // Keyed by the query as it will be sent, with what the interceptors add.
    HttpCallArgs shaping;
    shaping.queryParameters = args.queryParameters;
    shaping.options = args.options;
    shaping.options.method = "GET";
    const QueryParameters sent = d->http->prepare(path, std::move(shaping)).queryParameters;
    const QString key = cacheKey(path, sent);
    const FailureNotice notice = isFirstPage(sent) ? FailureNotice::Notify : FailureNotice::Silent;
    const QString section = args.offlineSection;
    const QString view = args.offlineView.isEmpty() ? section : args.offlineView;
    auto shared = d;
    DisplayCacheLoader::Fetch fetch = [shared, path, args]() {
        return NetworkClientRunner::send(shared, path, "GET", args);
    };
    return d->cache->load(key, section, std::move(fetch), std::move(check), view, notice);
}

QString NetworkClient::apiBaseUrl() const
{
    return d->http->options().baseUrl;
}

bool NetworkClient::mobileDisplayCacheEnabled() const
{
    return d->cacheActive();
}

const std::shared_ptr<HttpClient> &NetworkClient::httpClient() const
{
    return d->http;
}

void NetworkClient::rethrowDecodeFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (const FormatException &) {
        throw invalidResponse(apitexts::malformedReply(), failure);
    } catch (const JsonTypeError &) {
        throw invalidResponse(apitexts::wrongTypeReply(), failure);
    } catch (const nlohmann::json::type_error &) {
        throw invalidResponse(apitexts::wrongTypeReply(), failure);
    } catch (const nlohmann::json::out_of_range &) {
        throw invalidResponse(apitexts::wrongTypeReply(), failure);
    }
}

} // namespace orvat

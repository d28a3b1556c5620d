#include "network_client.h"

#include "api_exception_mapper.h"
#include "app/api/post/comment_presentation_policy.h"
#include "app/config/companion_availability.h"
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

namespace orvat {

struct NetworkClient::Private
{
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<DisplayCacheLoader> cache;
    CompanionRequestGate companionGate;
    CommentPresentation commentPresentation = CommentPresentation::On;

    bool cacheActive() const { return cache && cache->isActive(); }
};

namespace {
ApiException invalidResponse(const QString &message, std::exception_ptr cause)
{
    return ApiException(ApiExceptionType::invalidResponse, message,
                        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(cause)});
}

bool isGuardedCompanionRequest(const QString &path, const QByteArray &method)
{
    const auto rel = companionRelativePath(path);
    return rel && !(*rel == QLatin1String("/status") && method == "GET");
}

// The service must confirm it applied the second comment presentation.
void checkCommentPresentation(const nlohmann::json &body)
{
    if (!body.is_object() || envelope::code(body) != 0)
        return;
    const auto data = body.find("data");
    if (data != body.end() && data->is_object()) {
        const auto echo = data->find("comment_presentation");
        if (echo != data->end() && echo->is_string() && echo->get<std::string>() == "v2")
            return;
    }
    throw ApiException(ApiExceptionType::business, apitexts::commentPresentationUnsupported());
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
    bool askedPresentation = false;
    if (d->commentPresentation == CommentPresentation::On && method == "GET" &&
        CommentPresentationPolicy::applies(path)) {
        if (!args.queryParameters.is_object())
            args.queryParameters = nlohmann::json::object();
        args.queryParameters[toStdString(CommentPresentationPolicy::queryKey())] =
            toStdString(CommentPresentationPolicy::version());
        askedPresentation = true;
    }
    try {
        if (d->companionGate && isGuardedCompanionRequest(path, method))
            co_await d->companionGate(path, method);

        HttpCallArgs call;
        call.data = std::move(args.data);
        call.queryParameters = std::move(args.queryParameters);
        call.cancelToken = std::move(args.cancelToken);
        call.options = std::move(args.options);
        call.options.method = method;
        call.onSendProgress = std::move(args.onSendProgress);
        HttpResponse response = co_await d->http->request(path, std::move(call));

        if (askedPresentation)
            checkCommentPresentation(response.data);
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
                             std::shared_ptr<DisplayCacheLoader> cache,
                             CompanionRequestGate companionGate,
                             CommentPresentation commentPresentation)
    : d(std::make_shared<Private>())
{
    d->http = std::move(http);
    d->cache = std::move(cache);
    d->companionGate = std::move(companionGate);
    d->commentPresentation = commentPresentation;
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
    if (d->commentPresentation == CommentPresentation::On &&
        CommentPresentationPolicy::applies(path)) {
        if (!args.queryParameters.is_object())
            args.queryParameters = nlohmann::json::object();
        args.queryParameters[toStdString(CommentPresentationPolicy::queryKey())] =
            toStdString(CommentPresentationPolicy::version());
    }
    const QString key = cacheKey(path, args.queryParameters);
    const FailureNotice notice =
        isFirstPage(args.queryParameters) ? FailureNotice::Notify : FailureNotice::Silent;
    const QString section = args.offlineSection;
    const QString view = args.offlineView.isEmpty() ? section : args.offlineView;
    auto shared = d;
    DisplayCacheLoader::Fetch fetch = [shared, path, args]() {
        return NetworkClientRunner::send(shared, path, "GET", args);
    };
    return d->cache->load(key, section, std::move(fetch), std::move(check), view, notice);
}

const ApiException &NetworkClient::companionRefusal()
{
    static const ApiException refusal(ApiExceptionType::business, apitexts::companionUnavailable());
    return refusal;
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

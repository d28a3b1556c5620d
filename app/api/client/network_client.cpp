/*
 * Sends REST requests through a shared HttpClient, unwraps the reply envelope and reports failures
 * as ApiException. requestData and replyForReading both end in NetworkClientRunner::answer; they
 * differ in how much of the body is parsed and in what they hand back. getThroughCache gives the
 * display cache a fetch that re-enters the same path, with a state that holds no cache. The
 * coroutines own a shared_ptr to Private, so a request in flight does not depend on the
 * NetworkClient staying alive.
 */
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

    // A null cache counts as inactive. The state is asked afresh on each call, so two calls may
    // differ.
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
    // The order matters: the object check comes first because the lookups below need an object,
    // and `code` is judged before `data` is handed out.
    ApiDecoders::object(response.data); // fails unless the body is an object
    nlohmann::json &body = response.data;
    const auto code = envelope::code(body);
    // This FormatException reaches the caller of answer as an invalidResponse, through
    // rethrowDecodeFailure.
    if (!code)
        throw FormatException(apitexts::envelopeWithoutCode());
    // A successful reply without `data` gives JSON null, not a failure, so a decoder must be ready
    // for null.
    const auto data = body.find("data");
    if (*code == 0)
        return data != body.end() ? std::move(*data) : nlohmann::json();
    // A missing and an empty message are treated alike: both fall back to the general text. `data`
    // is copied into the exception here, not moved.
    const QString message = envelope::message(body).value_or(QString());
    throw ApiException::business(code, message.isEmpty() ? apitexts::requestFailed() : message,
                                 response.statusCode, envelope::traceId(body),
                                 data != body.end() ? std::optional<nlohmann::json>(*data)
                                                    : std::nullopt);
}

// Expects `method` in upper case, as answer makes it; "get" would count as a write here. With the
// cache active, a POST that times out keeps its timeout type but gets the outcome-unknown text,
// while a GET that times out keeps the mapper's text.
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

// A friend of NetworkClient, so that it can name Private. Its functions are static and take their
// arguments by value, because a coroutine may resume after the caller's references are gone.
struct NetworkClientRunner
{
    static QCoro::Task<nlohmann::json> send(std::shared_ptr<NetworkClient::Private> d, QString path,
                                            QByteArray method, RequestArgs args);
    static QCoro::Task<HttpResponse> sendForReading(std::shared_ptr<NetworkClient::Private> d,
                                                    QString path, RequestArgs args);
    // A successful reply, its `data` unwrapped from the envelope; every
    // failure as the ApiException users see.
    static QCoro::Task<HttpResponse> answer(std::shared_ptr<NetworkClient::Private> d, QString path,
                                            QByteArray method, RequestArgs args,
                                            ReplyParsing parsing);
};

QCoro::Task<HttpResponse> NetworkClientRunner::answer(std::shared_ptr<NetworkClient::Private> d,
                                                      QString path, QByteArray method,
                                                      RequestArgs args, ReplyParsing parsing)
{
    // Done before the try, since both the request and the error mapping in the handler use the
    // normalised name: "post" becomes "POST".
    method = method.toUpper();
    try {
        HttpCallArgs call;
        call.data = std::move(args.data);
        call.queryParameters = std::move(args.queryParameters);
        call.cancelToken = std::move(args.cancelToken);
        call.options = std::move(args.options);
        // Must follow the move of the options, which would otherwise overwrite it; a method or
        // reply parsing set by the caller in `args.options` is replaced.
        call.options.method = method;
        call.options.replyParsing = parsing;
        call.onSendProgress = std::move(args.onSendProgress);
        HttpResponse response = co_await d->http->request(path, std::move(call));
        // The result is a separate value, complete before the assignment replaces the body it was
        // moved from.
        response.data = unwrapEnvelope(response);
        co_return response;
    } catch (const ApiException &) {
        // Business failures from unwrapEnvelope already carry their code and text, so they pass
        // unchanged.
        throw;
    } catch (const HttpError &e) {
        throw mapHttpError(e, method, d->cacheActive());
    } catch (...) {
        // Never returns, so the coroutine cannot run off its end without a value.
        NetworkClient::rethrowDecodeFailure(std::current_exception());
    }
}

QCoro::Task<nlohmann::json> NetworkClientRunner::send(std::shared_ptr<NetworkClient::Private> d,
                                                      QString path, QByteArray method,
                                                      RequestArgs args)
{
    HttpResponse response =
        co_await answer(std::move(d), std::move(path), std::move(method), std::move(args),
                        ReplyParsing::Whole);
    co_return std::move(response.data);
}

QCoro::Task<HttpResponse> NetworkClientRunner::sendForReading(
    std::shared_ptr<NetworkClient::Private> d, QString path, RequestArgs args)
{
    co_return co_await answer(std::move(d), std::move(path), "GET", std::move(args),
                              ReplyParsing::EnvelopeWithoutData);
}

NetworkClient::NetworkClient(std::shared_ptr<HttpClient> http,
                             std::shared_ptr<DisplayCacheLoader> cache)
    : d(std::make_shared<Private>())
{
    d->http = std::move(http);
    d->cache = std::move(cache);
}

// Not a coroutine itself: `path` is copied into the runner's own parameter during the call, so the
// reference need not outlive it.
QCoro::Task<HttpResponse> NetworkClient::replyForReading(const QString &path, RequestArgs args)
{
    return NetworkClientRunner::sendForReading(d, path, std::move(args));
}

QCoro::Task<nlohmann::json> NetworkClient::requestData(const QString &path, QByteArray method,
                                                       RequestArgs args)
{
    return NetworkClientRunner::send(d, path, std::move(method), std::move(args));
}

namespace {
// Awaiting, rather than dropping the task, is what lets a failed envelope reach the caller of
// postEmpty.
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
    // For path "/items" and query {"b":"2","a":"1"} the key is ["/items",{"a":"1","b":"2"}], so
    // the order of the parameters does not matter. A query that is not an object counts as {}.
    return toQString(key.dump());
}

// True for no query, no `cursor` or `cursor` "". A null or numeric cursor counts as a later page.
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

// Needs a non-null cache; get() checks mobileDisplayCacheEnabled() before coming here.
QCoro::Task<nlohmann::json> NetworkClient::getThroughCache(const QString &path,
                                                           DisplayCacheLoader::Check check,
                                                           RequestArgs args)
{
    // Keyed by the query as it will be sent, with what the interceptors add.
    HttpCallArgs shaping;
    shaping.queryParameters = args.queryParameters;
    shaping.options = args.options;
    shaping.options.method = "GET";
    // `sent` serves only the key and the page test. The fetch below starts again from the original
    // `args`.
    const QueryParameters sent = d->http->prepare(path, std::move(shaping)).queryParameters;
    const QString key = cacheKey(path, sent);
    const FailureNotice notice = isFirstPage(sent) ? FailureNotice::Notify : FailureNotice::Silent;
    const QString section = args.offlineSection;
    const QString view = args.offlineView.isEmpty() ? section : args.offlineView;
    // The cache keeps this fetch to refresh the entry later: it holds the
    // transport only, never the cache, or the two would keep each other alive.
    auto transport = std::make_shared<Private>();
    transport->http = d->http;
    // Captures copies, as `path` is a reference and the cache may call this after the function has
    // returned. Each call copies `args` again, so the fetch can be repeated.
    DisplayCacheLoader::Fetch fetch = [transport, path, args]() {
        return NetworkClientRunner::send(transport, path, "GET", args);
    };
    return d->cache->load(key, section, std::move(fetch), std::move(check), view, notice,
                          args.storedCopies);
}

QString NetworkClient::apiBaseUrl() const
{
    return d->http->options().baseUrl;
}

bool NetworkClient::mobileDisplayCacheEnabled() const
{
    return d->cacheActive();
}

// The reference points into the shared state; copy the pointer to hold the client longer than this
// object.
const std::shared_ptr<HttpClient> &NetworkClient::httpClient() const
{
    return d->http;
}

// `failure` must not be null; the callers pass std::current_exception() from inside a handler. It
// is kept as the cause of the new exception.
void NetworkClient::rethrowDecodeFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &) {
        throw;
    } catch (const FormatException &) {
        throw invalidResponse(apitexts::malformedReply(), failure);
    } catch (const JsonFormatError &) {
        throw invalidResponse(apitexts::malformedReply(), failure);
    } catch (const JsonTypeError &) {
        throw invalidResponse(apitexts::wrongTypeReply(), failure);
    } catch (const nlohmann::json::type_error &) {
        throw invalidResponse(apitexts::wrongTypeReply(), failure);
    } catch (const nlohmann::json::out_of_range &) {
        // For example, a decoder calling at("id") on an object without that key lands here, so a
        // missing key reads as a wrong type.
        throw invalidResponse(apitexts::wrongTypeReply(), failure);
    }
}

} // namespace orvat

#pragma once

#include "http_error.h"
#include "http_request.h"
#include "http_response.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// What an interceptor does with a request: pass it on (possibly changed),
// answer it without sending, or fail it (the failure then passes onError).
class RequestAction
{
public:
    static RequestAction next(HttpRequest request);
    static RequestAction resolve(HttpResponse response);
    static RequestAction reject(HttpError error);

    enum class Kind { Next, Resolve, Reject };
    Kind kind() const { return m_kind; }
    HttpRequest &request() { return *m_request; }
    HttpResponse &response() { return *m_response; }
    HttpError &error() { return *m_error; }

private:
    explicit RequestAction(Kind kind)
        : m_kind(kind)
    {}
    Kind m_kind;
    std::optional<HttpRequest> m_request;
    std::optional<HttpResponse> m_response;
    std::optional<HttpError> m_error;
};

// What an interceptor does with a reply: pass it on, or turn it into a
// failure that ends the request.
class ResponseAction
{
public:
    static ResponseAction next(HttpResponse response);
    static ResponseAction reject(HttpError error);

    enum class Kind { Next, Reject };
    Kind kind() const { return m_kind; }
    HttpResponse &response() { return *m_response; }
    HttpError &error() { return *m_error; }

private:
    explicit ResponseAction(Kind kind)
        : m_kind(kind)
    {}
    Kind m_kind;
    std::optional<HttpResponse> m_response;
    std::optional<HttpError> m_error;
};

// What an interceptor does with a failure: pass it to the next interceptor,
// recover with a reply, or end the request with this failure at once.
class ErrorAction
{
public:
    static ErrorAction next(HttpError error);
    static ErrorAction resolve(HttpResponse response);
    static ErrorAction reject(HttpError error);

    enum class Kind { Next, Resolve, Reject };
    Kind kind() const { return m_kind; }
    HttpResponse &response() { return *m_response; }
    HttpError &error() { return *m_error; }

private:
    explicit ErrorAction(Kind kind)
        : m_kind(kind)
    {}
    Kind m_kind;
    std::optional<HttpResponse> m_response;
    std::optional<HttpError> m_error;
};

// A step of the HTTP client's chain. Requests, replies and failures pass the
// interceptors in the order they were added. Every hook passes on by default.
class Interceptor
{
public:
    virtual ~Interceptor() = default;

    // Shapes a request as it is built, before anything keys on it (the display
    // cache) or sends it. Synchronous; the same request is shaped the same way.
    virtual void onPrepare(HttpRequest &request);

    virtual QCoro::Task<RequestAction> onRequest(HttpRequest request);
    virtual QCoro::Task<ResponseAction> onResponse(HttpResponse response);
    virtual QCoro::Task<ErrorAction> onError(HttpError error);
};

// Where an area's interceptor joins the chain of the app's HTTP client
// (HttpClientFactory::buildAppClient).
enum class InterceptorStage {
    Admission, // first: may refuse a request before it gets an id or a token
    Reply,     // last: sees requests as sent, replies and failures after token recovery
};

struct StagedInterceptor
{
    InterceptorStage stage;
    std::shared_ptr<Interceptor> interceptor;
};

} // namespace orvat

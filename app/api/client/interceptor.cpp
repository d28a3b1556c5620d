/*
 * Packs each interceptor verdict into a value whose kind and payload are set together, and gives
 * the hooks defaults that let everything through unchanged.
 */
#include "interceptor.h"

namespace orvat {

RequestAction RequestAction::next(HttpRequest request)
{
    // Only the request is filled here, so a caller must check kind() first: response() or error()
    // would dereference an empty optional.
    RequestAction a(Kind::Next);
    a.m_request = std::move(request);
    return a;
}

RequestAction RequestAction::resolve(HttpResponse response)
{
    RequestAction a(Kind::Resolve);
    a.m_response = std::move(response);
    return a;
}

RequestAction RequestAction::reject(HttpError error)
{
    RequestAction a(Kind::Reject);
    a.m_error = std::move(error);
    return a;
}

ResponseAction ResponseAction::next(HttpResponse response)
{
    ResponseAction a(Kind::Next);
    a.m_response = std::move(response);
    return a;
}

ResponseAction ResponseAction::reject(HttpError error)
{
    ResponseAction a(Kind::Reject);
    a.m_error = std::move(error);
    return a;
}

ErrorAction ErrorAction::next(HttpError error)
{
    ErrorAction a(Kind::Next);
    a.m_error = std::move(error);
    return a;
}

ErrorAction ErrorAction::resolve(HttpResponse response)
{
    ErrorAction a(Kind::Resolve);
    a.m_response = std::move(response);
    return a;
}

ErrorAction ErrorAction::reject(HttpError error)
{
    // Carries the same payload as next(); only the kind tells the two apart.
    ErrorAction a(Kind::Reject);
    a.m_error = std::move(error);
    return a;
}

void Interceptor::onPrepare(HttpRequest &) {}

QCoro::Task<RequestAction> Interceptor::onRequest(HttpRequest request)
{
    // The request is taken by value, so the coroutine owns it and can move it on into the action.
    co_return RequestAction::next(std::move(request));
}

QCoro::Task<ResponseAction> Interceptor::onResponse(HttpResponse response)
{
    co_return ResponseAction::next(std::move(response));
}

QCoro::Task<ErrorAction> Interceptor::onError(HttpError error)
{
    co_return ErrorAction::next(std::move(error));
}

} // namespace orvat

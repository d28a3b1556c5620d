/*
 * Adds the comment presentation query to matching GET requests and then checks that a successful
 * reply echoes the version asked for. Both hooks apply the same test to the request, which keeps
 * asking and checking in step.
 */
#include "comment_presentation_interceptor.h"

#include "app/api/client/api_exception_mapper.h"
#include "comment_presentation_policy.h"
#include "framework/json/json.h"

namespace orvat {

namespace {

bool asks(const HttpRequest &request)
{
    return request.method == "GET" && CommentPresentationPolicy::applies(request.path);
}

// The service must confirm it applied the second comment presentation.
void checkEcho(const nlohmann::json &body)
{
    // A reply that is no object or has a nonzero code passes unchecked, so the service's own error
    // is not replaced by the one below.
    if (!body.is_object() || envelope::code(body) != 0)
        return;
    const auto data = body.find("data");
    if (data != body.end() && data->is_object()) {
        const auto echo = data->find("comment_presentation");
        if (echo != data->end() && echo->is_string() &&
            echo->get<std::string>() == toStdString(CommentPresentationPolicy::version()))
            return;
    }
    // Reached with code 0 when data is missing or no object, or when the echo is missing, no
    // string or another value such as "v1".
    throw ApiException(ApiExceptionType::business, apitexts::commentPresentationUnsupported());
}

std::shared_ptr<Interceptor> makeInterceptor(Ref)
{
    return std::make_shared<CommentPresentationInterceptor>();
}

} // namespace

void CommentPresentationInterceptor::onPrepare(HttpRequest &request)
{
    if (!asks(request))
        return;
    // A string key cannot index a JSON array or scalar, so anything but an object is replaced; an
    // existing object keeps its other parameters.
    if (!request.queryParameters.is_object())
        request.queryParameters = nlohmann::json::object();
    request.queryParameters[toStdString(CommentPresentationPolicy::queryKey())] =
        toStdString(CommentPresentationPolicy::version());
}

QCoro::Task<ResponseAction> CommentPresentationInterceptor::onResponse(HttpResponse response)
{
    if (asks(response.request))
        checkEcho(response.data);
    co_return ResponseAction::next(std::move(response));
}

AreaInterceptor commentPresentationInterceptor()
{
    return {InterceptorStage::Reply, makeInterceptor};
}

} // namespace orvat

/*
 * Passes failed HTTP calls to the diagnostic error store. The epoch stamped on the way out travels
 * in the request's extras and is read back when recording, so a failure is reported with the epoch
 * its call started in, not the one it ended in. Each hook hands on what it was given.
 */
#include "diagnostic_errors.h"

#include "app/core/diagnostics/diagnostic_recorders.h"
#include "app/core/diagnostics/diagnostic_redaction.h"

namespace orvat {

namespace {
std::shared_ptr<Interceptor> makeDiagnosticErrors(Ref ref)
{
    return std::make_shared<DiagnosticErrors>(ref.read(diagnosticErrorStoreProvider));
}
} // namespace

DiagnosticErrors::DiagnosticErrors(std::shared_ptr<DiagnosticErrorStore> store)
    : m_store(std::move(store))
{}

QCoro::Task<RequestAction> DiagnosticErrors::onRequest(HttpRequest request)
{
    request.extras.set(extras::diagnosticEpoch(), m_store->epoch());
    co_return RequestAction::next(std::move(request));
}

QCoro::Task<ResponseAction> DiagnosticErrors::onResponse(HttpResponse response)
{
    // A reply with no code, or with code 0, is not recorded.
    const auto code = DiagnosticRedaction::code(response.data);
    if (code && *code != 0)
        record(response.request, response.data);
    co_return ResponseAction::next(std::move(response));
}

QCoro::Task<ErrorAction> DiagnosticErrors::onError(HttpError error)
{
    // A failure without a response is still recorded, with a null body.
    if (error.kind() != HttpErrorKind::Cancelled)
        record(error.request(), error.response() ? error.response()->data : nlohmann::json());
    co_return ErrorAction::next(std::move(error));
}

void DiagnosticErrors::record(const HttpRequest &request, const nlohmann::json &body)
{
    m_store->record(request.extras.integer(extras::diagnosticEpoch()), request.method,
                    request.uri(), body);
}

AreaInterceptor diagnosticErrorsInterceptor()
{
    return {InterceptorStage::Reply, makeDiagnosticErrors};
}

} // namespace orvat

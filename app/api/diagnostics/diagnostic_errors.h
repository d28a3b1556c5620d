#pragma once

#include "app/api/client/interceptor.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/diagnostics/diagnostic_error_store.h"

#include <memory>

namespace orvat {

// Stamps each request with the store's epoch and records failed calls (a
// non-zero envelope code, or any failure but a cancellation) into the store.
class DiagnosticErrors final : public Interceptor
{
public:
    explicit DiagnosticErrors(std::shared_ptr<DiagnosticErrorStore> store);

    QCoro::Task<RequestAction> onRequest(HttpRequest request) override;
    QCoro::Task<ResponseAction> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorAction> onError(HttpError error) override;

    const std::shared_ptr<DiagnosticErrorStore> &store() const { return m_store; }

private:
    void record(const HttpRequest &request, const nlohmann::json &body);

    std::shared_ptr<DiagnosticErrorStore> m_store;
};

// The recorder as the app's HTTP client takes it: at the Reply stage, so it
// records what the caller gets, writing to diagnosticErrorStoreProvider.
AreaInterceptor diagnosticErrorsInterceptor();

} // namespace orvat

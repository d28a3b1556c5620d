/*
 * Builds the report repository on the watched network client, so a new client brings a new
 * repository.
 */
#include "report_repository_provider.h"

#include "app/api/client/network_client_provider.h"
#include "network_report_repository.h"

namespace orvat {

std::shared_ptr<ReportRepository> makeReportRepository(Ref &ref)
{
    return std::make_shared<NetworkReportRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

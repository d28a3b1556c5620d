#pragma once

#include "framework/state/provider.h"
#include "report_repository.h"

#include <memory>

namespace orvat {

// The report repository over the shared REST client.
std::shared_ptr<ReportRepository> makeReportRepository(Ref &ref);
inline const Provider<std::shared_ptr<ReportRepository>>
    reportRepositoryProvider(makeReportRepository);

} // namespace orvat

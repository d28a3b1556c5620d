#pragma once

#include "app/api/companion/companion_path.h"
#include "app/api/companion/companion_repository.h"
#include "app/models/companion/companion_page.h"
#include "app/models/companion_history/companion_history.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

using CompanionServiceHistoryPage = CompanionPage<CompanionServiceHistory>;

// One page of the user's own service segments; an empty cursor is the first
// page. Each row's own segment state wins over its order's.
QCoro::Task<CompanionServiceHistoryPage> loadCompanionHistory(Ref ref, QString cursor);
inline const FutureProviderFamily<CompanionServiceHistoryPage, QString>
    companionHistoryProvider(loadCompanionHistory, AutoDispose);

// One segment with its actual service times and appeals.
QCoro::Task<CompanionHistoryDetail> loadCompanionHistoryDetail(Ref ref, QString segmentId);
inline const FutureProviderFamily<CompanionHistoryDetail, QString>
    companionHistoryDetailProvider(loadCompanionHistoryDetail, AutoDispose);

// The longest appeal reason the service takes.
inline constexpr int kCompanionHistoryAppealMaxLength = 1900;

// The command runner's name of an appeal on `segmentId`.
QString companionHistoryAppealOperation(const QString &segmentId);
OrderedJson companionHistoryAppealBody(const QString &reason);
// POSTs the appeal, the segment id one encoded path segment.
QCoro::Task<> sendCompanionHistoryAppeal(std::shared_ptr<CompanionRepository> repository,
                                         QString segmentId, QString reason, QString idempotencyKey);

} // namespace orvat

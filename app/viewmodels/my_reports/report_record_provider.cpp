/*
 * Reads one report by id through the report repository and turns a reason code into its label.
 */
#include "report_record_provider.h"

#include "app/api/report/report_status_repository.h"
#include "app/models/community/community_moderation_reason.h"
#include "app/session/session_store.h"

namespace orvat {

QCoro::Task<ReportRecord> loadReportRecord(Ref ref, qint64 reportId)
{
    // The value goes unused; watching it makes an account change rerun the read.
    ref.watch(sessionIdentityProvider);
    const auto repository = ref.watch(reportStatusRepositoryProvider);
    co_return co_await repository->detail(reportId);
}

QString reportReasonLabel(const QString &code)
{
    return communityModerationReasonLabel(code).value_or(QStringLiteral("其他原因"));
}

} // namespace orvat

#pragma once

#include "app/models/report/report_record.h"
#include "framework/state/provider.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace orvat {

// One of the user's reports by id, read again when the account changes and
// dropped once nothing shows it.
QCoro::Task<ReportRecord> loadReportRecord(Ref ref, qint64 reportId);
inline const FutureProviderFamily<ReportRecord, qint64> reportRecordProvider(loadReportRecord,
                                                                             AutoDispose);

// The moderation reason's label; "其他原因" for a code it does not know.
QString reportReasonLabel(const QString &code);

} // namespace orvat

#pragma once

#include "app/models/report/im_message_report_snapshot.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace orvat {

// Files reports with the service. Both calls send one report under the
// caller's idempotency key (a retry with the same key is answered as the
// first) and fail with ApiException for what the REST client reports.
class ReportRepository
{
public:
    virtual ~ReportRepository() = default;

    // A post, a comment, a community, ... named by its id.
    virtual QCoro::Task<> submit(QStringList evidenceAssetIds, QString idempotencyKey,
                                 QString reasonCode, QString note, qint64 targetId,
                                 QString targetType) = 0;
    // One chat message, described by its snapshot.
    virtual QCoro::Task<> submitMessage(QStringList evidenceAssetIds, QString idempotencyKey,
                                        ImMessageReportSnapshot snapshot, QString reasonCode,
                                        QString note) = 0;
};

} // namespace orvat

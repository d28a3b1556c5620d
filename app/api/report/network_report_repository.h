#pragma once

#include "app/api/client/network_client.h"
#include "report_repository.h"

#include <memory>

namespace orvat {

// POST "/reports" with the header "Idempotency-Key"; the answer's data is not read.
class NetworkReportRepository final : public ReportRepository
{
public:
    explicit NetworkReportRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<> submit(QStringList evidenceAssetIds, QString idempotencyKey, QString reasonCode,
                         QString note, qint64 targetId, QString targetType) override;
    QCoro::Task<> submitMessage(QStringList evidenceAssetIds, QString idempotencyKey,
                                ImMessageReportSnapshot snapshot, QString reasonCode,
                                QString note) override;

    // `target_type`, `target_id`, `reason_code`, then `reason_note` (trimmed)
    // when not blank and `evidence_asset_ids` when there are any.
    static OrderedJson targetBody(const QStringList &evidenceAssetIds, const QString &reasonCode,
                                  const QString &note, qint64 targetId, const QString &targetType);
    // `target_type` "im_message", `reason_code`, the optional note and
    // evidence as above, then `im_message_ref`; never a `target_id`.
    static OrderedJson messageBody(const QStringList &evidenceAssetIds,
                                   const ImMessageReportSnapshot &snapshot,
                                   const QString &reasonCode, const QString &note);

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace orvat

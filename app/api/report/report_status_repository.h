#pragma once

#include "app/api/client/network_client.h"
#include "app/models/feed/cursor_page.h"
#include "app/models/report/report_record.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The user's own filed reports, read back; nothing is written. Failures are
// the client's ApiException, or FormatException for a record it cannot read.
class ReportStatusRepository
{
public:
    virtual ~ReportStatusRepository() = default;

    // GET /me/reports, `cursor` only when given.
    virtual QCoro::Task<CursorPage<ReportRecord>> records(std::optional<QString> cursor) = 0;
    // GET /me/reports/{id}.
    virtual QCoro::Task<ReportRecord> detail(qint64 id) = 0;
};

class NetworkReportStatusRepository final : public ReportStatusRepository
{
public:
    explicit NetworkReportStatusRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<CursorPage<ReportRecord>> records(std::optional<QString> cursor) override;
    QCoro::Task<ReportRecord> detail(qint64 id) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<ReportStatusRepository> makeReportStatusRepository(Ref &ref);
inline const Provider<std::shared_ptr<ReportStatusRepository>>
    reportStatusRepositoryProvider(makeReportStatusRepository);

} // namespace orvat

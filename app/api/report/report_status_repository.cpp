#include "report_status_repository.h"

#include "app/api/client/network_client_provider.h"

namespace orvat {

namespace {

Json rawData(const Json &data)
{
    return data;
}

ReportRecord decodeRecord(const Json &data)
{
    return ReportRecord::fromJson(data);
}

// Each read holds the client: the repository may be rebuilt meanwhile.
QCoro::Task<CursorPage<ReportRecord>> fetchRecords(std::shared_ptr<NetworkClient> client,
                                                   std::optional<QString> cursor)
{
    const QString path = QStringLiteral("/me/reports");
    RequestArgs args;
    if (cursor) {
        args.queryParameters = Json::object();
        args.queryParameters["cursor"] = toStdString(*cursor);
    }
    // Decoded here, not by the client: a record it cannot read is the
    // list's own failure, not a failed response.
    const Json data = co_await client->get(path, &rawData, std::move(args));
    co_return CursorPage<ReportRecord>::fromJson(data, &ReportRecord::fromJson);
}

QCoro::Task<ReportRecord> fetchDetail(std::shared_ptr<NetworkClient> client, qint64 id)
{
    const QString path = QStringLiteral("/me/reports/%1").arg(id);
    co_return co_await client->get(path, &decodeRecord);
}

} // namespace

NetworkReportStatusRepository::NetworkReportStatusRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<CursorPage<ReportRecord>>
NetworkReportStatusRepository::records(std::optional<QString> cursor)
{
    return fetchRecords(m_client, std::move(cursor));
}

QCoro::Task<ReportRecord> NetworkReportStatusRepository::detail(qint64 id)
{
    return fetchDetail(m_client, id);
}

std::shared_ptr<ReportStatusRepository> makeReportStatusRepository(Ref &ref)
{
    return std::make_shared<NetworkReportStatusRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

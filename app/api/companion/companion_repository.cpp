#include "companion_repository.h"

namespace orvat {

NetworkCompanionRepository::NetworkCompanionRepository(NetworkClient client,
                                                       CompanionSessionCheck sessionCheck,
                                                       CancellationToken cancelToken)
    : m_session(std::make_shared<Session>(
          Session{std::move(client), std::move(sessionCheck), std::move(cancelToken)}))
{}

QCoro::Task<CompanionStatus> NetworkCompanionRepository::status()
{
    return read(QStringLiteral("/status"), &CompanionStatus::fromJson);
}

QCoro::Task<CompanionBookingPage>
NetworkCompanionRepository::bookings(QString scope, std::optional<QString> cursor,
                                     std::optional<QString> statusGroup)
{
    QueryParameters query = QueryParameters::object();
    query["scope"] = toStdString(scope);
    query["limit"] = 20;
    if (statusGroup && !statusGroup->isEmpty() && *statusGroup != QStringLiteral("all"))
        query["status_group"] = toStdString(*statusGroup);
    if (cursor)
        query["cursor"] = toStdString(*cursor);
    return read(QStringLiteral("/bookings"), &CompanionBookingPage::fromJson, std::move(query));
}

ApiException NetworkCompanionRepository::sessionEnded()
{
    return ApiException(ApiExceptionType::cancelled, QStringLiteral("登录会话已结束"));
}

QString NetworkCompanionRepository::companionPath(const QString &path)
{
    return QStringLiteral("/companion") + path;
}

} // namespace orvat

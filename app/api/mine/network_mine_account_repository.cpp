#include "network_mine_account_repository.h"

#include "app/utils/argument_error.h"
#include "framework/json/json.h"

#include <QUrl>

namespace orvat {

NetworkMineAccountRepository::NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<> NetworkMineAccountRepository::blockUser(QString userId, QString key,
                                                      std::optional<CancellationToken> cancel)
{
    const QString id = userId.trimmed();
    // The id goes into the path: anything but a plain id could reach another resource.
    bool numeric = false;
    const qint64 value = id.toLongLong(&numeric);
    if (!numeric || value <= 0)
        throw ArgumentError(userId, QStringLiteral("userId"), QStringLiteral("必须为正整数"));
    return put(m_client, QStringLiteral("/users/%1/block").arg(value), std::move(key),
               std::move(cancel));
}

QCoro::Task<> NetworkMineAccountRepository::put(std::shared_ptr<NetworkClient> client, QString path,
                                                QString key,
                                                std::optional<CancellationToken> cancel)
{
    RequestArgs args;
    args.data = OrderedJson::object();
    args.options.headers.set("Idempotency-Key", key.toUtf8());
    args.cancelToken = std::move(cancel);
    co_await client->requestData(path, "PUT", std::move(args));
}

} // namespace orvat

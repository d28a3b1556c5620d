#include "network_mine_account_repository.h"

#include "network_mine_repository.h"

#include "app/utils/argument_error.h"
#include "framework/json/json.h"

#include <QUrl>

namespace orvat {

NetworkMineAccountRepository::NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

namespace {

OrderedJson profileBody(const MineProfileUpdate &update)
{
    // The service reads the keys in this order.
    OrderedJson body = OrderedJson::object();
    body["nickname"] = toStdString(update.nickname.trimmed());
    body["bio"] = toStdString(update.bio.trimmed());
    body["gender"] = update.gender ? OrderedJson(toStdString(*update.gender)) : OrderedJson();
    const auto optional = [&body](const char *key, const std::optional<QString> &value) {
        if (value)
            body[key] = toStdString(*value);
    };
    optional("avatar_asset_id", update.avatarAssetId);
    optional("avatar_url", update.avatarUrl ? std::optional<QString>(update.avatarUrl->trimmed())
                                            : std::nullopt);
    optional("birthday", update.birthday);
    optional("occupation_code", update.occupationCode);
    optional("region_province_code", update.provinceCode);
    optional("region_city_code", update.cityCode);
    optional("region_district_code", update.districtCode);
    return body;
}

QCoro::Task<MineProfile> patchProfile(std::shared_ptr<NetworkClient> client,
                                      MineProfileUpdate update)
{
    RequestArgs args;
    args.options.headers.set("If-Match",
                             QByteArray("\"") + QByteArray::number(update.expectedVersion) + '"');
    const QString path = QStringLiteral("/me/profile");
    auto pending = client->patch(path, RequestBody(profileBody(update)),
                                 NetworkMineRepository::decodeV2Profile, std::move(args));
    co_return co_await std::move(pending);
}

} // namespace

QCoro::Task<MineProfile> NetworkMineAccountRepository::updateProfileVersioned(
    MineProfileUpdate update)
{
    return patchProfile(m_client, std::move(update));
}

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

/*
 * Loads the own profile, ends the current session and files a creator application, each as one
 * HTTP call. The profile and application calls pass through free coroutines that receive the
 * client as a shared pointer by value, so the request does not depend on the repository object
 * once started.
 */
#include "network_mine_repository.h"

namespace orvat {

namespace {

// The coroutine frame owns `client`, so the client lives until the reply is decoded, even if the
// repository is destroyed meanwhile.
QCoro::Task<MineProfile> readProfile(std::shared_ptr<NetworkClient> client, StoredCopies stored)
{
    RequestArgs args;
    args.offlineSection = QStringLiteral("mine");
    args.storedCopies = stored;
    const QString path = QStringLiteral("/me");
    auto pending = client->get(path, NetworkMineRepository::decodeV2Profile, std::move(args));
    co_return co_await std::move(pending);
}

} // namespace

NetworkMineRepository::NetworkMineRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<MineProfile> NetworkMineRepository::fetchDisplayProfile(StoredCopies stored)
{
    return readProfile(m_client, stored);
}

QCoro::Task<> NetworkMineRepository::logout()
{
    const QString path = QStringLiteral("/me/sessions/current");
    co_await m_client->requestData(path, "DELETE");
}

namespace {

OrderedJson texts(const QStringList &values)
{
    // Starts from an explicit array, so an empty list is sent as [] and not as null.
    OrderedJson list = OrderedJson::array();
    for (const QString &value : values)
        list.push_back(toStdString(value));
    return list;
}

QCoro::Task<MineCreatorApplication> postApplication(std::shared_ptr<NetworkClient> client,
                                                    QString key, QStringList interestIds,
                                                    QString intro, QStringList portfolioAssetIds)
{
    OrderedJson body = OrderedJson::object();
    body["interest_ids"] = texts(interestIds);
    // Only the intro is trimmed: "  hi " is sent as "hi".
    body["intro"] = toStdString(intro.trimmed());
    body["portfolio_asset_ids"] = texts(portfolioAssetIds);
    RequestArgs args;
    args.data = std::move(body);
    // A retry of the same application needs the same key, since this header lets a server
    // recognise repeats.
    args.options.headers.set("Idempotency-Key", key.toUtf8());
    const QString path = QStringLiteral("/me/creator-applications");
    auto pending =
        client->post(path, NetworkMineRepository::decodeCreatorApplication, std::move(args));
    co_return co_await std::move(pending);
}

} // namespace

QCoro::Task<MineCreatorApplication>
NetworkMineRepository::createCreatorApplication(QString key, QStringList interestIds, QString intro,
                                                QStringList portfolioAssetIds)
{
    return postApplication(m_client, std::move(key), std::move(interestIds), std::move(intro),
                           std::move(portfolioAssetIds));
}

} // namespace orvat

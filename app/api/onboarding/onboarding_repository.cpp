/*
 * Sends the onboarding answers in a single PUT and decodes the reply as a MineProfile with the
 * mine repository's decoder. The body is complete before the request starts.
 */
#include "onboarding_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/api/mine/network_mine_repository.h"

namespace orvat {

NetworkOnboardingRepository::NetworkOnboardingRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<MineProfile> NetworkOnboardingRepository::complete(QString nickname,
                                                               std::optional<QString> avatarAssetId,
                                                               std::optional<QString> avatarUrl,
                                                               QStringList interestIds)
{
    OrderedJson body = OrderedJson::object();
    body["nickname"] = toStdString(nickname);
    // Created as an array up front, so an empty interest list is sent as [] and not as null.
    OrderedJson ids = OrderedJson::array();
    for (const QString &id : interestIds)
        ids.push_back(toStdString(id));
    body["interest_ids"] = std::move(ids);
    // Each avatar field is tested by itself, and both an absent and an empty value leave its key
    // out.
    if (avatarAssetId && !avatarAssetId->isEmpty())
        body["avatar_asset_id"] = toStdString(*avatarAssetId);
    if (avatarUrl && !avatarUrl->isEmpty())
        body["avatar_url"] = toStdString(*avatarUrl);
    RequestArgs args;
    args.data = std::move(body);
    // A member coroutine reaches m_client through this; the copy lives in the coroutine frame and
    // keeps the client alive while the request is pending.
    const auto client = m_client;
    co_return co_await client->put(QStringLiteral("/me/onboarding"),
                                   NetworkMineRepository::decodeV2Profile, std::move(args));
}

std::shared_ptr<OnboardingRepository> makeOnboardingRepository(Ref &ref)
{
    return std::make_shared<NetworkOnboardingRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

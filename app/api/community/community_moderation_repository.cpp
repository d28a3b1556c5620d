#include "community_moderation_repository.h"

#include "app/api/client/network_client.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"

namespace orvat {

namespace {

std::optional<ModerationCase> firstCase(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    const auto items = data.find("items");
    if (items == data.end() || !items->is_array() || items->empty() || !items->front().is_object())
        return std::nullopt;
    return ModerationCase::fromJson(items->front());
}

ModerationCase decodeCase(const Json &data)
{
    return ModerationCase::fromJson(ApiDecoders::object(data));
}

QCoro::Task<std::optional<ModerationCase>> lookUp(std::shared_ptr<NetworkClient> client,
                                                  qint64 postId)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["target_type"] = "post";
    args.queryParameters["target_id"] = postId;
    try {
        auto pending = client->get(QStringLiteral("/me/content-dispositions"), &firstCase,
                                   std::move(args));
        co_return co_await std::move(pending);
    } catch (...) {
        // A failed lookup shows nothing rather than an error.
        co_return std::nullopt;
    }
}

} // namespace

NetworkCommunityModerationRepository::NetworkCommunityModerationRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<std::optional<ModerationCase>>
NetworkCommunityModerationRepository::disposition(qint64 postId)
{
    return lookUp(m_client, postId);
}

QCoro::Task<ModerationCase> NetworkCommunityModerationRepository::dispositionById(qint64 caseId)
{
    return m_client->get(QStringLiteral("/me/content-dispositions/%1").arg(caseId), &decodeCase);
}

std::shared_ptr<CommunityModerationRepository> makeCommunityModerationRepository(Ref &ref)
{
    return std::make_shared<NetworkCommunityModerationRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

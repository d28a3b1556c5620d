/*
 * Carries out the home tab's calls on the shared network client. The repository's methods only
 * pass copies of the client and clock to free coroutines, which build the request, attach a
 * decoder and await the answer. Since those coroutines own what they use, a call already started
 * does not need the repository to stay alive.
 */
#include "network_home_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/home/home_content_json.h"

namespace orvat {

namespace {

// Both directions use the same path and decoder; only the HTTP method differs. For creator 42 the
// path is "/me/followed-creators/42". The decoder also receives the requested id, captured by
// value, alongside the answer.
QCoro::Task<HomeFollowState> switchFollow(std::shared_ptr<NetworkClient> client, qint64 creatorId,
                                          bool following)
{
    const QString path = QStringLiteral("/me/followed-creators/%1").arg(creatorId);
    const auto decode = [creatorId](const Json &data) {
        return HomeFollowState::fromJson(ApiDecoders::object(data), creatorId);
    };
    if (following)
        co_return co_await client->put(path, decode);
    co_return co_await client->deleteResource(path, decode);
}

// The labels are dated when the answer is decoded, which may be a stored copy.
struct HomeDecoder
{
    std::shared_ptr<const Clock> clock;

    HomeContent operator()(const Json &data) const
    {
        return homeContentFromJson(ApiDecoders::object(data), clock->nowUtc());
    }
};

QCoro::Task<HomeContent> readHome(std::shared_ptr<NetworkClient> client,
                                  std::shared_ptr<Clock> clock, QString categoryKey)
{
    RequestArgs args;
    args.offlineSection = QStringLiteral("home");
    // The view name includes the category, so each category has a view of its own:
    // "home:recommend" goes out without a query, while a key "music" gives "home:music" and
    // category=music. The key is used as it stands, without trimming.
    args.offlineView = QStringLiteral("home:") + categoryKey;
    if (categoryKey != QLatin1String("recommend"))
        args.queryParameters["category"] = toStdString(categoryKey);
    const QString path = QStringLiteral("/home");
    auto pending = client->get(path, HomeDecoder{std::move(clock)}, std::move(args));
    co_return co_await std::move(pending);
}

} // namespace

NetworkHomeRepository::NetworkHomeRepository(std::shared_ptr<NetworkClient> client,
                                             std::shared_ptr<Clock> clock)
    : m_client(std::move(client))
    , m_clock(std::move(clock))
{}

// The arguments are copied from the members here, so the coroutine never reaches back into this
// object.
QCoro::Task<HomeContent> NetworkHomeRepository::fetchHome(QString categoryKey)
{
    return readHome(m_client, m_clock, std::move(categoryKey));
}

QCoro::Task<HomeFollowState> NetworkHomeRepository::setCreatorFollow(qint64 creatorId,
                                                                     bool following)
{
    return switchFollow(m_client, creatorId, following);
}

std::shared_ptr<HomeRepository> makeHomeRepository(Ref &ref)
{
    return std::make_shared<NetworkHomeRepository>(ref.watch(networkClientProvider),
                                                   ref.watch(clockProvider));
}

} // namespace orvat

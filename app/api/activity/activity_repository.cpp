/*
 * Loads one activity by id through the network client: the detail loader watches the repository
 * provider, which in turn watches the client provider, and awaits the decoded answer.
 */
#include "activity_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"

namespace orvat {

namespace {

// Holds its own reference to the client in the coroutine frame, so a request under way outlives
// the repository that started it.
QCoro::Task<ActivityDetail> fetch(std::shared_ptr<NetworkClient> client, qint64 activityId)
{
    const QString path = QStringLiteral("/activities/%1").arg(activityId);
    const auto decode = [](const Json &data) {
        return ActivityDetail::fromJson(ApiDecoders::object(data));
    };
    co_return co_await client->get(path, decode);
}

} // namespace

ActivityRepository::ActivityRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<ActivityDetail> ActivityRepository::fetchDetail(qint64 activityId)
{
    return fetch(m_client, activityId);
}

std::shared_ptr<ActivityRepository> makeActivityRepository(Ref &ref)
{
    return std::make_shared<ActivityRepository>(ref.watch(networkClientProvider));
}

QCoro::Task<ActivityDetail> loadActivityDetail(Ref ref, qint64 activityId)
{
    const auto repository = ref.watch(activityRepositoryProvider);
    co_return co_await repository->fetchDetail(activityId);
}

} // namespace orvat

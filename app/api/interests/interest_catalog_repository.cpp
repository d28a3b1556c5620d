/*
 * Fetches the interest categories and drops the empty ones. The loader reaches the repository
 * through its provider, which builds it on the shared network client.
 */
#include "interest_catalog_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"

namespace orvat {

namespace {

QList<InterestCategory> decodeCategories(const Json &data)
{
    QList<InterestCategory> categories = ApiDecoders::list(data, InterestCategory::fromJson);
    // Removal keeps the order of the rest: categories with 3, 0 and 2 interests come out as those
    // with 3 and 2.
    categories.removeIf([](const InterestCategory &c) { return c.interests.isEmpty(); });
    return categories;
}

} // namespace

InterestCatalogRepository::InterestCatalogRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<QList<InterestCategory>> InterestCatalogRepository::fetchCategories() const
{
    // The copy lives in the coroutine frame, so the client outlasts a repository destroyed during
    // the request.
    const auto client = m_client;
    co_return co_await client->get(QStringLiteral("/interest-categories"), decodeCategories);
}

std::shared_ptr<InterestCatalogRepository> makeInterestCatalogRepository(Ref &ref)
{
    return std::make_shared<InterestCatalogRepository>(ref.watch(networkClientProvider));
}

QCoro::Task<QList<InterestCategory>> loadInterestCategories(Ref ref)
{
    const auto repository = ref.watch(interestCatalogRepositoryProvider);
    co_return co_await repository->fetchCategories();
}

} // namespace orvat

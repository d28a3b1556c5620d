#pragma once

#include "app/api/client/network_client.h"
#include "app/models/interests/interest_category.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The service's interest catalogue.
class InterestCatalogRepository
{
public:
    explicit InterestCatalogRepository(std::shared_ptr<NetworkClient> client);

    // GET "/interest-categories": the categories in the service's order,
    // without those that have no interest.
    QCoro::Task<QList<InterestCategory>> fetchCategories() const;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<InterestCatalogRepository> makeInterestCatalogRepository(Ref &ref);
inline const Provider<std::shared_ptr<InterestCatalogRepository>>
    interestCatalogRepositoryProvider(makeInterestCatalogRepository);

// Read once per run and shared; fetched again only when invalidated (the retry
// of a failed load).
QCoro::Task<QList<InterestCategory>> loadInterestCategories(Ref ref);
inline const FutureProvider<QList<InterestCategory>>
    interestCategoriesProvider(loadInterestCategories);

} // namespace orvat

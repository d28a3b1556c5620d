#pragma once

#include "app/api/client/network_client.h"
#include "app/models/search/search_results_data.h"
#include "framework/state/provider.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Search results from the service. Failures are ApiException.
class SearchResultsRepository
{
public:
    virtual ~SearchResultsRepository() = default;

    // GET /search/results with `keyword`, `scope` (its API value) and the
    // cursor only when it is not blank.
    virtual QCoro::Task<SearchResultsData> search(QString keyword, SearchScope scope,
                                                  std::optional<QString> cursor) = 0;
};

class NetworkSearchResultsRepository final : public SearchResultsRepository
{
public:
    explicit NetworkSearchResultsRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<SearchResultsData> search(QString keyword, SearchScope scope,
                                          std::optional<QString> cursor) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

std::shared_ptr<SearchResultsRepository> makeSearchResultsRepository(Ref &ref);
inline const Provider<std::shared_ptr<SearchResultsRepository>> searchResultsRepositoryProvider(
    makeSearchResultsRepository);

} // namespace orvat

/*
 * Fetches one page of search results for a keyword and scope. The repository forwards its
 * arguments to a free coroutine, which builds the query and has the client decode the answer into
 * the results model. The factory makes a repository that depends on the session identity as well
 * as the client.
 */
#include "search_results_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

SearchResultsData decodeResults(const Json &data)
{
    return SearchResultsData::fromJson(data);
}

QCoro::Task<SearchResultsData> fetchResults(std::shared_ptr<NetworkClient> client, QString keyword,
                                            SearchScope scope, std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["keyword"] = keyword.toStdString();
    args.queryParameters["scope"] = searchScopeApiValue(scope).toStdString();
    // An absent cursor and a blank one are treated alike: neither adds the parameter, while " abc
    // " is sent as "abc". The keyword above is sent exactly as given, so any trimming is up to the
    // caller.
    const QString trimmed = cursor.value_or(QString()).trimmed();
    if (!trimmed.isEmpty())
        args.queryParameters["cursor"] = trimmed.toStdString();
    const QString path = QStringLiteral("/search/results");
    co_return co_await client->get(path, &decodeResults, std::move(args));
}

} // namespace

NetworkSearchResultsRepository::NetworkSearchResultsRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<SearchResultsData> NetworkSearchResultsRepository::search(QString keyword,
                                                                      SearchScope scope,
                                                                      std::optional<QString> cursor)
{
    return fetchResults(m_client, std::move(keyword), scope, std::move(cursor));
}

std::shared_ptr<SearchResultsRepository> makeSearchResultsRepository(Ref &ref)
{
    // Watched only for its changes: a new session identity gives a new repository.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkSearchResultsRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

/*
 * Reads the hot search keywords and cleans them up for the caller. The repository hands its client
 * to a free coroutine, which passes the response data through the static decoder; the factory ties
 * the repository to both the session identity and the network client.
 */
#include "search_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/models/feed/feed_json_readers.h"
#include "app/session/session_store.h"

namespace orvat {

namespace {

QCoro::Task<QStringList> fetchKeywords(std::shared_ptr<NetworkClient> client)
{
    const QString path = QStringLiteral("/search/hot_keywords");
    co_return co_await client->get(path, &NetworkSearchRepository::decodeHotKeywords);
}

} // namespace

NetworkSearchRepository::NetworkSearchRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<QStringList> NetworkSearchRepository::fetchHotKeywords()
{
    return fetchKeywords(m_client);
}

QStringList NetworkSearchRepository::decodeHotKeywords(const Json &data)
{
    QStringList keywords;
    const Json *list = data.is_object() ? feedjson::member(data, "keywords") : nullptr;
    if (!list || !list->is_array())
        return keywords;
    for (const Json &element : *list) {
        // Trimming comes before the blank check, and duplicates stay: [" a ", "  ", "b", "b"]
        // gives "a", "b", "b".
        const QString keyword = feedjson::readText(&element).trimmed();
        if (!keyword.isEmpty())
            keywords.append(keyword);
    }
    return keywords;
}

std::shared_ptr<SearchRepository> makeSearchRepository(Ref &ref)
{
    // The value itself is not used; watching it makes a change of session identity rebuild the
    // repository.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkSearchRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

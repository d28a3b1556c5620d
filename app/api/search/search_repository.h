#pragma once

#include "app/api/client/network_client.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The search entry's reads from the service. Failures are ApiException.
class SearchRepository
{
public:
    virtual ~SearchRepository() = default;

    // GET /search/hot_keywords: `keywords` of `data` when it is a list, each
    // element's text trimmed, blanks dropped, in the service's order;
    // anything else reads as none.
    virtual QCoro::Task<QStringList> fetchHotKeywords() = 0;
};

class NetworkSearchRepository final : public SearchRepository
{
public:
    explicit NetworkSearchRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<QStringList> fetchHotKeywords() override;

    static QStringList decodeHotKeywords(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};

// On the shared client; a fresh one for each session identity.
std::shared_ptr<SearchRepository> makeSearchRepository(Ref &ref);
inline const Provider<std::shared_ptr<SearchRepository>> searchRepositoryProvider(
    makeSearchRepository);

} // namespace orvat

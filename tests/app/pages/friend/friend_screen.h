#pragma once

#include "tests/app/pages/support/routed_page_screen.h"

#include <functional>
#include <optional>

namespace orvat::test {

// The friend pages in a routed window, the message centre's counters
// answered and the friend relationship synchronisation counted.
class FriendScreen : public RoutedPageScreen
{
public:
    // `prepare` runs before the page opens (to queue its first replies).
    explicit FriendScreen(QString location, std::function<void(FriendScreen &)> prepare = {},
                          QSize size = {420, 760});

    int relationshipSyncs = 0;
};

// Service records as the loopback service sends them.
nlohmann::json candidateJson(qint64 id, const std::string &nickname, const std::string &state,
                             std::optional<qint64> pendingRequestId = std::nullopt);
nlohmann::json requestJson(qint64 id, qint64 requester, qint64 receiver,
                           const std::string &nickname, const std::string &status,
                           const std::string &message = {});
nlohmann::json pageOf(nlohmann::json items);

} // namespace orvat::test

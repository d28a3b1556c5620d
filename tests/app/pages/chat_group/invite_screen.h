#pragma once

#include "tests/app/pages/support/routed_page_screen.h"

#include <functional>

namespace orvat::test {

// The invite page in a routed window, the signed-in user 42 also the
// current user.
class InviteScreen : public RoutedPageScreen
{
public:
    // `prepare` runs before the page opens (to answer its first requests).
    explicit InviteScreen(QString location, std::function<void(InviteScreen &)> prepare = {},
                          QSize size = {420, 760});
};

// Service records as the loopback service sends them.
nlohmann::json groupDetailJson(qint64 id, const std::string &role, qint64 limit, qint64 count);
nlohmann::json managedGroupJson(qint64 id, const std::string &name, qint64 members);
nlohmann::json friendsPageJson(std::initializer_list<qint64> ids, bool hasMore = false,
                               nlohmann::json next = nullptr);
nlohmann::json emptyPageJson();

} // namespace orvat::test

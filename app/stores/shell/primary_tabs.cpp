/*
 * Holds the table of primary tabs and finds a tab by its exact path.
 */
#include "primary_tabs.h"

#include "app/constants/routes/app_routes.h"

namespace orvat {

const std::array<PrimaryTab, 5> &primaryTabs()
{
    static const std::array<PrimaryTab, 5> tabs{{
        {homeTab, AppRoutes::home, QStringLiteral("首页")},
        {discoverTab, AppRoutes::discover, QStringLiteral("社区")},
        {groupsTab, AppRoutes::groups, QStringLiteral("社群")},
        {messagesTab, AppRoutes::messages, QStringLiteral("消息")},
        {mineTab, AppRoutes::mine, QStringLiteral("我的")},
    }};
    return tabs;
}

std::optional<int> primaryTabAt(const QString &location)
{
    // Keeps what precedes the first '?', so "/a?x=1" is compared as "/a". A deeper path such as
    // "/a/b" does not match the tab at "/a".
    const QString path = location.section(QLatin1Char('?'), 0, 0);
    for (const PrimaryTab &tab : primaryTabs()) {
        if (tab.location == path)
            return tab.index;
    }
    return std::nullopt;
}

} // namespace orvat

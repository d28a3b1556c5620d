#pragma once

#include <QString>
#include <array>
#include <optional>

namespace orvat {

// The five primary tabs of the main shell, by branch index.
struct PrimaryTab
{
    int index;
    QString location;
    QString label;
};

enum PrimaryTabIndex { homeTab = 0, discoverTab = 1, groupsTab = 2, messagesTab = 3, mineTab = 4 };

const std::array<PrimaryTab, 5> &primaryTabs();

// The tab whose root page `location` is (query ignored), or nothing. The tab
// bar shows exactly on these five locations.
std::optional<int> primaryTabAt(const QString &location);

} // namespace orvat

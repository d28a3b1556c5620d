/*
 * Keeps one fixed table of the inner tabs, looks entries up by kind or remembered name, and
 * decides which swipes the inner tabs take.
 */
#include "groups_tab_kind.h"

namespace orvat {

const std::array<GroupsTabInfo, 3> &groupsTabs()
{
    // Entries must stand in the order of the enum values, because groupsTabInfo() uses the kind as
    // an index.
    static const std::array<GroupsTabInfo, 3> tabs{{
        {GroupsTabKind::joined, QStringLiteral("joined"), QStringLiteral("已加入"),
         QStringLiteral("搜索已加入的社群"), QStringLiteral("还没有加入社群"),
         QStringLiteral("mine-joined")},
        {GroupsTabKind::managed, QStringLiteral("managed"), QStringLiteral("我管理"),
         QStringLiteral("搜索我管理的社群"), QStringLiteral("还没有管理的社群"),
         QStringLiteral("mine-managed")},
        {GroupsTabKind::recommended, QStringLiteral("recommended"), QStringLiteral("推荐"),
         QStringLiteral("搜索推荐社群"), QStringLiteral("暂无热门社群推荐"),
         QStringLiteral("recommended")},
    }};
    return tabs;
}

const GroupsTabInfo &groupsTabInfo(GroupsTabKind kind)
{
    return groupsTabs()[std::size_t(kind)];
}

std::optional<GroupsTabKind> groupsTabNamed(const QString &name)
{
    for (const GroupsTabInfo &tab : groupsTabs()) {
        if (tab.name == name)
            return tab.kind;
    }
    return std::nullopt;
}

bool groupsTabConsumesSwipe(int index, PrimaryTabSwipeDirection direction)
{
    // Left moves forward, so the last tab (2) lets it pass; the other direction moves back, so tab
    // 0 does. An index outside 0 to 2 consumes neither.
    if (direction == PrimaryTabSwipeDirection::left)
        return index == 0 || index == 1;
    return index == 1 || index == 2;
}

} // namespace orvat

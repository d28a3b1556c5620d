#pragma once

#include "app/stores/shell/primary_tab_swipe_controller.h"

#include <QString>
#include <array>
#include <optional>

namespace orvat {

// The inner tabs of the groups tab, in their order.
enum class GroupsTabKind { joined = 0, managed = 1, recommended = 2 };

struct GroupsTabInfo
{
    GroupsTabKind kind;
    QString name;      // kept by the remembered tab
    QString label;     // on the tab bar
    QString hint;      // of the search field
    QString emptyText; // of its list
    QString listKey;   // of its list's state
};

const std::array<GroupsTabInfo, 3> &groupsTabs();
const GroupsTabInfo &groupsTabInfo(GroupsTabKind kind);
// The tab of a remembered name; nothing for an unknown one.
std::optional<GroupsTabKind> groupsTabNamed(const QString &name);

// Whether a sideways swipe from the inner tab at `index` stays among the
// inner tabs (forward from the first two, back from the last two); otherwise
// it goes on to the shell.
bool groupsTabConsumesSwipe(int index, PrimaryTabSwipeDirection direction);

} // namespace orvat

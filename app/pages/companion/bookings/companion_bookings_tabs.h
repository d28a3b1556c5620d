#pragma once

#include <QString>
#include <QStringList>

namespace orvat {

// The status groups of the booking list, in tab order.
struct CompanionBookingsGroup
{
    QString key;
    QString label;
};

const QList<CompanionBookingsGroup> &companionBookingsGroups();
QStringList companionBookingsTabLabels();

// Open requests a service person may claim; one list without tabs.
inline constexpr QLatin1StringView kCompanionAvailableScope{"available"};

// "buyer" when the route gave none.
QString companionBookingsScope(const QString &routeScope);
// The tab the page opens on: the route's group when it is one of the keys and
// the scope has tabs, else "全部" (0).
int companionBookingsInitialTab(const QString &scope, const QString &statusGroup);
// "可接预约", "我的服务订单", or "我的预约".
QString companionBookingsTitle(const QString &scope);
QString companionBookingsEmptyText(const QString &scope, const QString &groupKey);

} // namespace orvat

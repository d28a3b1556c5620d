/*
 * Holds the fixed table of status groups and derives from it the tab labels, the opening tab, the
 * titles and the empty-list texts. A group's position in the table is its tab index, so the
 * lookups work by walking the table in order. Unknown input falls back to a default instead of
 * failing.
 */
#include "companion_bookings_tabs.h"

namespace orvat {

const QList<CompanionBookingsGroup> &companionBookingsGroups()
{
    // The page sizes its arrays by tabCount (8), so adding or removing a group here means changing
    // that constant too.
    static const QList<CompanionBookingsGroup> groups{
        {QStringLiteral("all"), QStringLiteral("全部")},
        {QStringLiteral("matching"), QStringLiteral("待匹配")},
        {QStringLiteral("payment"), QStringLiteral("待付款")},
        {QStringLiteral("upcoming"), QStringLiteral("待出行")},
        {QStringLiteral("serving"), QStringLiteral("服务中")},
        {QStringLiteral("completed"), QStringLiteral("已完成")},
        {QStringLiteral("after_sales"), QStringLiteral("售后")},
        {QStringLiteral("closed"), QStringLiteral("已关闭")},
    };
    return groups;
}

QStringList companionBookingsTabLabels()
{
    QStringList labels;
    for (const CompanionBookingsGroup &group : companionBookingsGroups())
        labels.append(group.label);
    return labels;
}

QString companionBookingsScope(const QString &routeScope)
{
    // Blank input counts as none given; an unknown scope passes through unchanged and later gets
    // the buyer's title.
    const QString scope = routeScope.trimmed();
    return scope.isEmpty() ? QStringLiteral("buyer") : scope;
}

int companionBookingsInitialTab(const QString &scope, const QString &statusGroup)
{
    if (scope == kCompanionAvailableScope)
        return 0;
    const auto &groups = companionBookingsGroups();
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].key == statusGroup)
            return int(i);
    }
    return 0;
}

QString companionBookingsTitle(const QString &scope)
{
    if (scope == kCompanionAvailableScope)
        return QStringLiteral("可接预约");
    if (scope == QLatin1String("provider"))
        return QStringLiteral("我的服务订单");
    return QStringLiteral("我的预约");
}

QString companionBookingsEmptyText(const QString &scope, const QString &groupKey)
{
    if (scope == kCompanionAvailableScope)
        return QStringLiteral("当前暂无可接预约，请稍后刷新");
    // Handled before the table lookup, which would otherwise produce "暂无全部预约". A group such as
    // "payment" reaches the loop and gives "暂无待付款预约".
    if (groupKey == QLatin1String("all"))
        return QStringLiteral("暂无预约记录");
    if (groupKey == QLatin1String("after_sales"))
        return QStringLiteral("暂无售后预约");
    for (const CompanionBookingsGroup &group : companionBookingsGroups()) {
        if (group.key == groupKey)
            return QStringLiteral("暂无") + group.label + QStringLiteral("预约");
    }
    return QStringLiteral("暂无预约记录");
}

} // namespace orvat

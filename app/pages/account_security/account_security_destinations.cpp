#include "account_security_destinations.h"

#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/navigation/pushed_page_route.h"

#include <QLabel>

namespace orvat {

namespace {

// Stands in until the block-list area's pages are joined here.
QWidget *standIn(const QString &title)
{
    auto *note = new QLabel(QStringLiteral("即将开放"));
    note->setAlignment(Qt::AlignCenter);
    auto *page = new MineDetailScaffold(title, note);
    page->setObjectName(QStringLiteral("account-security-stand-in"));
    return page;
}

} // namespace

QCoro::Task<> openBlockedUsersPage(QWidget *from)
{
    return pushPageOver(from, standIn(QStringLiteral("黑名单管理")));
}

QCoro::Task<> openLoginDeviceManagementPage(QWidget *from)
{
    return pushPageOver(from, standIn(QStringLiteral("登录设备管理")));
}

} // namespace orvat

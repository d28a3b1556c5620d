/*
 * Builds the settings page as three menu sections stacked in a padded column, which sits in a
 * titled scaffold. Each row carries its own callback with a fixed route; a tap ends in open(),
 * which spawns a guarded push as a coroutine and returns at once.
 */
#include "mine_settings_page.h"

#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_menu_section.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/routes/app_routes.h"
#include "framework/async/spawn.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int kPagePadding = 16;
constexpr int kSectionGap = 12;

// Both parameters are taken by value so that they live in the coroutine after open() has returned.
// The QPointer turns null if the page is destroyed first.
QCoro::Task<> pushTo(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

MineSettingsPage::MineSettingsPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mine-settings-page"));
    // The callback keeps its own copy of the location, because the reference parameter ends with
    // this call.
    const auto item = [this](const char *title, const QString &location) {
        return MineMenuItem{QString::fromUtf8(title), std::nullopt,
                            [this, location] { open(location); }};
    };
    m_account = new MineMenuSection({item("账号与安全", AppRoutes::mineSecurity),
                                     item("通知与推送", AppRoutes::mineNotifications)});
    m_appearance = new MineMenuSection({item("头像装扮", AppRoutes::membershipAppearance),
                                        item("主页主题", AppRoutes::membershipThemes)});
    m_support = new MineMenuSection(
        {item("用户帮助与反馈", AppRoutes::mineHelp), item("关于", AppRoutes::mineAbout)});

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    column->setSpacing(kSectionGap);
    column->addWidget(m_account);
    column->addWidget(m_appearance);
    column->addWidget(m_support);
    // The stretch takes the spare height, so the sections stay packed at the top.
    column->addStretch(1);

    m_scaffold = new MineDetailScaffold(QStringLiteral("设置"), body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

void MineSettingsPage::open(const QString &location)
{
    spawn(pushTo(QPointer<QWidget>(this), location), QStringLiteral("mine.settings"));
}

} // namespace orvat

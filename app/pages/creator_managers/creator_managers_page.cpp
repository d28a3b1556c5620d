/*
 * Shows manager delegations in one of two modes and hands the user's actions to
 * CreatorManagersState. The owner mode lists the account's own managers with an invite button and,
 * below, what it received; the managed mode splits the received ones over two tabs by status.
 * Control runs in a circle: a button or tile starts a task on m_state, the state emits changed,
 * and refresh() chooses spinner, retry or body and builds the body anew. Nothing in the body is
 * patched in place, so what it shows must come from m_state, m_tab or the mode at the time of
 * building.
 */
#include "creator_managers_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/core/platform/platform_providers.h"
#include "delegation_tile.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "manager_invite_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("creator_managers.page");

// Does nothing when the page has gone or has no router. Waits for the push to end and drops its
// result, so the caller can spawn it and move on.
QCoro::Task<> pushAndForget(QPointer<QWidget> page, QString location)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    auto pushing = router->push(location);
    co_await std::move(pushing);
}

} // namespace

CreatorManagersPage::CreatorManagersPage(ProviderContainer &container, bool managedMode,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_managedMode(managedMode)
{
    setObjectName(managedMode ? QStringLiteral("community_management_page")
                              : QStringLiteral("creator_managers_page"));
    m_stack = new QStackedWidget;
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    m_spinner = new OrvatImageSpinner(OrvatColors::brand, 28, loading);
    m_spinner->setAccessibleName(QStringLiteral("加载中"));
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    auto *failed = new QWidget;
    auto *failedLayout = new QVBoxLayout(failed);
    m_retry = new QPushButton(QStringLiteral("加载失败，点击重试"), failed);
    m_retry->setObjectName(QStringLiteral("creator-managers-retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Text);
    failedLayout->addStretch(1);
    failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    if (managedMode) {
        m_tabBar = new OrvatSecondaryTabBar({QStringLiteral("管理中"), QStringLiteral("待接受")}, 0,
                                            nullptr, OrvatTabBarLayout::Expanded, m_body);
        m_tabBar->setObjectName(QStringLiteral("managed-creators-tabs"));
        m_bodyLayout->addWidget(m_tabBar);
        // m_tab is set before refresh(), because the rebuilt content is filtered by it.
        connect(m_tabBar, &OrvatSecondaryTabBar::tabSelected, this, [this](int index) {
            m_tab = index;
            m_tabBar->setSelectedIndex(index);
            refresh();
        });
    }
    // The order gives the indexes refresh() uses: 0 for the spinner, 1 for retry, 2 for the body.
    m_stack->addWidget(loading);
    m_stack->addWidget(failed);
    m_stack->addWidget(m_body);

    auto *scaffold = new MineDetailScaffold(managedMode ? QStringLiteral("社区管理")
                                                        : QStringLiteral("设置管理员"),
                                            m_stack, nullptr, {}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // Created after the stack and body exist and before the closing refresh(), which reads the
    // state and fills those widgets. The state gets the page itself as its CreatorManagersUi.
    m_state = std::make_unique<CreatorManagersState>(container, managedMode,
                                                     static_cast<CreatorManagersUi &>(*this));
    connect(m_state.get(), &CreatorManagersState::changed, this, &CreatorManagersPage::refresh);
    connect(m_retry, &QPushButton::clicked, this, [this] { spawn(m_state->load(), kTag); });
    refresh();
}

// Members are destroyed before QObject's own destructor drops connections, so a changed signal
// sent while m_state is torn down could still reach refresh() on a half-destroyed page. Cutting
// the link here prevents that.
CreatorManagersPage::~CreatorManagersPage()
{
    if (m_state)
        disconnect(m_state.get(), nullptr, this, nullptr);
}

QWidget *CreatorManagersPage::shownPart() const
{
    return m_stack->currentWidget();
}

QList<DelegationTile *> CreatorManagersPage::tiles() const
{
    return m_body->findChildren<DelegationTile *>();
}

// Found by object name, so a tile must be named after its delegation's id: id 7 is looked up as
// "creator-manager-7". Gives null when no such tile is in the body.
DelegationTile *CreatorManagersPage::tile(qint64 id) const
{
    return m_body->findChild<DelegationTile *>(QStringLiteral("creator-manager-%1").arg(id));
}

// A creator's name is shown as delivered. A manager's goes through the shared display names by
// user id, and the delivered nickname stands in when that data is absent or resolves to blanks.
QString CreatorManagersPage::nameOf(const CreatorManagerDelegation &delegation,
                                    bool ownerSide) const
{
    const qint64 userId = ownerSide ? delegation.managerUserId : 0;
    const QString fallback = ownerSide ? delegation.managerNickname : delegation.creatorName;
    if (!ownerSide)
        return fallback;
    const std::shared_ptr<UserDisplayNameData> names =
        m_container.read(userDisplayNameDataProvider);
    UserNameQuery query;
    query.userId = QString::number(userId);
    const QString name = names ? names->names().resolve(fallback, query).trimmed() : fallback;
    return name.isEmpty() ? fallback : name;
}

// Builds one titled block: the heading with an optional subtitle and action, then a tile per
// delegation or, without any, emptyText. The action joins the block's layout, so it is deleted
// along with the block.
QWidget *CreatorManagersPage::section(const QString &title, const QString &subtitle,
                                      QWidget *action, const QList<CreatorManagerDelegation> &items,
                                      bool ownerSide, const QString &emptyText)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 4);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(orvatTextLabel(title, OrvatTextStyles::titleMedium, box));
    if (!subtitle.isEmpty())
        titles->addWidget(orvatTextLabel(subtitle, OrvatTextStyles::bodySmall, box));
    head->addLayout(titles, 1);
    if (action)
        head->addWidget(action, 0, Qt::AlignVCenter);
    column->addLayout(head);
    if (items.isEmpty()) {
        QLabel *empty = orvatTextLabel(emptyText, OrvatTextStyles::bodySmall, box);
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 16, 0, 16);
        column->addWidget(empty);
    }
    for (const CreatorManagerDelegation &delegation : items) {
        // The tile receives busy() as it stands now; the section does not update it later, and a
        // new value comes with the next rebuild.
        auto *tile = new DelegationTile(
            delegation, ownerSide ? DelegationTile::Side::owner : DelegationTile::Side::invitee,
            nameOf(delegation, ownerSide), m_state->busy(), box);
        connect(tile, &DelegationTile::acted, this, &CreatorManagersPage::act);
        column->addWidget(tile);
    }
    return box;
}

QWidget *CreatorManagersPage::ownerContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(4);
    QLabel *notice =
        orvatTextLabel(QStringLiteral("管理员可协助管理社区的帖子和评论。\n不会获得账号安全"
                                      "、认证、收益、创作者设置或社群管理员权限。"),
                       OrvatTextStyles::bodySmall, content);
    notice->setObjectName(QStringLiteral("creator-managers-notice"));
    notice->setContentsMargins(16, 4, 16, 4);
    column->addWidget(notice);
    // Both point into the previous content, which refresh() has already scheduled for deletion.
    // They stay null unless this build creates them: the note needs a full quota, the button a
    // loaded dashboard.
    m_quotaNote = nullptr;
    m_add = nullptr;
    if (const std::optional<CreatorManagerDashboard> &owned = m_state->owned()) {
        if (m_state->quotaFull()) {
            m_quotaNote = orvatTextLabel(
                QStringLiteral("管理员名额已满，待接受邀请也占用名额"),
                OrvatTextStyles::bodySmall.withColor(OrvatColors::destructive), content);
            m_quotaNote->setObjectName(QStringLiteral("creator-managers-quota-full"));
            m_quotaNote->setContentsMargins(16, 4, 16, 4);
            column->addWidget(m_quotaNote);
        }
        m_add = new QPushButton(QStringLiteral("邀请管理员"));
        m_add->setObjectName(QStringLiteral("creator-manager-add"));
        OrvatTheme::applyButtonVariant(m_add, OrvatButtonVariant::Filled);
        m_add->setEnabled(m_state->canInvite());
        connect(m_add, &QPushButton::clicked, this, [this] { spawn(m_state->invite(), kTag); });
        // The whole list counts towards the quota, whatever the status of its items: 2 items with
        // a maximum of 5 read "已使用 2/5 个名额".
        column->addWidget(section(
            QStringLiteral("我的管理员"),
            QStringLiteral("已使用 %1/%2 个名额").arg(owned->items.size()).arg(owned->maxManagers),
            m_add, owned->items, true,
            QStringLiteral("还没有管理员，最多可邀请 %1 名").arg(owned->maxManagers)));
    }
    // If only the owned dashboard has loaded, this part shows its empty text instead of holding
    // back the page.
    const QList<CreatorManagerDelegation> received =
        m_state->received() ? m_state->received()->items : QList<CreatorManagerDelegation>{};
    column->addWidget(section(QStringLiteral("收到的邀请与受托创作者"), {}, nullptr, received,
                              false, QStringLiteral("暂无管理员邀请或受托创作者")));
    column->addStretch(1);
    return content;
}

QWidget *CreatorManagersPage::managedContent(int tab)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 16);
    QLabel *notice =
        orvatTextLabel(QStringLiteral("管理员可协助管理社区的帖子和评论。\n不会获得账号安全"
                                      "、认证、收益、创作者设置或社群管理员权限。"),
                       OrvatTextStyles::bodySmall, content);
    notice->setContentsMargins(16, 4, 16, 4);
    column->addWidget(notice);
    QList<CreatorManagerDelegation> items;
    // Tab 0 takes "active" and the other tab "pending". A delegation with another status appears
    // in neither.
    const QString wanted = tab == 0 ? QStringLiteral("active") : QStringLiteral("pending");
    if (m_state->received()) {
        for (const CreatorManagerDelegation &d : m_state->received()->items)
            if (d.status == wanted)
                items.append(d);
    }
    column->addWidget(
        section(tab == 0 ? QStringLiteral("受托管理的创作者") : QStringLiteral("收到的管理员邀请"),
                {}, nullptr, items, false,
                tab == 0 ? QStringLiteral("暂无管理中的社区，接受邀请后可在这里管理")
                         : QStringLiteral("暂无待接受邀请")));
    column->addStretch(1);
    return content;
}

// Spinner and retry are for a page with nothing to show. Once either list is loaded, the body
// stays up: a reload shows in the pull area, and an error leaves the old content in place. With no
// data, no loading and no error, the body appears with its empty texts.
void CreatorManagersPage::refresh()
{
    const bool nothing = !m_state->owned() && !m_state->received();
    if (m_state->loading() && nothing) {
        m_stack->setCurrentIndex(0);
        return;
    }
    if (m_state->error() && nothing) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(2);
    for (OrvatPullRefreshArea *area : m_areas) {
        m_bodyLayout->removeWidget(area);
        area->hide();
        // Deferred because refresh() can run in answer to a signal from a tile or button inside
        // this very area, and deleting the sender during its own signal would crash. Until then it
        // is out of the layout and hidden, so it takes no space beside the new one.
        area->deleteLater();
    }
    m_areas.clear();
    auto *area = new OrvatPullRefreshArea(m_container.read(clockProvider), m_body);
    area->setObjectName(m_managedMode ? QStringLiteral("managed-creators-%1").arg(m_tab)
                                      : QStringLiteral("creator-managers-list"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(m_managedMode ? managedContent(m_tab) : ownerContent());
    area->setRefreshing(m_state->loading());
    QPointer<CreatorManagersPage> self(this);
    // The callback holds a guarded pointer, so a pull reported after the page is gone starts no
    // load.
    area->onRefresh = [self] {
        if (self)
            spawn(self->m_state->load(), kTag);
    };
    m_bodyLayout->addWidget(area, 1);
    area->show();
    m_areas.append(area);
}

// Maps the action names a tile emits to calls on the state; an unknown name is ignored. Manage is
// a plain call, while the others are tasks that need spawn(). The list is not touched here: it
// changes when the state reports back through refresh().
void CreatorManagersPage::act(const QString &action, const CreatorManagerDelegation &delegation)
{
    if (action == QLatin1String("revoke"))
        spawn(m_state->revoke(delegation), kTag);
    else if (action == QLatin1String("accept"))
        spawn(m_state->decide(delegation, CreatorManagerDecision::accept), kTag);
    else if (action == QLatin1String("decline"))
        spawn(m_state->decide(delegation, CreatorManagerDecision::decline), kTag);
    else if (action == QLatin1String("exit"))
        spawn(m_state->exit(delegation), kTag);
    else if (action == QLatin1String("manage"))
        m_state->manageContent(delegation);
}

void CreatorManagersPage::toast(const QString &text)
{
    OrvatToast::show(this, text);
}

// Answers true only for an explicit yes on a page that is still alive and visible. Cancel carries
// false, and a dialog closed without a choice holds no bool, so the cast gives null; both count as
// no.
QCoro::Task<bool> CreatorManagersPage::confirm(QString title, QString text, QString confirmLabel,
                                               bool warning)
{
    auto *dialog = new OrvatAlertDialog(title, text);
    dialog->setObjectName(QStringLiteral("creator-managers-confirm"));
    dialog->setTone(warning ? OrvatDialogTone::Destructive : OrvatDialogTone::Normal);
    dialog->setShowIcon(warning);
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(confirmLabel, true);
    // Taken before the wait, since this may be deleted while the dialog is open; self must be
    // tested before isVisible() is called.
    QPointer<CreatorManagersPage> self(this);
    QCoro::Task<std::any> showing = showOrvatDialog(this, dialog);
    const std::any answer = co_await std::move(showing);
    const bool *yes = std::any_cast<bool>(&answer);
    co_return self && self->isVisible() && yes &&*yes;
}

// Not a coroutine itself: the sheet's own task is passed on for the caller to await.
QCoro::Task<std::optional<InviteCandidate>> CreatorManagersPage::pickInvitee()
{
    return showManagerInviteSheet(this);
}

void CreatorManagersPage::open(const QString &location)
{
    // The task takes the page as a guarded pointer and the location as a copy, so neither needs to
    // outlive this call.
    spawn(pushAndForget(this, location), kTag);
}

} // namespace orvat

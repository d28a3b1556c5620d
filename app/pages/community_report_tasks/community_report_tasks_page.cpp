/*
 * Shows a community's report cases and keeps the widgets in step with a state object. List
 * callbacks start coroutines that reload, load more or open a case through the router. The state
 * answers with its changed signal, and showState copies it into the widgets: notice or content,
 * selected tab, rows. Tab taps take the same way round through selectTab, so what is shown follows
 * the state and not the tap. The widgets are built first and the state last, just before the first
 * showState.
 */
#include "community_report_tasks_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/tabs/orvat_secondary_tab_bar.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/session/session_store.h"
#include "app/viewmodels/community_report_tasks/community_report_tasks_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "report_task_list.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("moderation.report_tasks_page");

QCoro::Task<> leave(QPointer<QWidget> page)
{
    // A destroyed page makes the pointer null; without a page or a router there is nothing to
    // leave, so the coroutine ends.
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    // When there is no earlier route to return to, back leads to the home route instead.
    if (router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    } else {
        router->go(AppRoutes::home);
    }
}

// Both parameters are taken by value, because the coroutine goes on after its caller returned and
// a reference to the temporary path would dangle.
QCoro::Task<> openAndReload(QPointer<CommunityReportTasksPage> page, QString location)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    // Noted before the push, so that it can be compared once the user is back.
    const SessionIdentity noted = page->state().openedIdentity();
    auto pushing = router->push(location);
    co_await std::move(pushing);
    // The page may be destroyed during the wait, so the pointer is tested before the state the
    // page owns. A different session or identity also ends here, without a reload.
    if (!page || page->state().sessionChanged() || page->state().openedIdentity() != noted)
        co_return;
    QCoro::Task<> reloading = page->state().reload();
    co_await std::move(reloading);
}

// Keeps the given task in its own frame until the load has finished.
QCoro::Task<> awaitLoad(QCoro::Task<> load)
{
    co_await std::move(load);
}

QLabel *noteLabel(const QString &text, QWidget *parent)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    const OrvatTextStyle style = OrvatTextStyles::bodySmall;
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

CommunityReportTasksPage::CommunityReportTasksPage(ProviderContainer &container,
                                                   qint64 communityId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_communityId(communityId)
{
    setObjectName(QStringLiteral("community_report_tasks_page"));
    // A QWidget subclass paints its style sheet background only with this attribute. The id
    // selector in the sheet keeps that background off the child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#community_report_tasks_page { background: %1; }")
                      .arg(OrvatColors::pageBackground.name()));

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("社区举报待办"), this);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(leave(this), kTag); });

    m_body = new QStackedWidget(this);
    m_content = new QWidget(m_body);
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    auto *noteBox = new QWidget(m_content);
    auto *noteMargins = new QVBoxLayout(noteBox);
    noteMargins->setContentsMargins(16, 10, 16, 10);
    QLabel *note = noteLabel(QStringLiteral("社区可临时隐藏内容或提交处理意见，最终结果由平台决定。"),
                             noteBox);
    note->setObjectName(QStringLiteral("community-report-tasks-note"));
    noteMargins->addWidget(note);
    content->addWidget(noteBox);

    QStringList labels;
    for (const ReportTaskTab &tab : CommunityReportTasksState::tabs())
        labels.append(tab.label);
    m_tabBar = new OrvatSecondaryTabBar(labels, 0, nullptr, OrvatTabBarLayout::Expanded, m_content);
    m_tabBar->setObjectName(QStringLiteral("community-report-tasks-tabs"));
    content->addWidget(m_tabBar);

    m_tabs = new QStackedWidget(m_content);
    // One index ties the tab bar entry, the stack page and the m_lists entry together, so all
    // three must keep the order of tabs().
    for (int i = 0; i < labels.size(); ++i) {
        auto *list = new ReportTaskList(i, m_tabs);
        // These callbacks use m_state, which is assigned only near the end of the constructor, so
        // none of them may run before that.
        list->onRefresh = [this] { spawn(awaitLoad(m_state->reload()), kTag); };
        list->onRetry = [this] {
            // With no cases loaded, retry asks for the list afresh; otherwise it goes on with
            // loadMore.
            if (m_state->cases().isEmpty())
                spawn(awaitLoad(m_state->reload()), kTag);
            else
                spawn(awaitLoad(m_state->loadMore()), kTag);
        };
        list->onMore = [this] { spawn(awaitLoad(m_state->loadMore()), kTag); };
        list->onDetails = [this](qint64 caseId) { openCase(caseId); };
        m_lists.append(list);
        m_tabs->addWidget(list);
    }
    content->addWidget(m_tabs, 1);

    m_sessionNotice = new OrvatLabel(QStringLiteral("登录状态已变更，请重新进入"), m_body);
    m_sessionNotice->setObjectName(QStringLiteral("community-report-tasks-session"));
    m_sessionNotice->setAlignment(Qt::AlignCenter);
    m_sessionNotice->setWordWrap(true);
    m_sessionNotice->setFont(OrvatTextStyles::bodyMedium.font());
    m_body->addWidget(m_content);
    m_body->addWidget(m_sessionNotice);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(m_body, 1);

    m_state = std::make_unique<CommunityReportTasksState>(container, communityId);
    connect(m_state.get(), &CommunityReportTasksState::changed, this,
            &CommunityReportTasksPage::showState);
    connect(m_tabBar, &OrvatSecondaryTabBar::tabSelected, this,
            [this](int index) { m_state->selectTab(index); });
    // Shows the starting state directly, since a signal sent while the state was being constructed
    // had no receiver yet.
    showState();
}

CommunityReportTasksPage::~CommunityReportTasksPage()
{
    // The state's last signals must not reach a half-destroyed page.
    if (m_state)
        disconnect(m_state.get(), nullptr, this, nullptr);
}

void CommunityReportTasksPage::openCase(qint64 caseId)
{
    spawn(openAndReload(this, AppRoutes::communityReportTaskDetailPath(m_communityId, caseId)),
          kTag);
}

void CommunityReportTasksPage::showState()
{
    // The lists are left as they are behind the notice, and nothing below runs for a changed
    // session.
    if (m_state->sessionChanged()) {
        m_body->setCurrentWidget(m_sessionNotice);
        return;
    }
    m_body->setCurrentWidget(m_content);
    const int tab = m_state->tab();
    // Set only on a difference, so a change that began in the bar is not written back to it.
    if (m_tabBar->selectedIndex() != tab)
        m_tabBar->setSelectedIndex(tab);
    m_tabs->setCurrentIndex(tab);
    // With tab 1 of three selected, lists 0 and 2 are emptied and list 1 gets the state's rows.
    // setRows ignores equal rows, so repeating this on each change is cheap.
    for (int i = 0; i < m_lists.size(); ++i) {
        // Only the selected tab holds cases: another tab's never show in it.
        m_lists[i]->setRows(i == tab ? reportTaskRows(*m_state) : std::vector<ReportTaskRow>{});
    }
}

} // namespace orvat

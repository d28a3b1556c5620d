/*
 * Shows a community as one of three stacked bodies (spinner, error block, or list with discussion
 * bar) and connects them to the page state. User actions travel from the header, footer, rows and
 * bar into the state. The state answers in two ways: its changed signal runs sync, which rebuilds
 * what is shown, and its calls through CommunityPageUi open dialogs, sheets, toasts and other
 * pages. The widgets have to exist before the state starts, because sync writes into them. The
 * free coroutines hold the page through QPointer, since it may be destroyed while they wait.
 */
#include "community_detail_page.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/anchored_action_menu.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/moderation/community_moderation_reason_sheet.h"
#include "app/components/share/show_share_options.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/discover/discover_row_parts.h"
#include "app/pages/report/report_target_page.h"
#include "app/viewmodels/community/community_page_state.h"
#include "community_discussion_bar.h"
#include "community_list.h"
#include "framework/async/clock.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <any>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("community.page");

// The parameters are taken by value so that the coroutine frame owns them while the dialog is
// open. Each action carries the bool that becomes the dialog's answer: false for cancel, true for
// delete.
QCoro::Task<std::any> askDelete(QPointer<QWidget> context, QString title, QString message)
{
    auto *dialog = new OrvatAlertDialog(title, message);
    dialog->setObjectName(QStringLiteral("community_delete_dialog"));
    dialog->setTone(OrvatDialogTone::Destructive);
    dialog->addAction(QStringLiteral("取消"), false);
    dialog->addAction(QStringLiteral("删除"), true);
    const QWidget *at = context.data();
    co_return co_await showOrvatDialog(at, dialog);
}

QCoro::Task<bool> runDeleteQuestion(QPointer<QWidget> context, QString title, QString message)
{
    if (!context)
        co_return false;
    const std::any answer = co_await askDelete(context, std::move(title), std::move(message));
    // A dialog that ends without a bool gives a null pointer here, which counts as a refusal, so
    // nothing is deleted without an explicit yes.
    const bool *value = std::any_cast<bool>(&answer);
    co_return value &&*value;
}

// An empty result means that no reason was obtained; it is also the answer when the page is
// already gone before the sheet can open.
QCoro::Task<std::optional<CommunityModerationReason>> runReasonSheet(QPointer<QWidget> context)
{
    if (!context)
        co_return std::nullopt;
    CommunityModerationReasonSheetOptions options;
    options.hide = true;
    QCoro::Task<std::optional<CommunityModerationReason>> asking =
        showCommunityModerationReason(context.data(), std::move(options));
    co_return co_await std::move(asking);
}

QCoro::Task<bool> runReport(QPointer<QWidget> context, ReportTarget target)
{
    if (!context)
        co_return false;
    co_return co_await ReportTargetPage::open(context.data(), std::move(target));
}

// The router's result is dropped. The caller learns just that the push has finished, and a missing
// page or router ends the task at once.
QCoro::Task<> pushLocation(QPointer<QWidget> page, QString location)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    QCoro::Task<std::any> pushing = router->push(location);
    co_await std::move(pushing);
}

QCoro::Task<> popOrHome(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    // When the router has nothing to pop, leaving goes to the home route instead, so the back
    // button still leads somewhere.
    if (router->canPop()) {
        QCoro::Task<bool> popping = router->pop();
        co_await std::move(popping);
        co_return;
    }
    router->go(AppRoutes::home);
}

// Offers a menu with a single entry, the action that applies to this post. The choice is tested
// for presence alone, because there is nothing else to pick, and moderatePost receives the post id
// without the action.
QCoro::Task<> openGovernanceMenu(QPointer<CommunityDetailPage> page, QPointer<QWidget> anchor,
                                 qint64 postId, CommunityGovernance action)
{
    if (!page || !anchor)
        co_return;
    std::vector<AnchoredActionMenuEntry<CommunityGovernance>> entries;
    entries.push_back({action, communityGovernanceLabel(action), QIcon(),
                       action == CommunityGovernance::deleteOwnPost});
    const QWidget *at = anchor.data();
    const QString surfaceKey = QStringLiteral("community_governance_menu");
    QCoro::Task<std::optional<CommunityGovernance>> menu =
        showAnchoredActionMenu(at, std::move(entries), surfaceKey);
    const std::optional<CommunityGovernance> chosen = co_await std::move(menu);
    // The menu may stay open for a long time, so the page is tested again before its state is
    // used. An empty choice means that the menu was closed without picking the entry.
    if (!page || !chosen)
        co_return;
    QCoro::Task<> moderating = page->state().moderatePost(postId);
    co_await std::move(moderating);
}

} // namespace

CommunityDetailPage::CommunityDetailPage(ProviderContainer &container, qint64 communityId,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_communityId(communityId)
{
    setObjectName(QStringLiteral("community_detail_page"));
    setAccessibleName(QStringLiteral("社区"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, OrvatColors::pageBackground);
    setPalette(palette);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_loading = new QWidget(m_stack);
    m_loading->setObjectName(QStringLiteral("community_loading"));
    m_loading->setAccessibleName(QStringLiteral("加载中"));
    auto *loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addWidget(new OrvatImageSpinner(OrvatColors::brand, 28, m_loading), 0,
                             Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    auto *error = new DiscoverStatusBlock(m_stack);
    error->setObjectName(QStringLiteral("community_error"));
    error->set(DiscoverStatusBlock::Mark::failed, QStringLiteral("社区详情暂时加载失败"),
               QStringLiteral("重新加载"));
    error->button()->setObjectName(QStringLiteral("community_reload"));
    // The block is kept as a plain QWidget and its button separately, so the accessors in the
    // header need no knowledge of the block's type.
    m_error = error;
    m_reload = error->button();
    m_stack->addWidget(m_error);

    m_content = new QWidget(m_stack);
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // The row actions are made before m_state exists. That works because their callbacks look at
    // m_state when they run, not when they are created.
    m_list = new CommunityList(makeRowActions(), m_content);
    contentColumn->addWidget(m_list, 1);
    m_bar = new CommunityDiscussionBarWidget(m_content);
    contentColumn->addWidget(m_bar);
    m_stack->addWidget(m_content);

    // CommunityPageUi is a private base, so the conversion has to be written here, inside the
    // class. Passing *this would move it into make_unique, which has no access to that base.
    m_state = std::make_unique<CommunityPageState>(container, communityId,
                                                   static_cast<CommunityPageUi &>(*this));
    connect(m_state.get(), &CommunityPageState::changed, this, &CommunityDetailPage::sync);
    connect(error, &DiscoverStatusBlock::buttonClicked, this,
            [this] { m_state->reloadCommunity(); });

    CommunityHeader *header = m_list->header();
    connect(header, &CommunityHeader::backRequested, this, [this] { m_state->leave(); });
    connect(header, &CommunityHeader::coverChangeRequested, this,
            [this] { spawn(m_state->changeCover(), kTag + QStringLiteral(".cover")); });
    connect(header, &CommunityHeader::shareRequested, this, [this] { m_state->shareCommunity(); });
    connect(header, &CommunityHeader::reportRequested, this,
            [this] { spawn(m_state->reportCommunity(), kTag + QStringLiteral(".report")); });
    connect(header, &CommunityHeader::reportTasksRequested, this,
            [this] { spawn(m_state->openReportTasks(), kTag + QStringLiteral(".tasks")); });
    connect(header, &CommunityHeader::sortSelected, this, [this](int index) {
        // The tab index refers to the order of communitySorts(), the same list the header builds
        // its labels from. An index outside it is ignored.
        if (index >= 0 && index < communitySorts().size())
            m_state->selectSort(communitySorts().at(index).key);
    });
    connect(m_list->footer(), &CommunityListFooter::loadMore, this,
            [this] { spawn(m_state->loadMore(), kTag + QStringLiteral(".more")); });
    m_list->onRefresh = [this] { spawn(m_state->refresh(), kTag + QStringLiteral(".refresh")); };
    connect(m_bar, &CommunityDiscussionBarWidget::used, this,
            [this] { spawn(m_state->useDiscussionBar(), kTag + QStringLiteral(".bar")); });

    // sync returns early until m_started is set, so changes signalled during start() draw nothing.
    // The single call afterwards shows the state that start() left behind.
    m_state->start();
    m_started = true;
    sync();
}

// After the reset m_state is null, and both sync and the row actions test for that, so a late call
// during teardown does nothing.
CommunityDetailPage::~CommunityDetailPage()
{
    // The state goes first: nothing it finishes may reach the widgets below.
    m_state.reset();
}

QWidget *CommunityDetailPage::currentBody() const
{
    return m_stack->currentWidget();
}

// The actions are shared with the list and may outlive the page, so the callbacks that reach the
// page hold a QPointer and test it, and then m_state, on each call.
std::shared_ptr<CommunityRowActions> CommunityDetailPage::makeRowActions()
{
    auto actions = std::make_shared<CommunityRowActions>();
    QPointer<CommunityDetailPage> self(this);
    actions->openPost = [self](const FeedPost &post) {
        if (self && self->m_state)
            self->m_state->openPost(post.id);
    };
    actions->governance = [self](const FeedPost &post, QWidget *anchor) {
        if (!self || !self->m_state)
            return;
        // The permitted action is asked for at the moment of the tap, not when the row was built.
        // A post that is already being moderated opens no menu, which prevents a second request
        // for it.
        const std::optional<CommunityGovernance> action = self->m_state->governanceFor(post);
        if (!action || self->m_state->isModerating(post.id))
            return;
        spawn(openGovernanceMenu(self, QPointer<QWidget>(anchor), post.id, *action),
              kTag + QStringLiteral(".governance"));
    };
    actions->retry = [self] {
        if (self && self->m_state)
            spawn(self->m_state->loadFirstPage(true), kTag + QStringLiteral(".retry"));
    };
    std::shared_ptr<Clock> clock = m_container.read(clockProvider);
    // The lambda keeps its own share of the clock and doesn't need the page. Without a clock it
    // falls back to the system's UTC time.
    actions->now = [clock] { return clock ? clock->nowUtc() : QDateTime::currentDateTimeUtc(); };
    return actions;
}

// Brings the widgets in line with the state and can be called at any time. A failure wins over a
// missing community, so a failed first load shows the error and not the spinner.
void CommunityDetailPage::sync()
{
    if (!m_state || !m_started)
        return;
    const CommunityPageState &state = *m_state;
    const std::optional<CommunitySummary> community = state.community();
    QWidget *body = m_content;
    if (state.communityFailed())
        body = m_error;
    else if (!community)
        body = m_loading;
    if (m_stack->currentWidget() != body)
        m_stack->setCurrentWidget(body);
    // The content needs a community to describe. Without one the list and bar keep their earlier
    // values, hidden behind the spinner or the error.
    if (!community)
        return;

    CommunityHeaderContent header;
    header.community = *community;
    header.owner = state.isOwner();
    header.canShare = state.canShare();
    header.canReport = state.canReport();
    header.coverBusy = state.coverBusy();
    header.reportTasks = state.showsReportTasks();
    // Turns the state's sort key into a tab index, the reverse of the sortSelected handler. If the
    // key sits third in communitySorts(), sortIndex becomes 2.
    for (int i = 0; i < communitySorts().size(); ++i) {
        if (communitySorts().at(i).key == state.sort())
            header.sortIndex = i;
    }
    m_list->header()->setContent(header);
    m_list->setFooter(communityFooter(state));
    m_list->setRows(communityRows(state));
    if (const std::optional<CommunityDiscussionBar> bar = state.discussionBar())
        m_bar->set(*bar, state.membershipBusy());
}

// CommunityPageUi

void CommunityDetailPage::toast(const QString &text, CommunityPageToast kind)
{
    // A kind other than success or error leaves the type empty, and the toast is shown without
    // one.
    std::optional<OrvatToastType> type;
    if (kind == CommunityPageToast::success)
        type = OrvatToastType::Success;
    else if (kind == CommunityPageToast::error)
        type = OrvatToastType::Error;
    OrvatToast::show(this, text, type);
}

// This is a plain function that wraps the page in a QPointer before the coroutine starts. The
// coroutine therefore never holds a raw this across an await; the next three methods follow the
// same pattern.
QCoro::Task<bool> CommunityDetailPage::confirmDelete(QString title, QString message)
{
    return runDeleteQuestion(QPointer<QWidget>(this), std::move(title), std::move(message));
}

QCoro::Task<std::optional<CommunityModerationReason>> CommunityDetailPage::askHoldReason()
{
    return runReasonSheet(QPointer<QWidget>(this));
}

QCoro::Task<bool> CommunityDetailPage::openReport(QString targetType, qint64 targetId,
                                                  QString title)
{
    ReportTarget target;
    target.targetType = std::move(targetType);
    target.targetId = targetId;
    target.title = std::move(title);
    return runReport(QPointer<QWidget>(this), std::move(target));
}

QCoro::Task<> CommunityDetailPage::pushAndWait(QString location)
{
    return pushLocation(QPointer<QWidget>(this), std::move(location));
}

// The pop can destroy this page, so the work runs as a spawned task that holds a QPointer rather
// than as a member coroutine.
void CommunityDetailPage::leave()
{
    spawn(popOrHome(QPointer<QWidget>(this)), kTag + QStringLiteral(".leave"));
}

void CommunityDetailPage::share(QString targetType, qint64 targetId)
{
    ShareTarget target;
    target.type = std::move(targetType);
    target.id = targetId;
    spawn(showShareOptions(this, m_container, target), kTag + QStringLiteral(".share"));
}

} // namespace orvat

/*
 * Shows one reported case and lets the viewer hide the content or refer it to the platform. A
 * stack holds three views: a loading or error line, the case itself and a notice that the session
 * changed. The state object loads and submits; each time it signals a change, showState() picks
 * the view and refills it. Reloads and submissions are spawned as tasks, and their outcome comes
 * back through that same signal. toast() and askReason() put messages and the reason question on
 * screen.
 */
#include "community_report_task_detail_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/moderation/community_moderation_reason_sheet.h"
#include "app/components/moderation/community_report_task_card.h"
#include "app/components/moderation/moderation_timeline.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/viewmodels/community_report_tasks/community_report_task_state.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("moderation.report_task_page");
const OrvatTextStyle statusStyle{13, 600, OrvatColors::brand};
const OrvatTextStyle titleStyle{18, 600, OrvatColors::text};
const OrvatTextStyle bodyStyle{14, 400, OrvatColors::text, 1.4};
const OrvatTextStyle metaStyle{13, 400, OrvatColors::secondaryText, 1.4};

// Goes back one page, or to the home page when there is nothing to pop. The guarded pointer turns
// null if the page is destroyed, and without a page or router nothing happens.
QCoro::Task<> leave(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (!router)
        co_return;
    if (router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    } else {
        router->go(AppRoutes::home);
    }
}

// Takes the task by value, so this coroutine's frame owns it while it runs and the caller need not
// keep it.
QCoro::Task<> awaitWork(QCoro::Task<> work)
{
    co_await std::move(work);
}

} // namespace

CommunityReportTaskDetailPage::CommunityReportTaskDetailPage(ProviderContainer &container,
                                                             qint64 communityId, qint64 caseId,
                                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("community_report_task_detail_page"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // selector names the page, so its children do not pick up the same background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#community_report_task_detail_page { background: %1; }")
                      .arg(OrvatColors::pageBackground.name()));

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("举报处理详情"), this);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(leave(this), kTag); });

    m_body = new QStackedWidget(this);
    m_status = new OrvatListStatus(QStringLiteral("community-report-task-status-line"),
                                   QStringLiteral("community-report-task-retry"), m_body);
    // m_state is created further down. That works because the lambda reads it when the signal
    // fires, not when it is connected.
    connect(m_status, &OrvatListStatus::retryRequested, this,
            [this] { spawn(awaitWork(m_state->reload()), kTag); });
    m_body->addWidget(m_status);

    m_scroll = new OrvatPullRefreshArea(container.read(clockProvider), m_body);
    m_scroll->setObjectName(QStringLiteral("community-report-task-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the page's background show through behind the case.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->onRefresh = [this] { spawn(awaitWork(m_state->reload()), kTag); };
    // Made without a parent, as the scroll area takes ownership in setWidget() below.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("community-report-task-content"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(8);

    // The labels start empty, and showState() fills them once a case is there.
    m_statusLabel = orvatTextLabel(QString(), statusStyle, m_content);
    m_statusLabel->setObjectName(QStringLiteral("community-report-task-status"));
    column->addWidget(m_statusLabel);
    m_title = orvatTextLabel(QString(), titleStyle, m_content);
    m_title->setObjectName(QStringLiteral("community-report-task-title"));
    column->addWidget(m_title);
    m_preview = orvatTextLabel(QString(), bodyStyle, m_content);
    m_preview->setObjectName(QStringLiteral("community-report-task-preview"));
    column->addWidget(m_preview);
    m_reason = orvatTextLabel(QString(), bodyStyle, m_content);
    m_reason->setObjectName(QStringLiteral("community-report-task-reason"));
    column->addWidget(m_reason);
    m_reasonNote = orvatTextLabel(QString(), metaStyle, m_content);
    m_reasonNote->setObjectName(QStringLiteral("community-report-task-reason-note"));
    column->addWidget(m_reasonNote);
    m_caseNumber = orvatTextLabel(QString(), metaStyle, m_content);
    m_caseNumber->setObjectName(QStringLiteral("community-report-task-number"));
    column->addWidget(m_caseNumber);
    column->addSpacing(8);
    // An empty case stands in until showState() sets the real one.
    m_timeline = new ModerationTimeline(ModerationCase{}, m_content);
    column->addWidget(m_timeline);

    m_actions = new QWidget(m_content);
    m_actions->setObjectName(QStringLiteral("community-report-task-actions"));
    auto *actions = new QVBoxLayout(m_actions);
    actions->setContentsMargins(0, 12, 0, 0);
    actions->setSpacing(10);
    m_hide = new QPushButton(QStringLiteral("临时隐藏并提交平台"), m_actions);
    m_hide->setObjectName(QStringLiteral("community-report-task-hide"));
    OrvatTheme::applyButtonVariant(m_hide, OrvatButtonVariant::Filled);
    m_refer = new QPushButton(QStringLiteral("交由平台判断"), m_actions);
    m_refer->setObjectName(QStringLiteral("community-report-task-refer"));
    OrvatTheme::applyButtonVariant(m_refer, OrvatButtonVariant::Outlined);
    // Tells the viewer that a temporary hide is not a platform verdict and does not punish the
    // account by itself. It sits in the same box as the buttons, so it disappears together with
    // them.
    QLabel *note = orvatTextLabel(QString(), metaStyle, m_actions);
    note->setText(QStringLiteral("临时隐藏不代表平台认定违规，账号不会因此自动受罚。"));
    note->setObjectName(QStringLiteral("community-report-task-note"));
    actions->addWidget(m_hide);
    actions->addWidget(m_refer);
    actions->addWidget(note);
    column->addWidget(m_actions);
    // Keeps a short case at the top, since the content is stretched to the viewport's height.
    column->addStretch(1);
    m_scroll->setWidget(m_content);
    m_body->addWidget(m_scroll);

    m_sessionNotice = new OrvatLabel(QStringLiteral("登录状态已变更，请重新进入"), m_body);
    m_sessionNotice->setObjectName(QStringLiteral("community-report-task-session"));
    m_sessionNotice->setAlignment(Qt::AlignCenter);
    m_sessionNotice->setWordWrap(true);
    m_sessionNotice->setFont(OrvatTextStyles::bodyMedium.font());
    m_body->addWidget(m_sessionNotice);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_appBar);
    page->addWidget(m_body, 1);

    // Created after every widget, because showState() touches nearly all of them and is connected
    // to this object's signal right away.
    m_state = std::make_unique<CommunityReportTaskState>(container, *this, communityId, caseId);
    connect(m_state.get(), &CommunityReportTaskState::changed, this,
            &CommunityReportTaskDetailPage::showState);
    // Both buttons take the same path and differ just in the decision string they submit.
    connect(m_hide, &QPushButton::clicked, this,
            [this] { spawn(awaitWork(m_state->submit(QStringLiteral("hide"))), kTag); });
    connect(m_refer, &QPushButton::clicked, this,
            [this] { spawn(awaitWork(m_state->submit(QStringLiteral("refer"))), kTag); });
    // Picks the first view without waiting for a change signal.
    showState();
}

// m_state is a member, so it is destroyed after this body has run. Disconnecting first means a
// late signal cannot call showState() on a page that is being torn down.
CommunityReportTaskDetailPage::~CommunityReportTaskDetailPage()
{
    if (m_state)
        disconnect(m_state.get(), nullptr, this, nullptr);
}

void CommunityReportTaskDetailPage::showState()
{
    // Checked before anything else, so the notice takes precedence over a case or an error that
    // the state still holds. The other views are left as they were.
    if (m_state->sessionChanged()) {
        m_body->setCurrentWidget(m_sessionNotice);
        return;
    }
    const std::optional<ModerationCase> &shown = m_state->shownCase();
    // The pull indicator is for reloading a case already on screen. A first load has no case and
    // uses the loading line instead.
    m_scroll->setRefreshing(m_state->loading() && shown.has_value());
    // The error text appears only when there is no case. If a reload fails while one is shown, the
    // case stays in view.
    if (!shown) {
        if (m_state->loading())
            m_status->showLoading();
        else
            m_status->showText(m_state->error().value_or(QStringLiteral("详情加载失败，请重试")),
                               true);
        m_body->setCurrentWidget(m_status);
        return;
    }
    const ModerationCase &item = *shown;
    m_statusLabel->setText(item.statusLabel());
    m_title->setText(item.title);
    // A hidden label takes no room in the column, so an empty field leaves no gap. The preview and
    // the note are treated the same way.
    m_title->setVisible(!item.title.isEmpty());
    m_preview->setText(item.contentPreview);
    m_preview->setVisible(!item.contentPreview.isEmpty());
    m_reason->setText(CommunityReportTaskCard::reasonLine(item));
    m_reasonNote->setText(item.reasonNote);
    m_reasonNote->setVisible(!item.reasonNote.isEmpty());
    m_caseNumber->setText(QStringLiteral("案件编号：") + QString::number(item.id));
    m_timeline->setCase(item);
    // When the case accepts no decision, the buttons and their note vanish as one. While a
    // submission runs they stay but are disabled, so a second decision cannot be clicked on top of
    // the first.
    m_actions->setVisible(item.canSubmit());
    m_hide->setEnabled(!m_state->submitting());
    m_refer->setEnabled(!m_state->submitting());
    m_body->setCurrentWidget(m_scroll);
}

// Collects the case's texts from top to bottom. A case without title and note gives four lines:
// status, preview, reason and case number, provided those have text.
QStringList CommunityReportTaskDetailPage::lines() const
{
    QStringList out;
    for (const QLabel *label :
         {m_statusLabel, m_title, m_preview, m_reason, m_reasonNote, m_caseNumber}) {
        // isHidden() reports a label's own hidden flag, so the result does not depend on the page
        // being on screen.
        if (!label->isHidden() && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

void CommunityReportTaskDetailPage::toast(const QString &text, ReportTaskToast kind)
{
    // Stays unset for a kind that is neither success nor error, and the toast is then shown
    // without a type.
    std::optional<OrvatToastType> type;
    if (kind == ReportTaskToast::success)
        type = OrvatToastType::Success;
    else if (kind == ReportTaskToast::error)
        type = OrvatToastType::Error;
    OrvatToast::show(this, text, type);
}

// Returns the sheet's task without waiting for it, so the caller awaits the answer. `hide` tells
// the sheet which of the two decisions the reason is for.
QCoro::Task<std::optional<CommunityModerationReason>>
CommunityReportTaskDetailPage::askReason(bool hide)
{
    CommunityModerationReasonSheetOptions options;
    options.hide = hide;
    return showCommunityModerationReason(this, options);
}

} // namespace orvat

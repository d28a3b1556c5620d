/*
 * Follows one moderation case through a provider and shows either a status view or the scrolled
 * case. The constructor builds both views and then subscribes; from there apply() alone decides
 * which one is on top. A reload only invalidates the provider, and its answer returns through the
 * same subscription. The reloading flag ties the two together, so that a loading value caused by
 * the page itself does not bring up the spinner.
 */
#include "content_disposition_page.h"

#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/paged_list/orvat_list_status.h"
#include "app/components/moderation/content_disposition_body.h"
#include "app/constants/orvat_colors.h"
#include "app/stores/community/content_disposition_providers.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"

#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("moderation.disposition_page");

// Holds the page weakly: if it is already destroyed, or no router is found for it, nothing is
// popped.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

} // namespace

ContentDispositionPage::ContentDispositionPage(ProviderContainer &container, qint64 caseId,
                                               QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_caseId(caseId)
{
    setObjectName(QStringLiteral("content_disposition_page"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The id
    // selector below keeps the colour from spreading to the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#content_disposition_page { background: %1; }")
                      .arg(OrvatColors::pageBackground.name()));

    m_appBar = new OrvatSecondaryAppBar(QStringLiteral("内容处置结果"), this);
    connect(m_appBar, &OrvatSecondaryAppBar::backRequested, this,
            [this] { spawn(popPage(this), kTag); });

    m_status = new OrvatListStatus(QStringLiteral("content_disposition_status"),
                                   QStringLiteral("content_disposition_retry"), this);
    connect(m_status, &OrvatListStatus::retryRequested, this, &ContentDispositionPage::reload);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("content_disposition_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    m_stack->addWidget(m_status);
    m_stack->addWidget(m_scroll);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(stackHost, 1);

    // Has to come last, because the callback can run before listen() returns and apply() uses the
    // status view, the stack and the scroll area.
    m_subscription = container.listen(
        authorDispositionProvider(caseId),
        [this](const AsyncValue<ModerationCase> &value) { apply(value); }, Fire::Immediately);
}

ContentDispositionPage::~ContentDispositionPage() = default;

void ContentDispositionPage::reload()
{
    // Set before invalidating, as the loading value may arrive during that call. Without a body
    // there is nothing to keep, so a retry after a failed first load shows the spinner.
    m_reloading = m_body != nullptr;
    m_container.invalidate(authorDispositionProvider(m_caseId));
}

void ContentDispositionPage::apply(const AsyncValue<ModerationCase> &value)
{
    if (value.isLoading()) {
        // An own refresh keeps the case on show; anything else (the first
        // read, another account) shows the spinner.
        if (m_reloading && m_body)
            return;
        m_status->showLoading();
        m_stack->setCurrentWidget(m_status);
        return;
    }
    // Any answer, good or bad, ends the reload, so a later loading value from another cause shows
    // the spinner again.
    m_reloading = false;
    // A finished value that holds nothing counts as a failure too, so value() below is read only
    // when there is one.
    if (value.hasError() || !value.hasValue()) {
        m_status->showText(QStringLiteral("暂时无法查看该处置记录"), true);
        m_stack->setCurrentWidget(m_status);
        return;
    }
    if (m_body) {
        // Refills the existing body, so the scroll area keeps its widget and the refresh
        // connection is made only once.
        m_body->setCase(value.value());
    } else {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("content_disposition_content"));
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        m_body = new ContentDispositionBody(m_container, value.value(), content);
        connect(m_body, &ContentDispositionBody::refreshRequested, this,
                &ContentDispositionPage::reload);
        column->addWidget(m_body);
        // The scroll area stretches its content to the viewport; this takes up the spare height
        // and keeps a short case at the top.
        column->addStretch(1);
        // Comes after the layout is filled, as QScrollArea expects, and hands it ownership of the
        // parentless content.
        m_scroll->setWidget(content);
    }
    m_stack->setCurrentWidget(m_scroll);
}

} // namespace orvat

/*
 * Shows one activity through a stack of three pages: loading, failure and content. update() reads
 * the watched provider and picks the page, handing changed data to showDetail(), which rebuilds
 * the scrolled body, returns to the top and sets up the participation button. The cover header
 * belongs to no layout, so scrolling, resizing and rebuilding must each end in placeHeader().
 * Navigation runs in spawned coroutines that look up the router from the page.
 */
#include "activity_detail_page.h"

#include "activity_cover_header.h"
#include "activity_icons.h"
#include "activity_text.h"
#include "app/api/activity/activity_repository.h"
#include "app/components/common/bars/orvat_divider.h"
#include "app/components/common/bars/orvat_secondary_app_bar.h"
#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/layout/wrap_layout.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_theme.h"
#include "app/constants/routes/app_routes.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("activity.detail");
const QColor kGrey = OrvatColors::secondaryText;
const QColor kGreen = OrvatColors::brand;
const QColor kTint = OrvatColors::brandTint;

// The QPointer is taken by value, so the coroutine keeps its own copy and a page destroyed before
// the lookup reads as null. With no page, no router or nothing to pop it ends without doing
// anything.
QCoro::Task<> popPage(QPointer<QWidget> page)
{
    Router *router = page ? Router::of(page) : nullptr;
    if (router && router->canPop()) {
        auto popping = router->pop();
        co_await std::move(popping);
    }
}

// The location is taken by value because the string in participate() is gone once that method
// returns, while this coroutine may still be suspended.
QCoro::Task<> pushPage(QPointer<QWidget> page, QString location)
{
    if (Router *router = page ? Router::of(page) : nullptr) {
        auto pushing = router->push(location);
        co_await std::move(pushing);
    }
}

// Changes only the Window colour. Auto fill is needed because a plain child widget otherwise
// leaves its background to its parent. The widget is returned so that the call can wrap a new
// expression.
QWidget *filled(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

QLabel *topicPill(const ActivityTopic &topic, QWidget *parent)
{
    auto *pill = orvatTextLabel(QStringLiteral("#") + topic.name, {12, 700, kGreen}, parent);
    pill->setObjectName(QStringLiteral("activity_topic_pill"));
    pill->setWordWrap(false);
    pill->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 5px; "
                                       "padding: 3px 8px; }")
                            .arg(kTint.name(), kGreen.name()));
    return pill;
}

QWidget *ruleRow(int number, const QString &rule, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("activity_rule"));
    auto *layout = new QHBoxLayout(row);
    // The bottom margin is the gap between rules, since the column holding these rows has a
    // spacing of 0.
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(10);
    auto *badge = orvatTextLabel(QString::number(number), {11, 700, kGreen}, row);
    badge->setWordWrap(false);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(22, 22);
    // The radius of 11 is half the badge's 22 px side, which makes it a circle.
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 11px; }")
            .arg(kTint.name(), kGreen.name()));
    // Held at the top so that the number stays beside the first line when the rule wraps.
    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addWidget(new SpacedTextLabel(rule, {14, 400, kGrey, 1.45}, row), 1);
    return row;
}

} // namespace

ActivityDetailPage::ActivityDetailPage(ProviderContainer &container, qint64 activityId,
                                       QWidget *parent)
    : QWidget(parent)
    , m_watcher(this, [this] { update(); })
    , m_activityId(activityId)
    , m_stack(new QStackedWidget(this))
    , m_loading(new QWidget(m_stack))
    , m_failure(new QWidget(m_stack))
    , m_retry(new QPushButton(QStringLiteral("活动加载失败，点击重试"), m_failure))
    , m_content(new QWidget(m_stack))
    , m_scroll(new QScrollArea(m_content))
    , m_header(new ActivityCoverHeader(m_content))
    , m_participate(new QPushButton(m_content))
{
    setObjectName(QStringLiteral("activity_detail_page"));
    setAccessibleName(QStringLiteral("活动详情"));
    filled(this, OrvatColors::pageBackground);
    m_watcher.useContainer(container);

    // The loading and failure pages each need a bar of their own, as a widget has one parent. The
    // content page has none and uses the header's back button.
    const auto backBar = [this](QWidget *parent) {
        auto *bar = new OrvatSecondaryAppBar(QString(), parent);
        connect(bar, &OrvatSecondaryAppBar::backRequested, this,
                [this] { spawn(popPage(this), kTag); });
        return bar;
    };
    auto *loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(backBar(m_loading));
    auto *spinner = new OrvatImageSpinner(kGreen, 32, m_loading);
    spinner->setAccessibleName(QStringLiteral("正在加载"));
    loading->addWidget(spinner, 1, Qt::AlignCenter);

    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->addWidget(backBar(m_failure));
    m_retry->setObjectName(QStringLiteral("activity_retry"));
    OrvatTheme::applyButtonVariant(m_retry, OrvatButtonVariant::Filled);
    m_retry->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Only invalidates the provider that update() watches, under the same id. The visible page
    // changes through the watcher, not here.
    connect(m_retry, &QPushButton::clicked, this,
            [this] { m_watcher.container().invalidate(activityDetailProvider(m_activityId)); });
    failure->addWidget(m_retry, 1, Qt::AlignCenter);

    // The header lies over the scroll area's top; the body leaves it room.
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_scroll->setObjectName(QStringLiteral("activity_scroll"));
    // The body follows the viewport's width, so long texts wrap and the disabled horizontal bar is
    // not missed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->addWidget(m_scroll, 1);
    auto *bottom = new QWidget(m_content);
    auto *bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 16, 16, 16);
    m_participate->setObjectName(QStringLiteral("activity_participate"));
    OrvatTheme::applyButtonVariant(m_participate, OrvatButtonVariant::Filled);
    m_participate->setIconSize(QSize(20, 20));
    connect(m_participate, &QPushButton::clicked, this, &ActivityDetailPage::participate);
    bottomLayout->addWidget(m_participate);
    content->addWidget(bottom);
    connect(m_header, &ActivityCoverHeader::backRequested, this,
            [this] { spawn(popPage(this), kTag); });
    // The order matters: setScrollOffset() settles the header's height, which placeHeader() then
    // reads through currentHeight().
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        m_header->setScrollOffset(value);
        placeHeader();
    });
    // Needed for wheel events, which eventFilter() hands to the scroll area.
    m_header->installEventFilter(this);
    // The stack sizes the content page after it first shows it.
    m_content->installEventFilter(this);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failure);
    m_stack->addWidget(m_content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // Comes last because update() works on the stack, the header, the scroll area and the button,
    // which must all be set up by then.
    m_watcher.updateNow();
}

ActivityDetailPage::~ActivityDetailPage() = default;

// Reads the state back from the stack instead of keeping a flag, so the answer cannot differ from
// the page on display. Anything but the failure and content pages counts as loading.
ActivityDetailPage::Shown ActivityDetailPage::shown() const
{
    if (m_stack->currentWidget() == m_failure)
        return Shown::failure;
    if (m_stack->currentWidget() == m_content)
        return Shown::content;
    return Shown::loading;
}

// An existing entry wins over canParticipate: whoever has taken part is led to the entry even when
// joining is no longer possible. The label, the icon, the enabled state and the click all go
// through this choice, so they agree.
ActivityDetailPage::Participation ActivityDetailPage::participationOf(const ActivityDetail &detail)
{
    if (detail.currentEntryPostId)
        return Participation::viewEntry;
    return detail.canParticipate ? Participation::join : Participation::blocked;
}

QString ActivityDetailPage::participationLabel(const ActivityDetail &detail)
{
    switch (participationOf(detail)) {
    case Participation::viewEntry:
        return QStringLiteral("查看我的参与动态");
    case Participation::join:
        return QStringLiteral("立即参与");
    case Participation::blocked:
        // Only the blocked case goes on past the switch. A missing reason and one of spaces alike
        // end in the default text, while a real one is shown trimmed.
        break;
    }
    // A blank reason would leave the button without a word.
    const QString reason = detail.participationBlockReason.value_or(QString()).trimmed();
    return reason.isEmpty() ? QStringLiteral("暂不可参与") : reason;
}

void ActivityDetailPage::update()
{
    const AsyncValue<ActivityDetail> &state = m_watcher.watch(activityDetailProvider(m_activityId));
    state.when(
        [this](const ActivityDetail &detail) {
            // The same data arriving again leaves the body alone, so the reader keeps the scroll
            // position. This also holds when a loading or failure page was shown in between,
            // because m_shown is not cleared.
            if (!m_shown || *m_shown != detail)
                showDetail(detail);
            m_stack->setCurrentWidget(m_content);
        },
        [this](std::exception_ptr) { m_stack->setCurrentWidget(m_failure); },
        [this] { m_stack->setCurrentWidget(m_loading); });
}

// Builds a new body for each change instead of updating labels, because the topics, the summary
// and the number of rules can differ between two results.
void ActivityDetailPage::showDetail(const ActivityDetail &detail)
{
    m_shown = detail;
    m_header->setCoverUrl(detail.coverUrl);

    // Created without a parent: setWidget() below takes ownership and deletes the previous body,
    // so pointers to its labels must not be kept across a call.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("activity_body"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This empty space scrolls away at the pace the header shrinks. At a scroll value of 100 the
    // info block starts at y = 120, just where the header ends; beyond 164 the header stays at 56
    // and the block slides under it.
    column->addSpacing(ActivityCoverHeader::expandedHeight);

    auto *info = filled(new QWidget(m_body), OrvatColors::surface);
    info->setObjectName(QStringLiteral("activity_info"));
    auto *infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(16, 16, 16, 16);
    infoColumn->setSpacing(10);
    // An empty pills widget would still cost the column's 10 px spacing, so it is left out
    // altogether, as is an empty summary further down.
    if (!detail.topics.isEmpty()) {
        auto *pills = new QWidget(info);
        auto *wrap = new WrapLayout(6, 6, pills);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const ActivityTopic &topic : detail.topics)
            wrap->addWidget(topicPill(topic, pills));
        infoColumn->addWidget(pills);
    }
    auto *title = new SpacedTextLabel(detail.title, {22, 800, OrvatColors::text}, info);
    title->setObjectName(QStringLiteral("activity_title"));
    infoColumn->addWidget(title);
    auto *dates = new QWidget(info);
    auto *datesRow = new QHBoxLayout(dates);
    datesRow->setContentsMargins(0, 0, 0, 0);
    datesRow->setSpacing(4);
    // The icon gets no accessible name, as the label beside it already says what the row is about.
    datesRow->addWidget(new ActivityIconWidget(ActivityIcon::calendar, kGrey, 15, {}, dates), 0,
                        Qt::AlignVCenter);
    auto *time = orvatTextLabel(QStringLiteral("活动时间：") + activityDateLabel(detail.startsAt) +
                                    QStringLiteral(" - ") + activityDateLabel(detail.endsAt),
                                {13, 600, kGrey}, dates);
    time->setObjectName(QStringLiteral("activity_time"));
    datesRow->addWidget(time, 1);
    infoColumn->addWidget(dates);
    infoColumn->addWidget(new OrvatDivider(Qt::Horizontal, info));
    if (!detail.summary.isEmpty()) {
        auto *summary = new SpacedTextLabel(detail.summary, {15, 600, OrvatColors::text}, info);
        summary->setObjectName(QStringLiteral("activity_summary"));
        infoColumn->addWidget(summary);
    }
    auto *body = new SpacedTextLabel(detail.content, {14, 400, OrvatColors::text, 1.55}, info);
    body->setObjectName(QStringLiteral("activity_content"));
    infoColumn->addWidget(body);
    column->addWidget(info);

    auto *rules = new QWidget(m_body);
    rules->setObjectName(QStringLiteral("activity_rules"));
    auto *rulesColumn = new QVBoxLayout(rules);
    rulesColumn->setContentsMargins(16, 16, 16, 16);
    rulesColumn->setSpacing(0);
    auto *heading = orvatTextLabel(QStringLiteral("活动规则"), {17, 700, OrvatColors::text}, rules);
    rulesColumn->addWidget(heading);
    rulesColumn->addSpacing(12);
    if (detail.rules.isEmpty()) {
        rulesColumn->addWidget(
            orvatTextLabel(QStringLiteral("暂无补充规则"), {14, 400, kGrey}, rules));
    } else {
        int number = 1;
        for (const QString &rule : detail.rules)
            rulesColumn->addWidget(ruleRow(number++, rule, rules));
    }
    rulesColumn->addSpacing(12);
    auto *topic = orvatTextLabel(QStringLiteral("参与主话题  #") + detail.participationTopic.name,
                                 {15, 700, kGreen}, rules);
    topic->setObjectName(QStringLiteral("activity_participation_topic"));
    rulesColumn->addWidget(topic);
    column->addWidget(rules);
    // Takes up the spare height of a short activity; otherwise the sections would be stretched to
    // fill the viewport.
    column->addStretch(1);
    m_scroll->setWidget(m_body);

    const Participation participation = participationOf(detail);
    m_participate->setText(participationLabel(detail));
    m_participate->setIcon(activityIcon(
        participation == Participation::viewEntry ? ActivityIcon::viewEntry : ActivityIcon::compose,
        Qt::white));
    // A blocked button stays visible, since its label is where the reason is read. Disabling it
    // also makes the icon engine draw the icon paler.
    m_participate->setEnabled(participation != Participation::blocked);
    // The scroll bar emits valueChanged only if the value really changes. A page already at the
    // top would give no signal, so the header is reset and placed explicitly as well.
    m_scroll->verticalScrollBar()->setValue(0);
    m_header->setScrollOffset(0);
    placeHeader();
}

void ActivityDetailPage::participate()
{
    // The button is connected before any activity has arrived, so there may be nothing to act on.
    if (!m_shown)
        return;
    // The decision is made again from m_shown, which showDetail() replaces together with the
    // label, so the click does what the button says.
    const ActivityDetail &detail = *m_shown;
    QString location;
    switch (participationOf(detail)) {
    case Participation::viewEntry:
        // viewEntry is returned only when the id is set, so the dereference has a value.
        location = AppRoutes::postDetailPath(*detail.currentEntryPostId);
        break;
    case Participation::join: {
        AppRoutes::PublishOptions options;
        options.activityId = detail.id;
        options.activityTopicId = detail.participationTopic.id;
        options.activityTopicName = detail.participationTopic.name;
        location = AppRoutes::publishPostPath(options);
        break;
    }
    case Participation::blocked:
        return;
    }
    spawn(pushPage(this, location), kTag);
}

void ActivityDetailPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content page may get its new size separately from this widget; eventFilter() then places
    // the header again.
    placeHeader();
}

bool ActivityDetailPage::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel over the cover scrolls the page under it.
    if (watched == m_content && event->type() == QEvent::Resize)
        placeHeader();
    if (watched == m_header && event->type() == QEvent::Wheel) {
        // The header is a sibling of the scroll area, not a child, so the wheel would not reach
        // the viewport by itself. Returning true stops the header from handling the event a second
        // time.
        QCoreApplication::sendEvent(m_scroll->viewport(), event);
        return true;
    }
    // The content page's resize is only observed and still goes on to the page itself.
    return QWidget::eventFilter(watched, event);
}

// Spans the content page but leaves the vertical scroll bar free: a page 400 px wide with a
// visible 12 px bar gives a header of 388. The width is held at 0 or more for a page narrower than
// the bar. Raising keeps the header above the scroll area it overlaps.
void ActivityDetailPage::placeHeader()
{
    const int scrollBar =
        m_scroll->verticalScrollBar()->isVisible() ? m_scroll->verticalScrollBar()->width() : 0;
    m_header->setGeometry(0, 0, std::max(m_content->width() - scrollBar, 0),
                          m_header->currentHeight());
    m_header->raise();
}

// Collects from the current body, so the fixed headings and the rule numbers are included, while
// the button and the header are not. The list is empty until a first activity has arrived; after a
// later failure it still holds the last one's texts.
QStringList ActivityDetailPage::texts() const
{
    QStringList texts;
    if (!m_body)
        return texts;
    for (const QLabel *label : m_body->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

} // namespace orvat

/*
 * Shows a paged list of service segments and opens one when its row or button is activated. The
 * list draws on a shared paging state, which reads its pages through companionHistoryProvider, and
 * it binds each record to a reusable row widget. Opening runs a coroutine under the action guard,
 * waits for the pushed route to finish and then invalidates the provider. Callbacks and coroutines
 * hold the page through a QPointer and test it before use, as the page may be destroyed while they
 * are pending.
 */
#include "companion_history_page.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/paged_list/orvat_paged_list.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion_history/companion_history.h"
#include "app/utils/action_guard.h"
#include "companion_history_look.h"
#include "companion_history_providers.h"
#include "framework/async/spawn.h"
#include "framework/routing/router.h"
#include "framework/state/provider_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.history_page");

// Centres the content once the list is wider than maxContentWidth. A width of 1000 gives (1000 -
// 720) / 2 = 140 on each side; at 720 or less the result is clamped to 0, so a narrow list uses
// its full width.
QMargins insetsFor(int width)
{
    const int side = std::max(0, (width - CompanionHistoryPage::maxContentWidth) / 2);
    return QMargins(side, 6, side, 12);
}

// Takes the state by value: the coroutine's frame then shares ownership, and the state outlives a
// page that is closed while the refresh runs.
QCoro::Task<> refreshList(std::shared_ptr<OrvatPagedListState> state)
{
    co_await state->refresh();
}

QString agreedTime(const CompanionServiceHistory &row)
{
    return companionTime(row.startAt) + QStringLiteral("\n至 ") + companionTime(row.endAt);
}

QString rowText(const CompanionServiceHistory &row)
{
    return row.productTitle + QStringLiteral("，") + companionHistoryStatus(row.status);
}

} // namespace

CompanionHistoryRow::CompanionHistoryRow(std::function<void(const QString &)> open, QWidget *parent)
    : QWidget(parent)
    , m_openSegment(std::move(open))
    , m_title(orvatSelectableText(QString(), OrvatTextStyles::bodyLarge))
    , m_badge(new CompanionBadge(QString()))
    , m_time(orvatSelectableText(QString(), OrvatTextStyles::bodyMedium))
    , m_pay(orvatSelectableText(QString(), OrvatTextStyles::bodyMedium))
    , m_appeal(orvatSelectableText(QString(), OrvatTextStyles::bodySmall))
    , m_open(new QPushButton(QStringLiteral("查看服务记录")))
{
    setObjectName(QStringLiteral("companion-history-row"));
    m_title->setObjectName(QStringLiteral("companion-history-title"));
    m_badge->setObjectName(QStringLiteral("companion-history-status"));
    m_time->setObjectName(QStringLiteral("companion-history-time"));
    m_pay->setObjectName(QStringLiteral("companion-history-pay"));
    m_appeal->setObjectName(QStringLiteral("companion-history-appeal"));
    m_open->setObjectName(QStringLiteral("companion-history-open"));
    m_open->setAccessibleName(m_open->text());
    styleCompanionButton(m_open, CompanionButtonLook::Outlined);
    // The row has no id until its first bind(), and the callback may be empty; a click does
    // nothing in either case. The id is read at click time, so a reused row opens the segment it
    // shows now.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (!m_id.isEmpty() && m_openSegment)
            m_openSegment(m_id);
    });

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(m_title, 1);
    headerRow->addWidget(m_badge, 0, Qt::AlignTop);

    auto *panel = new CompanionPanel;
    panel->addFullWidthChild(header);
    panel->addFullWidthChild(m_time);
    panel->addFullWidthChild(m_pay);
    panel->addFullWidthChild(m_appeal);
    panel->addChild(m_open);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->addWidget(panel);
}

// Overwrites everything the previous segment left in the widget, including the id that the button
// opens. Every field has to be set here on each call, or a reused row would mix two segments.
void CompanionHistoryRow::bind(const CompanionServiceHistory &row)
{
    m_id = row.id;
    // Sets the accessible name along with the text, so a screen reader does not announce the
    // previous segment's value.
    const auto set = [](QLabel *label, const QString &text) {
        label->setText(text);
        label->setAccessibleName(text);
    };
    set(m_title, row.productTitle);
    m_badge->setLabel(companionHistoryStatus(row.status));
    set(m_time, agreedTime(row));
    set(m_pay, QStringLiteral("本段约定报酬 ") + companionMoney(row.providerIncomeMinor));
    // The server lists the latest appeal first.
    const QString appeal = row.appeals.isEmpty()
                               ? QString()
                               : QStringLiteral("最近申诉：") +
                                     companionHistoryAppealStatus(row.appeals.first().status);
    set(m_appeal, appeal);
    // A segment without appeals hides the label, so it takes no space in the panel.
    m_appeal->setVisible(!appeal.isEmpty());
    // The list measures the row right after binding: drop the heights the
    // layouts cached for the row's last segment.
    for (QWidget *w = m_appeal; w && w != parentWidget(); w = w->parentWidget()) {
        // The walk starts at the appeal label and climbs through the panel up to and including
        // this row. Each level has its own cached size, so invalidating the label alone would
        // leave the outer layouts with the old height.
        w->updateGeometry();
        if (w->layout())
            w->layout()->invalidate();
    }
    setAccessibleName(rowText(row));
}

QString CompanionHistoryRow::statusLabel() const
{
    return m_badge->label();
}

QString CompanionHistoryRow::timeText() const
{
    return m_time->text();
}

QString CompanionHistoryRow::payText() const
{
    return m_pay->text();
}

QString CompanionHistoryRow::appealText() const
{
    return m_appeal->text();
}

CompanionHistoryPage::CompanionHistoryPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_guard(std::make_unique<ActionGuard>(*container.read(clockProvider)))
{
    setObjectName(QStringLiteral("companion-history-page"));
    m_refresh = companionHistoryRefreshButton(QStringLiteral("刷新服务记录"));
    m_refresh->setObjectName(QStringLiteral("companion-history-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this, &CompanionHistoryPage::refresh);

    // The paging state asks for pages by cursor. A missing cursor becomes an empty string, which
    // the loader treats as the first page. The last function tells the reader which field
    // identifies a row.
    m_state = std::make_shared<OrvatPagedListState>(providerPages(
        container,
        [](const PageCursor &cursor) {
            return companionHistoryProvider(cursor.value_or(QString()));
        },
        cursorPageReader<CompanionServiceHistoryPage>(
            [](const CompanionServiceHistory &row) { return row.id; })));
    QPointer<CompanionHistoryPage> self(this);
    auto *list = new OrvatPagedList<CompanionServiceHistory>(
        m_state, OrvatWidgetRows<CompanionServiceHistory, CompanionHistoryRow>{
                     .create =
                         [self](QWidget *parent) {
                             return new CompanionHistoryRow(
                                 [self](const QString &id) {
                                     if (self)
                                         self->open(id);
                                 },
                                 parent);
                         },
                     .bind = [](CompanionHistoryRow &row,
                                const CompanionServiceHistory &item) { row.bind(item); },
                     .text = rowText});
    list->setObjectName(QStringLiteral("companion-history-list"));
    list->setAccessibleName(QStringLiteral("我的服务记录"));
    list->setEmptyText(QStringLiteral("暂无历史服务记录"));
    list->setClock(container.read(clockProvider).get());
    list->setInsets(insetsFor(list->width()));
    // The page listens to the list's resize events, since the side insets depend on the list's
    // width and not on the page's.
    list->installEventFilter(this);
    list->onItemActivated([self](const CompanionServiceHistory &row) {
        if (self)
            self->open(row.id);
    });
    m_list = list;

    m_scaffold = new CompanionScaffold(QStringLiteral("我的服务记录"), list, {m_refresh});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

CompanionHistoryPage::~CompanionHistoryPage() = default;

// The work is started and not awaited, so the call returns before the list has new data.
void CompanionHistoryPage::refresh()
{
    spawn(refreshList(m_state), kTag);
}

// The guard receives a function and not a running task, so openDetail starts only if the guard
// calls it. The lambda holds copies of the pointer and the path and needs nothing from this call's
// stack.
void CompanionHistoryPage::open(const QString &segmentId)
{
    QPointer<CompanionHistoryPage> self(this);
    const QString location = AppRoutes::companionHistoryDetailPath(segmentId);
    spawn(m_guard->run([self, location] { return openDetail(self, location); }), kTag);
}

// Static, with its arguments taken by value: after the suspension nothing may rely on `this`,
// because the page can be gone by then. Hence `self` is tested once before the router is looked up
// and again after the route returns. Without a page or a router it ends before pushing anything.
QCoro::Task<> CompanionHistoryPage::openDetail(QPointer<CompanionHistoryPage> self,
                                               QString location)
{
    Router *router = self ? Router::of(self) : nullptr;
    if (!router)
        co_return;
    auto pushed = router->push(location);
    co_await std::move(pushed);
    // Back on the list: an appeal filed meanwhile shows in its row.
    if (self)
        self->m_container.invalidate(companionHistoryProvider);
}

// Changes the insets only when the side value differs from the one kept in the "companionSide"
// property. Going from 400 to 700 wide leaves both at 0 and does nothing, while 800 gives 40 and
// is applied. A property that was never set reads as 0.
bool CompanionHistoryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize) {
        const QMargins insets = insetsFor(static_cast<QResizeEvent *>(event)->size().width());
        if (m_list->property("companionSide").toInt() != insets.left()) {
            m_list->setProperty("companionSide", insets.left());
            m_list->setInsets(insets);
        }
    }
    // The event is passed on to the base class, so the list still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace orvat

/*
 * Shows one booking as a column of sections with an action bar, and keeps it fresh. The booking
 * provider drives the display: its listener calls bookingChanged(), which leads to show() and
 * buildSections(), or to showState() while there is no settled value. Pulling, F5, returning to
 * the app and the ticker all go through refresh(), which shares one running loadLatest() among its
 * callers. The command runner's listener raises a dialog for failed commands on direct demands.
 * Coroutines hold the page through a QPointer and test it after waiting, since the page may close
 * meanwhile.
 */
#include "companion_booking_detail_page.h"

#include "app/components/common/image/orvat_image_spinner.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_snack_bar.h"
#include "app/components/common/paged_list/orvat_pull_refresh_area.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/companion/companion_section_title.h"
#include "app/components/companion_order/companion_booking_actions.h"
#include "app/components/companion_order/companion_command_calls.h"
#include "app/components/companion_order/companion_order_lifecycle.h"
#include "app/components/companion_order/companion_order_state.h"
#include "app/components/companion_sections/companion_booking_sections.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_labels.h"
#include "companion_booking_refresh.h"
#include "companion_cancellation_section.h"
#include "companion_record_rows.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/widgets/provider_watcher.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.booking.page");
constexpr int kMaxWidth = 720;

// The colour goes through the palette and the font through setFont(), so both must be taken from
// the style here; wrapping is on by default and callers turn it off where a text must stay on one
// line.
QLabel *textLine(const QString &text, const OrvatTextStyle &style, QWidget *parent = nullptr)
{
    auto *label = new OrvatLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(text);
    return label;
}

QPushButton *textButton(const QString &text, QWidget *parent = nullptr)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 0;"
                                         " text-align: left; }")
                              .arg(OrvatColors::brand.name()));
    return button;
}

// A panel of a title and rows that take the panel's whole width.
CompanionPanel *rowsPanel(const QString &title, const QList<QWidget *> &rows)
{
    auto *panel = new CompanionPanel({new CompanionSectionTitle(title)});
    for (QWidget *row : rows)
        panel->addFullWidthChild(row);
    return panel;
}

QWidget *costPanel(const CompanionBooking &booking)
{
    QList<QWidget *> children;
    for (const auto &row : companionCostRows(booking)) {
        // A row without an amount is a plain note across the full width; the others become a label
        // and an amount side by side.
        if (row.amount.isEmpty()) {
            children.append(textLine(row.label, OrvatTextStyles::bodyLarge));
            continue;
        }
        auto *line = new QWidget;
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        const OrvatTextStyle style = row.emphasised ? OrvatTextStyles::bodyLarge.withWeight(700)
                                                    : OrvatTextStyles::bodyMedium;
        // The label has the stretch and may wrap, while the amount keeps its natural width on one
        // line, so a long label never breaks a sum in two.
        layout->addWidget(textLine(row.label, style), 1);
        auto *amount = textLine(row.amount, style);
        amount->setWordWrap(false);
        layout->addWidget(amount);
        line->setAccessibleName(row.label + QLatin1Char(' ') + row.amount);
        children.append(line);
    }
    auto *panel = rowsPanel(QStringLiteral("费用明细"), children);
    panel->setObjectName(QStringLiteral("companion-booking-costs"));
    return panel;
}

QString beijingOrPending(const std::optional<QDateTime> &instant)
{
    return companionTime(instant);
}

// A booking's trip changes, read on their own.
class ChangesList : public QWidget
{
public:
    ChangesList(ProviderContainer &container, QString bookingId,
                std::function<void(const QString &)> open)
        : m_container(container)
        , m_bookingId(std::move(bookingId))
        , m_open(std::move(open))
        , m_watcher(this, [this] { update(); })
    {
        setObjectName(QStringLiteral("companion-booking-changes"));
        m_watcher.useContainer(container);
        new QVBoxLayout(this);
        layout()->setContentsMargins(0, 0, 0, 0);
        // Has to be the last step: update() adds its body to layout(), and the watcher needs its
        // container before it can watch.
        m_watcher.updateNow();
    }

private:
    // Replaces the whole body on each change. It ends as an error with a retry button, a spinner
    // while there is no value, nothing for an empty list, or one row per change.
    void update()
    {
        // A local copy, so the page pointer taken from it below stays valid until the end of the
        // function.
        const auto changes = m_watcher.watch(companionChangesProvider(m_bookingId));
        // Deleting the widget also takes it out of the layout. On the first run the pointer is
        // null and the delete does nothing.
        delete m_body;
        m_body = new QWidget(this);
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, 0, 0, 0);
        layout()->addWidget(m_body);
        // An error counts only once no reload is running. After a retry the code goes on to the
        // kept value or the spinner, so the old message does not linger.
        if (changes.hasError() && !changes.isLoading()) {
            auto *retry = textButton(QStringLiteral("重新加载"));
            connect(retry, &QPushButton::clicked, this,
                    [this] { m_container.invalidate(companionChangesProvider(m_bookingId)); });
            column->addWidget(new CompanionPanel(
                {textLine(companionErrorText(changes.error()), OrvatTextStyles::bodyMedium),
                 retry}));
            return;
        }
        const auto *page = changes.valueOrNull();
        if (!page) {
            auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 20);
            spinner->setAccessibleName(QStringLiteral("加载中"));
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            return;
        }
        if (page->items.isEmpty())
            return;
        QList<QWidget *> rows;
        for (const auto &change : page->items) {
            const QString detail = beijingOrPending(change.startAt) + QStringLiteral(" · ") +
                                   QString::number(change.durationMinutes) + QStringLiteral("分钟");
            auto *row = new CompanionRecordRow(QStringLiteral("行程变更 · ") +
                                                   companionChangeStatus(change.status),
                                               detail, QStringLiteral("查看变更详情"));
            // Built now and captured by value, because the change it comes from is gone by the
            // time the row is clicked.
            const QString location = AppRoutes::companionChangeDetailPath(m_bookingId, change.id);
            connect(row, &QAbstractButton::clicked, this, [this, location] { m_open(location); });
            rows.append(row);
        }
        auto *panel = new CompanionPanel;
        for (QWidget *row : rows)
            panel->addFullWidthChild(row);
        column->addWidget(panel);
    }

    // Held by reference, so the container has to outlive this list.
    ProviderContainer &m_container;
    QString m_bookingId;
    std::function<void(const QString &)> m_open;
    // Declared after the container, id and callback, so it is constructed after them and destroyed
    // before them.
    ProviderWatcher m_watcher;
    QWidget *m_body = nullptr;
};

QCoro::Task<> pushLocation(QPointer<QWidget> context, QString location)
{
    co_await GuardedNavigation::pushGuarded(context, location);
}

} // namespace

CompanionBookingDetailPage::CompanionBookingDetailPage(ProviderContainer &container,
                                                       QString bookingId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_bookingId(std::move(bookingId))
{
    setObjectName(QStringLiteral("companion-booking-page"));
    // Lets the page itself take keyboard focus, which it needs for keyPressEvent() to receive F5.
    setFocusPolicy(Qt::StrongFocus);

    m_stack = new QStackedWidget;
    m_spinner = new QWidget;
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    auto *spinner = new OrvatImageSpinner(OrvatColors::brand, 28, m_spinner);
    spinner->setAccessibleName(QStringLiteral("加载中"));
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    spinnerLayout->addStretch(1);

    m_errorPage = new QWidget;
    auto *errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setContentsMargins(16, 16, 16, 16);
    m_errorText = textLine(QString(), OrvatTextStyles::bodyMedium);
    m_errorText->setObjectName(QStringLiteral("companion-booking-error"));
    auto *retry = textButton(QStringLiteral("↻ 重新加载"));
    retry->setObjectName(QStringLiteral("companion-booking-retry"));
    retry->setAccessibleName(QStringLiteral("重新加载"));
    connect(retry, &QPushButton::clicked, this,
            [this] { m_container.invalidate(companionBookingProvider(m_bookingId)); });
    errorLayout->addWidget(new CompanionPanel({m_errorText, retry}));
    errorLayout->addStretch(1);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("companion-booking-column"));
    m_column->setMaximumWidth(kMaxWidth);
    auto *columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(16, 12, 16, 24);
    auto *centred = new QWidget;
    auto *centring = new QHBoxLayout(centred);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    // The large stretch gives the column nearly all the width until its maximum stops it, and the
    // two side stretches then share the rest. In a viewport 1000 wide the column gets 720 and each
    // side 140.
    centring->addWidget(m_column, 1000);
    centring->addStretch(1);
    m_area = new OrvatPullRefreshArea(container.read(clockProvider));
    m_area->setObjectName(QStringLiteral("companion-booking-scroll"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setWidget(centred);
    QPointer<CompanionBookingDetailPage> self(this);
    // m_pulling is set before refresh() so that the end of loadLatest() knows to turn the
    // indicator off. If a reload is already running, the pull joins it and ends with it.
    m_area->onRefresh = [self] {
        if (!self)
            return;
        self->m_pulling = true;
        self->m_area->setRefreshing(true);
        self->refresh();
    };

    m_stack->addWidget(m_spinner);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(m_area);

    m_scaffold = new CompanionScaffold(companionOrderDetailTitleUnloaded(), m_stack);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // Fires at once, so bookingChanged() runs inside this constructor. The stack, its pages, the
    // scroll area and the scaffold must all exist before this line.
    m_bookingSubscription = m_container.listen(
        companionBookingProvider(m_bookingId),
        [self](const auto &...) {
            if (self)
                self->bookingChanged();
        },
        Fire::Immediately);
    m_runnerSubscription = m_container.listen(companionCommandsProvider, [self](const auto &...) {
        if (self)
            self->runnerChanged();
    });
    // The lifecycle can be null, in which case returning to the app triggers no reload.
    if (AppLifecycle *lifecycle = m_container.read(appLifecycleProvider)) {
        connect(lifecycle, &AppLifecycle::stateChanged, this, [this](AppLifecycleState state) {
            // Only the step from not resumed to resumed reloads; a repeated resumed signal does
            // nothing.
            const bool wasResumed = m_appResumed;
            m_appResumed = state == AppLifecycleState::Resumed;
            if (m_appResumed && !wasResumed)
                refresh();
        });
    }
    // The ticker gets its facts and its reload as callbacks, so each decision uses the page's
    // state at that moment and its reloads share refresh() with the others.
    m_ticker = std::make_unique<CompanionRefreshTicker>(
        m_container.read(clockProvider), [this] { return refreshFacts(); }, [this] { refresh(); });
}

CompanionBookingDetailPage::~CompanionBookingDetailPage() = default;

// Null until a booking has been shown. show() replaces the object when the booking changes, so
// don't keep the pointer across a reload.
const CompanionBooking *CompanionBookingDetailPage::shownBooking() const
{
    return m_shown.get();
}

QString CompanionBookingDetailPage::title() const
{
    return m_shown ? companionOrderDetailTitle(m_shown->status, m_shown->viewerRole)
                   : companionOrderDetailTitleUnloaded();
}

bool CompanionBookingDetailPage::showsSpinner() const
{
    return m_stack->currentWidget() == m_spinner;
}

bool CompanionBookingDetailPage::showsError() const
{
    return m_stack->currentWidget() == m_errorPage;
}

// Keeps to one reload at a time: while one is in flight, every caller gets the same task and waits
// for the same end. loadLatest() clears m_inflight as it finishes.
SharedTask<> CompanionBookingDetailPage::refresh()
{
    if (m_inflight)
        return *m_inflight;
    // A QCoro task starts running as soon as it is created, so loadLatest() may already have
    // finished and cleared m_inflight here. Storing a finished task would make every later
    // refresh() return it and load nothing.
    SharedTask<> task(loadLatest(this));
    // A reload that ended at once (nothing to await) leaves nothing in flight.
    if (!task.isDone())
        m_inflight = task;
    return task;
}

// Reloads in a fixed order: cancellation requests where they apply, the booking, then the payment
// attempt if one is open, and the booking once more after that. It stays in flight until the
// booking has settled.
QCoro::Task<> CompanionBookingDetailPage::loadLatest(QPointer<CompanionBookingDetailPage> self)
{
    // The container, id and booking are taken before the first wait, as the page may be gone after
    // it. The shared pointer keeps this booking alive even when show() puts a newer one in its
    // place.
    ProviderContainer *container = &self->m_container;
    const QString id = self->m_bookingId;
    const std::shared_ptr<const CompanionBooking> shown = self->m_shown;
    // Only a booking that is not a direct demand, seen by its buyer or provider, has its
    // cancellation requests reloaded.
    if (shown && !shown->isDirectDemand() &&
        (shown->viewerRole == QLatin1String("buyer") ||
         shown->viewerRole == QLatin1String("provider")))
        container->invalidate(companionCancellationRequestsProvider(id));
    const bool checks = shown && CompanionPaymentChecks::applies(*shown);
    std::optional<QString> attempt;
    if (checks) {
        // The attempt remembered for this booking goes first. Without one, the first open attempt
        // in the list is used: with A closed, B open and C open, it is B.
        attempt = companionPendingPaymentOf(*container, id);
        if (!attempt) {
            for (const auto &payment : shown->paymentAttempts) {
                if (payment.isOpen()) {
                    attempt = payment.id;
                    break;
                }
            }
        }
    }
    // Sent before the payment query so that the booking reload does not have to wait for it.
    container->invalidate(companionBookingProvider(id));
    if (attempt) {
        // Marked before the wait, because the reload just started can bring bookingChanged() to
        // checkOpenAttempts() meanwhile, which asks m_checks what is still due.
        self->m_checks.markSent(*attempt);
        try {
            const CompanionPayment payment = co_await readCompanionPayment(container, *attempt);
            static const QStringList settled{"SUCCEEDED", "CLOSED", "FAILED",
                                             "succeeded", "closed", "failed"};
            // Only a settled status, in either spelling, drops the remembered attempt. With any
            // other status it stays, and the next refresh asks about it again.
            if (self && settled.contains(payment.status))
                forgetCompanionPendingPayment(*container, id);
        } catch (...) {
            if (self)
                self->snack(companionErrorText(std::current_exception()));
        }
        // Covers both ways out of the block above, as the page may have closed during the query
        // whether it succeeded or threw.
        if (!self)
            co_return;
        // The first reload may have read the booking before the payment query ended, so it is read
        // again to pick up what the query changed.
        container->invalidate(companionBookingProvider(id));
    }
    try {
        // The value is not used here, because the listener shows it. The wait keeps the task in
        // flight, and the pull indicator turning, until the booking has loaded or failed.
        co_await container->read(companionBookingProvider(id).future());
    } catch (...) {
        // The page shows the failure itself.
    }
    if (!self)
        co_return;
    // From here on refresh() starts a new reload instead of joining this one.
    self->m_inflight.reset();
    if (self->m_pulling) {
        self->m_pulling = false;
        self->m_area->setRefreshing(false);
    }
}

void CompanionBookingDetailPage::bookingChanged()
{
    const auto value = m_container.read(companionBookingProvider(m_bookingId));
    // A reload may still carry the previous value, so loading and failed states are left to
    // showState(). Open payment attempts are thus checked against fresh bookings only.
    if (!value.isLoading() && value.hasValue() && !value.hasError()) {
        const CompanionBooking &booking = value.value();
        show(booking);
        checkOpenAttempts(booking);
        return;
    }
    showState();
}

void CompanionBookingDetailPage::showState()
{
    const auto value = m_container.read(companionBookingProvider(m_bookingId));
    // A settled failure replaces even a booking already on screen, and hides the bar so that no
    // action is offered under the error text.
    if (value.hasError() && !value.isLoading()) {
        m_errorText->setText(companionErrorText(value.error()));
        m_errorText->setAccessibleName(m_errorText->text());
        m_stack->setCurrentWidget(m_errorPage);
        if (m_bar)
            m_bar->hide();
        return;
    }
    // A reload keeps what is shown; the spinner only stands in for nothing.
    if (m_shown && m_stack->currentWidget() == m_area)
        return;
    // Reached when the content is not on screen, for example after a retry from the error page. If
    // the provider still has the earlier booking, it returns at once while the reload goes on.
    if (const auto *kept = value.valueOrNull()) {
        show(*kept);
        return;
    }
    m_stack->setCurrentWidget(m_spinner);
}

// Rebuilds the sections only when the booking differs from the one shown, so a reload that brings
// the same data leaves the widgets alone.
void CompanionBookingDetailPage::show(const CompanionBooking &booking)
{
    const bool unchanged = m_shown && *m_shown == booking;
    if (!unchanged) {
        // A new object, not a change to the old one, because a running loadLatest() may still hold
        // the previous booking.
        m_shown = std::make_shared<const CompanionBooking>(booking);
        // title() reads m_shown, so this must follow the assignment.
        m_scaffold->setTitle(title());
        // A direct demand reports command errors in a dialog instead.
        m_scaffold->setErrorBanner(booking.isDirectDemand() ? CompanionErrorBanner::Hidden
                                                            : CompanionErrorBanner::Shown);
        if (!m_bar) {
            // The frame owns the bar from now on; it hides itself when empty.
            m_bar = new CompanionBookingActions(m_container, booking, CompanionActionsForm::Bar);
            m_scaffold->setBottom(m_bar);
        } else {
            m_bar->setBooking(booking);
        }
        buildSections(booking);
    }
    // Outside the block above on purpose of state: showState() may have hidden the bar for an
    // error, and an unchanged booking must bring it back.
    if (m_bar)
        m_bar->setVisible(!m_bar->isEmpty());
    m_stack->setCurrentWidget(m_area);
}

// Throws away the old sections and builds new ones in the order given by
// companionBookingSections(). Only the cancellation and action widgets are carried over, and the
// scroll position is restored at the end.
void CompanionBookingDetailPage::buildSections(const CompanionBooking &booking)
{
    QScrollBar *scroll = m_area->verticalScrollBar();
    // Saved first, because removing the sections shrinks the scroll range and can pull the value
    // down.
    const int keptScroll = scroll->value();
    // The kept widgets leave the old sections before those go.
    if (m_cancellation)
        m_cancellation->setParent(this);
    if (m_panel)
        m_panel->setParent(this);
    delete m_sectionsHolder;
    // Its pointers refer to widgets that went with the old holder, so it must not be read before
    // it is filled again.
    m_sections.clear();
    m_sectionsHolder = new QWidget(m_column);
    auto *column = new QVBoxLayout(m_sectionsHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const auto kind : companionBookingSections(booking)) {
        if (QWidget *widget = buildSection(kind, booking)) {
            column->addWidget(widget);
            // The two kept widgets can have nothing to show for this booking. buildSection() has
            // just given them the new booking, so the tests see current content; hidden ones are
            // still entered in m_sections.
            bool shown = true;
            if (widget == m_cancellation)
                shown = m_cancellation->hasContent();
            else if (widget == m_panel)
                shown = !m_panel->isEmpty();
            widget->setVisible(shown);
            m_sections.insert(kind, widget);
        }
    }
    column->addStretch(1);
    // The cast is valid because the constructor gives m_column a QVBoxLayout.
    static_cast<QVBoxLayout *>(m_column->layout())->addWidget(m_sectionsHolder);
    // Shown now, not on a later turn, so the layout below measures it.
    m_sectionsHolder->show();
    ++m_sectionBuilds;
    // The reader stays where they were: lay out now, then put the bar back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The scroll bar limits the value to its new range: a kept position of 900 on a page that now
    // scrolls to 600 ends at 600.
    scroll->setValue(keptScroll);
}

// Makes a new widget for each kind, except for the cancellation and action sections, which are
// created once and then given the new booking. The caller puts the result in the layout and skips
// null.
QWidget *CompanionBookingDetailPage::buildSection(CompanionBookingSection kind,
                                                  const CompanionBooking &booking)
{
    using S = CompanionBookingSection;
    // Copied into the click handlers below. It holds a QPointer, so a late call does nothing once
    // the page is gone.
    auto openLater = [self = QPointer<CompanionBookingDetailPage>(this)](const QString &location) {
        if (self)
            self->open(location);
    };
    switch (kind) {
    case S::Status:
        return new CompanionBookingStatusSection(booking);
    case S::CandidateProvider:
    case S::Provider: {
        bool numeric = false;
        // A missing or non-numeric id leaves numeric false, and the section gets no user id: "42"
        // gives 42, while an empty text gives none.
        const qint64 userId = booking.providerUserId.value_or(QString()).toLongLong(&numeric);
        // The profile is dereferenced without a test, so companionBookingSections() may list these
        // two kinds only for a booking that has one. The same holds for the review further down.
        return new CompanionProviderSection(*booking.providerProfile, booking.providerName,
                                            numeric ? std::optional<qint64>(userId) : std::nullopt);
    }
    case S::Summary:
        return new CompanionBookingSummarySection(booking);
    // Both kinds give the same panel; they differ only in where the section order places it.
    case S::CostBeforeService:
    case S::CostAfterService:
        return costPanel(booking);
    case S::Contact: {
        QList<QWidget *> children{new CompanionSectionTitle(QStringLiteral("集合与联系"))};
        if (!booking.providerName.isEmpty())
            children.append(textLine(QStringLiteral("服务人员：") + booking.providerName,
                                     OrvatTextStyles::bodyMedium));
        if (!booking.contactName.isEmpty())
            children.append(textLine(QStringLiteral("现场联系人：") + booking.contactName,
                                     OrvatTextStyles::bodyMedium));
        if (!booking.contactPhone.isEmpty())
            children.append(textLine(QStringLiteral("联系电话：") + booking.contactPhone,
                                     OrvatTextStyles::bodyMedium));
        // The hint and the chat button belong together and appear only when the booking allows
        // messages.
        if (booking.can(QStringLiteral("messages"))) {
            children.append(textLine(QStringLiteral("请在服务沟通中确认集合位置和到达安排。"),
                                     OrvatTextStyles::bodySmall));
            auto *chat = new QPushButton(QStringLiteral("💬 服务沟通"));
            chat->setAccessibleName(QStringLiteral("服务沟通"));
            const QString location = AppRoutes::companionMessagesPath(booking.id);
            connect(chat, &QPushButton::clicked, this,
                    [openLater, location] { openLater(location); });
            children.append(chat);
        }
        return companionPanelOf(children);
    }
    case S::Lifecycle:
        // The time is read once per build, so the lifecycle view reflects the moment the sections
        // were made.
        return new CompanionOrderLifecycle(
            companionLifecycleView(booking, m_container.read(clockProvider)->nowUtc()));
    case S::Cancellation:
        // Kept across rebuilds. buildSections() moves it out of the old holder before deleting
        // that, so this pointer stays good.
        if (!m_cancellation)
            m_cancellation = new CompanionCancellationSection(m_container, booking);
        else
            m_cancellation->setBooking(booking);
        return m_cancellation;
    case S::Actions:
        if (!m_panel)
            m_panel = new CompanionBookingActions(m_container, booking, CompanionActionsForm::Panel,
                                                  CompanionMainActionPlace::InBar);
        else
            m_panel->setBooking(booking);
        return m_panel;
    case S::Rules: {
        QList<QWidget *> children{new CompanionSectionTitle(QStringLiteral("服务与退改规则"))};
        if (!booking.rules.isEmpty())
            children.append(textLine(booking.rules, OrvatTextStyles::bodyMedium));
        // Added whether or not there are rules, so the panel shows at least the booking number.
        children.append(
            textLine(QStringLiteral("预约编号 ") + booking.id, OrvatTextStyles::labelSmall));
        return companionPanelOf(children);
    }
    case S::Disputes:
        return new CompanionDisputesSection(
            booking.disputes, booking.viewerRole == QLatin1String("buyer"),
            [openLater, id = booking.id](const CompanionDispute &dispute) {
                openLater(AppRoutes::companionDisputeDetailPath(id, dispute.id));
            });
    case S::Payments: {
        QList<QWidget *> children;
        for (const auto &payment : booking.paymentAttempts) {
            QString detail = companionPaymentStatus(payment.status);
            // An attempt tied to a trip change is marked as a price difference, which tells it
            // apart from a payment for the booking itself.
            if (payment.changeId)
                detail += QStringLiteral(" · 行程变更差额");
            auto *row = new CompanionRecordRow(companionPaymentChannelName(payment.channel) +
                                                   QStringLiteral(" · ") +
                                                   companionMoney(payment.amountMinor),
                                               detail, QStringLiteral("查看详情"));
            const QString location = AppRoutes::companionPaymentDetailPath(booking.id, payment.id);
            connect(row, &QAbstractButton::clicked, this,
                    [openLater, location] { openLater(location); });
            children.append(row);
        }
        auto *panel = rowsPanel(QStringLiteral("付款记录"), children);
        panel->setObjectName(QStringLiteral("companion-booking-payments"));
        return panel;
    }
    case S::Refunds: {
        QList<QWidget *> children;
        for (const auto &refund : booking.refunds) {
            auto *row =
                new CompanionRecordRow(companionMoney(refund.amountMinor) + QStringLiteral(" · ") +
                                           companionRefundStatus(refund.status),
                                       refund.reason, QStringLiteral("›"));
            const QString location = AppRoutes::companionRefundDetailPath(booking.id, refund.id);
            connect(row, &QAbstractButton::clicked, this,
                    [openLater, location] { openLater(location); });
            children.append(row);
        }
        auto *panel = rowsPanel(QStringLiteral("退款进度"), children);
        panel->setObjectName(QStringLiteral("companion-booking-refunds"));
        return panel;
    }
    case S::Replacements: {
        auto *button = textButton(QStringLiteral("人员替换确认"));
        const QString location =
            AppRoutes::companionReplacements + QStringLiteral("?booking_id=") + booking.id;
        connect(button, &QPushButton::clicked, this,
                [openLater, location] { openLater(location); });
        return button;
    }
    case S::Changes:
        // Made anew on each build. It watches the changes by itself, so they can load, fail and be
        // retried without rebuilding the other sections.
        return new ChangesList(m_container, booking.id, openLater);
    case S::Review: {
        auto *panel = new CompanionPanel({new CompanionSectionTitle(QStringLiteral("本单评价")),
                                          new CompanionReviewContent(*booking.review)});
        return panel;
    }
    case S::Timeline: {
        QList<CompanionTimelineList::Entry> entries;
        entries.reserve(booking.events.size());
        for (const auto &event : booking.events)
            entries.append({event.label, companionTime(event.createdAt)});
        return rowsPanel(QStringLiteral("预约记录"),
                         {new CompanionTimelineList(std::move(entries))});
    }
    case S::Help: {
        auto *button = textButton(QStringLiteral("求助与平台客服"));
        connect(button, &QPushButton::clicked, this,
                [openLater] { openLater(AppRoutes::mineHelp); });
        return button;
    }
    }
    // Reached only for a kind without a case above; buildSections() then leaves that section out.
    return nullptr;
}

void CompanionBookingDetailPage::checkOpenAttempts(const CompanionBooking &booking)
{
    for (const QString &attempt : m_checks.due(booking)) {
        // A busy runner would turn the check away: leave it for the next value.
        if (companionRunnerBusy(m_container))
            return;
        // Marked before the spawn, since the query starts at once and its result leads to another
        // booking value and back to this function. The busy test repeats for each attempt because
        // the query just spawned may occupy the runner.
        m_checks.markSent(attempt);
        spawn(checkAttempt(this, attempt), kTag);
    }
}

QCoro::Task<> CompanionBookingDetailPage::checkAttempt(QPointer<CompanionBookingDetailPage> self,
                                                       QString attemptId)
{
    ProviderContainer *container = &self->m_container;
    const QString id = self->m_bookingId;
    // No payment means the query gave no result, and the check ends without a message or a reload.
    const auto payment = co_await runCompanionPaymentQuery(container, attemptId);
    if (!payment || !self)
        co_return;
    self->snack(companionPaymentStatus(payment->status));
    // The booking is read again so that its payment rows and status match the answer just shown.
    container->invalidate(companionBookingProvider(id));
}

void CompanionBookingDetailPage::runnerChanged()
{
    const std::exception_ptr error = companionRunnerError(m_container);
    // Only direct demands get the dialog, as show() hides the scaffold's error banner for them.
    // Other bookings report the error in that banner.
    if (!error || m_errorDialogShowing || !m_shown || !m_shown->isDirectDemand())
        return;
    // Set before the timer fires, so further runner changes in between don't queue a second dialog
    // for the same failure.
    m_errorDialogShowing = true;
    QPointer<CompanionBookingDetailPage> self(this);
    // Opens the dialog on a later turn of the event loop, after this listener has returned. With
    // the page as context, the timer is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [self, error] {
        if (self)
            spawn(showCommandError(self, error), kTag);
    });
}

QCoro::Task<>
CompanionBookingDetailPage::showCommandError(QPointer<CompanionBookingDetailPage> self,
                                             std::exception_ptr error)
{
    auto *dialog = new OrvatAlertDialog(QStringLiteral("操作未完成"), companionErrorText(error));
    dialog->addAction(QStringLiteral("知道了"));
    co_await showOrvatDialog(self.data(), dialog);
    if (!self)
        co_return;
    self->m_errorDialogShowing = false;
    // Dismisses the error only if it is still the one that was shown. Equal exception pointers
    // mean the same exception object, so a newer failure is not wiped out by closing an older
    // dialog.
    if (companionRunnerError(self->m_container) == error)
        dismissCompanionRunnerError(self->m_container);
}

bool CompanionBookingDetailPage::isCurrent() const
{
    const NavigatorStack *stack = NavigatorStack::of(this);
    const QWidget *top = stack ? stack->topPage() : nullptr;
    // The top page may be this widget or a wrapper around it, so both count.
    if (!top || (top != this && !top->isAncestorOf(this)))
        return false;
    const Router *router = Router::of(this);
    // Compares the path alone, so a query string in the location makes no difference. Both tests
    // must pass: on top of its own stack, and the router standing at this booking.
    return router &&
           QUrl(router->location()).path() == AppRoutes::companionBookingPath(m_bookingId);
}

CompanionRefreshFacts CompanionBookingDetailPage::refreshFacts() const
{
    const auto value = m_container.read(companionBookingProvider(m_bookingId));
    CompanionRefreshFacts facts;
    facts.appResumed = m_appResumed;
    facts.topRoute = isCurrent();
    facts.bookingLoaded = value.hasValue();
    facts.bookingLoading = value.isLoading();
    facts.bookingFailed = value.hasError();
    facts.runnerBusy = companionRunnerBusy(m_container);
    // hasValue() is tested first, as value() may only be read when there is one. Without a booking
    // the order counts as not terminal.
    facts.terminal = value.hasValue() && companionOrderIsTerminal(value.value());
    return facts;
}

void CompanionBookingDetailPage::open(const QString &location)
{
    spawn(pushLocation(this, location), kTag);
}

void CompanionBookingDetailPage::snack(const QString &text)
{
    OrvatSnackBar::show(this, text);
}

void CompanionBookingDetailPage::keyPressEvent(QKeyEvent *event)
{
    // F5 joins a running reload like any other trigger. Accepting the event stops it from
    // travelling on to the parent; other keys get the default handling.
    if (event->key() == Qt::Key_F5) {
        refresh();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace orvat

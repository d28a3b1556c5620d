/*
 * Shows a service person's schedule for one month and lets them declare or remove the time they
 * can be booked. update() watches the month's provider and the command runner; loaded data goes
 * through the async view to build(), which keeps the entries and creates the grid and the day
 * list. Choosing a day only redraws from those entries, while another month moves the watch to
 * another provider. Adding and removing run as coroutines that hold m_busy, ask in a modal, send a
 * command and then invalidate the affected providers. m_selected is meant to lie in m_month, and
 * the methods that change either keep them together.
 */
#include "companion_calendar_page.h"

#include "app/api/companion/companion_commands.h"
#include "app/api/companion/companion_provider_month.h"
#include "app/api/companion/companion_provider_state.h"
#include "app/api/companion/companion_providers.h"
#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_async.h"
#include "app/components/companion/companion_badge.h"
#include "app/components/companion/companion_button_look.h"
#include "app/components/companion/companion_panel.h"
#include "app/components/companion/companion_scaffold.h"
#include "app/components/navigation/guarded_navigation.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/companion/companion_provider_display.h"
#include "app/pages/companion/provider/companion_provider_widgets.h"
#include "companion_calendar_grid.h"
#include "companion_calendar_rules.h"
#include "companion_date_range_sheet.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <algorithm>

namespace orvat {

namespace {

const QString kTag = QStringLiteral("companion.calendar_page");
const QColor kAvailableColor = OrvatColors::brand;
const QColor kReservedColor{0xD9, 0x77, 0x06};
constexpr int kMaxWidth = 720;

QLabel *text(const QString &value, const OrvatTextStyle &style, const QString &name = {})
{
    return companionProviderText(value, style, name);
}

// The arguments are taken by value because the coroutine outlives the call that binds them. The
// key comes last, so runAdd() can bind the rest and leave that one to the command runner.
QCoro::Task<> addRun(std::shared_ptr<CompanionRepository> repository, QString start, QString end,
                     QString key)
{
    co_await repository->addAvailableDateRange(start, end, key);
}

QCoro::Task<> removeRun(std::shared_ptr<CompanionRepository> repository, QString id, qint64 version,
                        QString key)
{
    co_await repository->removeCalendar(id, version, key);
}

// The result is wrapped in std::any for the guarded modal. runAdd() casts it back to exactly
// std::optional<CompanionDateRange>, so the type here and the one there have to change together;
// an empty std::any counts as cancelled.
QCoro::Task<std::any> rangeSheet(QPointer<QWidget> context, QDate first, QDate initial, QDate last)
{
    if (!context)
        co_return std::any();
    const std::optional<CompanionDateRange> range =
        co_await showCompanionDateRangeSheet(context.data(), first, initial, last);
    co_return std::any(range);
}

// The second argument of addAction() is the answer for that button. runRemove() reads it as a bool
// and goes on only for true, so a dialog that ends without an answer keeps the entry.
QCoro::Task<std::any> askRemoval(QPointer<QWidget> context, QString title, QString message)
{
    if (!context)
        co_return std::any();
    auto *dialog = new OrvatAlertDialog(title, message);
    dialog->addAction(QStringLiteral("保留"), false);
    dialog->addAction(QStringLiteral("确认移除"), true);
    co_return co_await showOrvatDialog(context.data(), dialog);
}

QCoro::Task<> scheduleError(QPointer<QWidget> context, QString message)
{
    if (!context)
        co_return;
    auto *dialog = new OrvatAlertDialog(QStringLiteral("排期操作未完成"), message);
    dialog->addAction(QStringLiteral("知道了"));
    co_await showOrvatDialog(context.data(), dialog);
}

OrvatIconButton *iconButton(CompanionCalendarGlyph glyph, const QString &tooltip,
                            const QString &name)
{
    auto *button = new OrvatIconButton(OrvatGlyph::Back, tooltip);
    // Replaces the glyph given to the constructor, so that one has no effect on what is shown.
    button->setCustomIcon(companionCalendarIcon(glyph, OrvatColors::text));
    button->setObjectName(name);
    button->setAccessibleName(tooltip);
    return button;
}

// A coloured dot and its label.
QWidget *legendItem(const QColor &color, const QString &label)
{
    auto *item = new QWidget;
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto *dot = new OrvatLabel;
    dot->setFixedSize(8, 8);
    // A radius of 4 is half the label's side of 8, which turns the square into a circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(color.name()));
    dot->setAccessibleName(QString());
    row->addWidget(dot);
    row->addWidget(text(label, OrvatTextStyles::bodySmall));
    return item;
}

} // namespace

// Sets the day and the month first, then builds the widgets, and starts the watcher at the end.
// The lambdas connected here read m_month when they run, so refresh and retry act on the month
// then shown.
CompanionCalendarPage::CompanionCalendarPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(this, [this] { update(); })
{
    setObjectName(QStringLiteral("companion_calendar_page"));
    m_watcher.useContainer(container);
    // The page opens on today, and the month follows from it.
    m_selected = today();
    m_month = companionMonthOf(m_selected);

    m_refresh = companionProviderRefreshButton(QStringLiteral("刷新排期"),
                                               QStringLiteral("calendar-refresh"));
    connect(m_refresh, &OrvatIconButton::clicked, this,
            [this] { m_container.invalidate(companionProviderMonthProvider(m_month)); });

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("calendar-column"));
    // The cap works with the surrounding horizontal layout: a widget that has reached its maximum
    // width is placed in the middle of the space left to it.
    column->setMaximumWidth(kMaxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 12, 16, 24);
    layout->setSpacing(12);

    auto *notice = companionPanelOf(
        {text(QStringLiteral("本月排期尚未完整显示"), OrvatTextStyles::bodyLarge),
         text(QStringLiteral("记录较多，未显示的时段也可能已有预约。请在服务订单中核对安排，"
                             "联系平台处理剩余排期。"),
              OrvatTextStyles::bodySmall)});
    // update() looks the notice up by this name, so the two must match.
    notice->setObjectName(QStringLiteral("calendar-incomplete"));
    notice->hide();
    layout->addWidget(notice);

    auto *bar = new QHBoxLayout;
    m_previous = iconButton(CompanionCalendarGlyph::Previous, QStringLiteral("上一月"),
                            QStringLiteral("calendar-previous"));
    m_next = iconButton(CompanionCalendarGlyph::Next, QStringLiteral("下一月"),
                        QStringLiteral("calendar-next"));
    m_monthLabel = text(QString(), OrvatTextStyles::titleMedium, QStringLiteral("calendar-month"));
    m_monthLabel->setAlignment(Qt::AlignCenter);
    connect(m_previous, &OrvatIconButton::clicked, this,
            [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &OrvatIconButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    bar->addWidget(m_previous);
    bar->addWidget(m_monthLabel, 1);
    bar->addWidget(m_next);
    layout->addLayout(bar);

    m_view = new CompanionAsync;
    m_view->setObjectName(QStringLiteral("calendar-month-view"));
    m_view->setRetry([this] { m_container.invalidate(companionProviderMonthProvider(m_month)); });
    layout->addWidget(m_view);
    layout->addStretch(1);

    auto *centre = new QWidget;
    auto *centred = new QHBoxLayout(centre);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(column);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("calendar-scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centre);

    auto *bottom = new QWidget;
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(16, 8, 16, 8);
    bottomColumn->setSpacing(6);
    m_add = new QPushButton(QStringLiteral("设置可接时段"));
    m_add->setObjectName(QStringLiteral("calendar-add"));
    m_add->setAccessibleName(m_add->text());
    m_add->setIcon(companionCalendarIcon(CompanionCalendarGlyph::Add, OrvatColors::surface));
    styleCompanionButton(m_add, CompanionButtonLook::Filled);
    connect(m_add, &QPushButton::clicked, this, &CompanionCalendarPage::addRange);
    bottomColumn->addWidget(m_add);
    bottomColumn->addWidget(
        text(QStringLiteral("未设置可接时段时，默认全天可接；全部移除后也恢复全天。有设置时按所选"
                            "日期接单，包含首尾日期全天，已有预约不能重复接单。"),
             OrvatTextStyles::bodySmall));

    m_scaffold = new CompanionScaffold(QStringLiteral("我的排期"), scroll, {m_refresh}, bottom,
                                       CompanionErrorBanner::Hidden);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_scaffold);
    // Runs update(), which uses the add button, the month label, the async view and the notice
    // found among the page's children. It therefore has to wait until they exist and the scaffold
    // ties them to the page.
    m_watcher.updateNow();

    // An error another page left in the runner is not this page's to show.
    QPointer<CompanionCalendarPage> self(this);
    // Queued, so it runs from the event loop after the constructor has returned; the guarded
    // pointer covers a page deleted before then.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->m_container.read(companionCommandsProvider.notifier()).dismissError();
        },
        Qt::QueuedConnection);
}

CompanionCalendarPage::~CompanionCalendarPage() = default;

CompanionMonthGrid *CompanionCalendarPage::grid() const
{
    return m_grid.data();
}

// The day is derived from UTC for Shanghai, so the device's own time zone plays no part. At 17:00
// UTC on the 31st it is already 01:00 on the 1st there, and that is the day returned.
QDate CompanionCalendarPage::today() const
{
    return companionShanghaiToday(m_container.read(clockProvider)->nowUtc());
}

// Selects the first day of the month, also when that month is already shown. In that case the
// entries at hand are enough and only the grid and the day list are redrawn. Otherwise updateNow()
// runs update(), which watches the new month's provider.
void CompanionCalendarPage::showMonth(QDate month)
{
    const QDate first = companionMonthOf(month);
    m_selected = first;
    if (first == m_month) {
        refreshGrid();
        fillDay();
        return;
    }
    m_month = first;
    m_watcher.updateNow();
}

void CompanionCalendarPage::selectDay(QDate day)
{
    // A day outside the shown month is ignored, as m_entries holds nothing reliable for it.
    // Picking the same day again returns early too and leaves its cards in place.
    if (companionMonthOf(day) != m_month || day == m_selected)
        return;
    m_selected = day;
    refreshGrid();
    fillDay();
}

// Runs when a watched provider changes and when updateNow() is called. Both providers are watched
// anew on each run, which is how a changed m_month takes effect.
void CompanionCalendarPage::update()
{
    // Stored before the view gets its value, because build() leads to fillDay(), which reads the
    // flag for the new remove buttons.
    m_commandRunning = m_watcher.watch(companionCommandsProvider).isLoading();
    m_add->setEnabled(!m_commandRunning);
    m_monthLabel->setText(companionCalendarMonthLabel(m_month));
    m_monthLabel->setAccessibleName(m_monthLabel->text());
    const AsyncValue<CompanionPage<CompanionCalendarEntry>> value =
        m_watcher.watch(companionProviderMonthProvider(m_month));
    const CompanionPage<CompanionCalendarEntry> *page = value.valueOrNull();
    auto *notice = findChild<QWidget *>(QStringLiteral("calendar-incomplete"));
    // A next cursor on a loaded page means that the month holds more records than were fetched.
    // While loading, the notice stays hidden even if an earlier page is still at hand.
    notice->setVisible(!value.isLoading() && page && page->nextCursor.has_value());
    m_view->setValue(
        value, [this](const CompanionPage<CompanionCalendarEntry> &data) { return build(data); });
    // Buttons that already exist are not created again when only the command state changes, so
    // they are found by the prefix fillDay() gives them and switched here.
    const auto removes =
        findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^calendar-remove-")));
    for (QPushButton *remove : removes)
        remove->setEnabled(!m_commandRunning);
}

// Keeps the entries and whether they are complete, so that later day changes need no provider. The
// returned widget has no parent yet; the async view that asked for it takes it from here.
QWidget *CompanionCalendarPage::build(const CompanionPage<CompanionCalendarEntry> &page)
{
    m_entries = page.items;
    m_complete = !page.nextCursor.has_value();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *grid = new CompanionMonthGrid(m_month, Qt::Sunday, QStringLiteral("calendar-day-"));
    grid->setObjectName(QStringLiteral("calendar-grid"));
    // Room for the dots and padding plus one text line: 24 + 1.4 * 14 = 43.6, rounded up to 44 so
    // the line is not cut.
    grid->setRowHeight(int(std::ceil(24 + 1.4 * 14)));
    connect(grid, &CompanionMonthGrid::dayActivated, this, &CompanionCalendarPage::selectDay);
    // m_grid and m_dayColumn must point to the new widgets before refreshGrid() and fillDay() run
    // below, since both work through these members and not through arguments.
    m_grid = grid;
    column->addWidget(grid);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    legend->addWidget(legendItem(kAvailableColor, QStringLiteral("可接单")));
    legend->addWidget(legendItem(kReservedColor, QStringLiteral("已有预约")));
    legend->addStretch(1);
    column->addLayout(legend);

    auto *day = new QWidget;
    day->setObjectName(QStringLiteral("calendar-day-list"));
    auto *dayColumn = new QVBoxLayout(day);
    dayColumn->setContentsMargins(0, 0, 0, 0);
    dayColumn->setSpacing(10);
    m_dayColumn = dayColumn;
    column->addWidget(day);

    refreshGrid();
    fillDay();
    return content;
}

void CompanionCalendarPage::refreshGrid()
{
    // No month has been built yet, for instance while the first load is running; build() calls
    // this again once there is a grid.
    if (!m_grid)
        return;
    const QDate selected = m_selected;
    const QHash<QDate, CompanionDayKinds> kinds = companionCalendarMonthKinds(m_entries, m_month);
    // Capturing `kinds` by reference is fine because the grid calls the lambda before setLook()
    // returns. A day without entries gets a default value, and `enabled` keeps its default of
    // true, so days without entries and past days can be chosen as well.
    m_grid->setLook([selected, &kinds](QDate day) {
        const CompanionDayKinds kind = kinds.value(day);
        CompanionDayLook look;
        look.chosen = day == selected;
        look.available = kind.available;
        look.reserved = kind.reserved;
        return look;
    });
}

// Empties the day list and fills it again for m_selected: title, then a card per entry or a panel
// saying there is none, then the closing note. It reads only m_entries, m_complete and
// m_commandRunning, so it can run without a reload.
void CompanionCalendarPage::fillDay()
{
    if (!m_dayColumn)
        return;
    // takeAt() hands the layout item to the caller, which must delete it, while the widget is a
    // separate object. Spacing has an item but no widget, hence the inner check. deleteLater()
    // waits for the event loop, so a widget whose signal is still being handled is not destroyed
    // under it.
    while (QLayoutItem *item = m_dayColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once: the new day's widgets take its names.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    m_dayColumn->addWidget(text(companionCalendarDayTitle(m_selected), OrvatTextStyles::titleMedium,
                                QStringLiteral("calendar-day-title")));
    const QList<CompanionCalendarEntry> entries =
        companionCalendarDayEntries(m_entries, m_selected);
    // The wording depends on m_complete. With the whole month loaded, no entry means no schedule
    // that day; with records still missing, the panel only says that none was found among those
    // loaded, since the day may well be taken.
    if (entries.isEmpty()) {
        auto *empty = companionPanelOf(
            m_complete
                ? QList<QWidget *>{text(QStringLiteral("当天暂无排期"), OrvatTextStyles::bodyLarge),
                                   text(QStringLiteral("未设置可接日期或已全部移除时，默认全天可接"
                                                       "；有设置时按所选日期接单。"),
                                        OrvatTextStyles::bodySmall)}
                : QList<QWidget *>{text(QStringLiteral("当前已加载记录中未找到当天时段"),
                                        OrvatTextStyles::bodyLarge),
                                   text(QStringLiteral("记录未完整显示，不能据此确认时段空闲。"),
                                        OrvatTextStyles::bodySmall)});
        empty->setObjectName(QStringLiteral("calendar-day-empty"));
        m_dayColumn->addWidget(empty);
    }
    for (const CompanionCalendarEntry &entry : entries) {
        // Entries fall into two kinds: whatever is not an available slot is shown as reserved, in
        // colour, badge and text.
        const bool available = companionCalendarAvailable(entry);
        const QColor color = available ? kAvailableColor : kReservedColor;
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("calendar-slot-") + entry.id);
        // The rule names this one frame. QLabel derives from QFrame, so a plain "QFrame" rule
        // would also draw a border around the texts inside the card. HexArgb keeps the alpha
        // value, which the default name format would drop.
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                           " border-radius: 14px; }")
                                .arg(card->objectName(),
                                     OrvatColors::withOpacity(color, 0.08).name(QColor::HexArgb),
                                     OrvatColors::withOpacity(color, 0.45).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 12, 10, 12);
        row->setSpacing(10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        auto *top = new QHBoxLayout;
        top->setSpacing(8);
        QLabel *time = text(companionCalendarTimeText(entry), OrvatTextStyles::bodyLarge,
                            QStringLiteral("calendar-slot-time"));
        top->addWidget(time, 1);
        auto *badge = new CompanionBadge(
            available ? QStringLiteral("可接单") : QStringLiteral("已有预约"), color);
        top->addWidget(badge, 0, Qt::AlignTop);
        texts->addLayout(top);
        QString line = QStringLiteral("可接新预约");
        // A reserved slot shows its product, and without a product title it explains that the
        // system holds the time and it cannot be removed here.
        if (!available)
            line = entry.productTitle.isEmpty() ? QStringLiteral("系统预约占用，不能从排期中移除")
                                                : entry.productTitle;
        texts->addWidget(
            text(line, OrvatTextStyles::bodySmall, QStringLiteral("calendar-slot-line")));
        row->addLayout(texts, 1);
        // An available slot can be removed, and a reserved one can be opened if it names a
        // booking. A reserved slot without a booking id gets no button.
        if (available) {
            auto *remove = new QPushButton(QStringLiteral("移除"));
            remove->setObjectName(QStringLiteral("calendar-remove-") + entry.id);
            remove->setAccessibleName(QStringLiteral("移除"));
            // The remove buttons share one name, so the time tells a screen reader user which slot
            // each belongs to.
            remove->setAccessibleDescription(time->text());
            styleCompanionButton(remove, CompanionButtonLook::Text);
            remove->setEnabled(!m_commandRunning);
            // The entry is captured by value, because m_entries may have been replaced by a reload
            // by the time of the click.
            connect(remove, &QPushButton::clicked, this, [this, entry] { removeEntry(entry); });
            row->addWidget(remove, 0, Qt::AlignVCenter);
        } else if (entry.bookingId && !entry.bookingId->isEmpty()) {
            OrvatIconButton *open =
                iconButton(CompanionCalendarGlyph::Open, QStringLiteral("查看预约"),
                           QStringLiteral("calendar-open-") + entry.id);
            const QString location = AppRoutes::companionBookingPath(*entry.bookingId);
            QPointer<CompanionCalendarPage> self(this);
            connect(open, &OrvatIconButton::clicked, this, [self, location] {
                if (self)
                    spawn(companionProviderPush(self.data(), location), kTag);
            });
            row->addWidget(open, 0, Qt::AlignVCenter);
        }
        m_dayColumn->addWidget(card);
    }
    m_dayColumn->addSpacing(4);
    m_dayColumn->addWidget(text(
        QStringLiteral("所有时段均按北京时间显示。空白日期为未设置。可用声明与已有预约可能重叠，"
                       "已有预约及锁定时段不能重复接单。"),
        OrvatTextStyles::labelSmall, QStringLiteral("calendar-note")));
}

void CompanionCalendarPage::addRange()
{
    // Ignores taps while another add or remove is under way. runAdd() checks again before it sets
    // the flag.
    if (m_busy)
        return;
    spawn(runAdd(this), kTag);
}

void CompanionCalendarPage::removeEntry(const CompanionCalendarEntry &entry)
{
    if (m_busy)
        return;
    spawn(runRemove(this, entry), kTag);
}

// Asks for a date range, checks it and sends it as a command. The page may be closed during any
// co_await, so `self` is tested after each one before it is used. m_busy stays set over the sheet
// and the command, and each exit that still has a page clears it; a new exit must do the same or
// the page would refuse further changes.
QCoro::Task<> CompanionCalendarPage::runAdd(QPointer<CompanionCalendarPage> self)
{
    if (!self || self->m_busy)
        co_return;
    self->m_busy = true;
    ProviderContainer *container = &self->m_container;
    const QDate first = self->today();
    const QDate last = first.addDays(365);
    // The selected day may lie outside the permitted span. If today is the 10th and the 3rd is
    // selected, the sheet opens on the 10th; a day more than 365 days ahead becomes the last
    // permitted one.
    const QDate initial = std::clamp(self->m_selected, first, last);
    const auto picked = co_await GuardedNavigation::runGuardedModal(
        self.data(), std::bind(rangeSheet, QPointer<QWidget>(self.data()), first, initial, last));
    // Unwraps three layers: the optional from the guarded modal, the std::any inside it, and the
    // optional range inside that. If one of them is empty or of another type, the check below
    // treats it as cancelled.
    const auto *range = picked && picked->has_value()
                            ? std::any_cast<std::optional<CompanionDateRange>>(&*picked)
                            : nullptr;
    if (!self || !range || !range->has_value()) {
        if (self)
            self->m_busy = false;
        co_return;
    }
    const CompanionDateRange chosen = **range;
    // The end day counts in full, so the start of the day after it is compared. A range of a
    // single day passes, since the next day starts later; an end one day before the start gives
    // two equal moments and is rejected.
    if (!(companionBeijingDayStart(chosen.end.addDays(1)) >
          companionBeijingDayStart(chosen.start))) {
        co_await scheduleError(self.data(), QStringLiteral("结束日期不能早于开始日期"));
        if (self)
            self->m_busy = false;
        co_return;
    }
    // The body describes the same request that addRun() sends, so dates and format have to match
    // in both places. The placeholder leaves the key to be supplied when the runner calls the
    // function.
    OrderedJson body = OrderedJson::object();
    body["start_date"] = toStdString(chosen.start.toString(QStringLiteral("yyyy-MM-dd")));
    body["end_date"] = toStdString(chosen.end.toString(QStringLiteral("yyyy-MM-dd")));
    std::function<QCoro::Task<>(QString)> run =
        std::bind(addRun, container->read(companionRepositoryProvider),
                  chosen.start.toString(QStringLiteral("yyyy-MM-dd")),
                  chosen.end.toString(QStringLiteral("yyyy-MM-dd")), std::placeholders::_1);
    auto pending = container->read(companionCommandsProvider.notifier())
                       .execute(QStringLiteral("calendar-add-date-range"), body, std::move(run));
    const auto done = co_await std::move(pending);
    if (!self)
        co_return;
    // On success the page moves to the first day of the new range, so the user sees what was added
    // even if it lies in another month. A failure is only shown while the page is visible.
    if (done) {
        self->m_selected = chosen.start;
        self->m_month = companionMonthOf(chosen.start);
        self->afterChange();
    } else if (self->isVisible()) {
        self->showCommandError();
    }
    self->m_busy = false;
    // m_month was assigned directly above, without showMonth(), so the watch has to be moved to
    // the new month here.
    self->m_watcher.updateNow();
}

// Follows the same course as runAdd(): hold m_busy, ask, send, report, with `self` tested after
// each co_await. The entry is a copy, so a reload during the question cannot change what is
// removed.
QCoro::Task<> CompanionCalendarPage::runRemove(QPointer<CompanionCalendarPage> self,
                                               CompanionCalendarEntry entry)
{
    if (!self || self->m_busy)
        co_return;
    self->m_busy = true;
    ProviderContainer *container = &self->m_container;
    // An empty label means that the entry is not made of whole days. It selects the wording: a
    // single slot in that case, otherwise the date range, named in the message so the user knows
    // that all of it goes.
    const QString whole = companionCalendarWholeDayLabel(entry);
    const QString title =
        whole.isEmpty() ? QStringLiteral("移除此时段声明？") : QStringLiteral("移除此日期范围？");
    QString message = whole.isEmpty()
                          ? QStringLiteral("只会移除你设置的可接时段，已有预约不受影响。")
                          : QStringLiteral("将移除") + whole +
                                QStringLiteral("的整段可接日期，已有预约不受影响。");
    if (companionCalendarAvailable(entry))
        message += QStringLiteral("全部可接时段移除后，恢复全天可接。");
    const auto answer = co_await GuardedNavigation::runGuardedModal(
        self.data(), std::bind(askRemoval, QPointer<QWidget>(self.data()), title, message));
    // The pointer form of any_cast gives null instead of throwing when the type differs, so a
    // missing answer and "保留" both end in the early return.
    const bool *yes = answer && answer->has_value() ? std::any_cast<bool>(&*answer) : nullptr;
    if (!self || !yes || !*yes) {
        if (self)
            self->m_busy = false;
        co_return;
    }
    OrderedJson body = OrderedJson::object();
    // The version comes from the entry as it was shown to the user, and removeRun() passes the
    // same one to the repository.
    body["expected_version"] = entry.version;
    std::function<QCoro::Task<>(QString)> run =
        std::bind(removeRun, container->read(companionRepositoryProvider), entry.id, entry.version,
                  std::placeholders::_1);
    // The command name contains the entry's id, so removals of different entries are told apart.
    auto pending =
        container->read(companionCommandsProvider.notifier())
            .execute(QStringLiteral("calendar-remove-") + entry.id, body, std::move(run));
    const auto done = co_await std::move(pending);
    if (!self)
        co_return;
    if (done)
        self->afterChange();
    else if (self->isVisible())
        self->showCommandError();
    self->m_busy = false;
}

// The month provider is passed without a month, unlike in the refresh button, because a range can
// span several months and more than the one shown may be out of date. The calendar and order
// providers are invalidated along with it.
void CompanionCalendarPage::afterChange()
{
    m_container.invalidate(companionProviderMonthProvider);
    m_container.invalidate(companionCalendarProvider);
    m_container.invalidate(companionProviderOrdersProvider);
}

void CompanionCalendarPage::showCommandError()
{
    CompanionCommands &runner = m_container.read(companionCommandsProvider.notifier());
    const std::exception_ptr error = runner.state().error();
    if (!error)
        return; // another command was running: nothing was sent
    // The text is taken before dismissError() clears the runner. Clearing it keeps the same error
    // from being shown again later.
    const QString message = companionErrorText(error);
    runner.dismissError();
    showScheduleError(message);
}

void CompanionCalendarPage::showScheduleError(const QString &message)
{
    // Started without waiting, so runAdd() and runRemove() can clear m_busy while the dialog is
    // still open.
    spawn(scheduleError(this, message), kTag);
}

} // namespace orvat

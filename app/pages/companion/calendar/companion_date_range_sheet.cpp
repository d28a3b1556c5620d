/*
 * Lets the user pick a start day and an end day on a month grid and returns the pair, or nothing.
 * Button and day handlers change m_choice, m_month or m_monthList and then call refresh(), which
 * redraws the cells, fields, arrows, status and confirm button from those three. Turning to
 * another month replaces the grid widget, so a grid has to exist before refresh() runs. The result
 * leaves through the m_done callback, which showCompanionDateRangeSheet() ties to the closing of a
 * bottom sheet whose answer it awaits.
 */
#include "companion_date_range_sheet.h"

#include "app/components/common/buttons/orvat_icon_button.h"
#include "app/components/common/overlay/orvat_bottom_sheet.h"
#include "app/components/common/text/orvat_label.h"
#include "app/components/companion/companion_button_look.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "companion_calendar_grid.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace orvat {

namespace {

// The label has no parent until a layout of the sheet takes it. QColor::name() gives #rrggbb, so
// an alpha in style.color is dropped.
QLabel *text(const QString &value, const OrvatTextStyle &style, const QString &name = {})
{
    auto *label = new OrvatLabel(value);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

OrvatIconButton *iconButton(CompanionCalendarGlyph glyph, const QString &tooltip,
                            const QString &name)
{
    // The constructor wants an OrvatGlyph, so Back only fills that argument; the calendar glyph is
    // set right after.
    auto *button = new OrvatIconButton(OrvatGlyph::Back, tooltip);
    button->setCustomIcon(companionCalendarIcon(glyph, OrvatColors::text));
    button->setObjectName(name);
    button->setAccessibleName(tooltip);
    return button;
}

QPushButton *field(const QString &name, const QString &label)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    // Kept on the button so that showField() can rebuild the two-line text at each refresh without
    // being told which field it has.
    button->setProperty("fieldLabel", label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(56);
    // The sheet decides between side by side and stacked, so the texts do
    // not hold it wide.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    return button;
}

// Puts the label on the first line and the date, or the placeholder when there is none, on the
// second. A field without a date that is being picked gets secondary text and a 2px brand border;
// a filled one that is not being picked gets normal text and a 1px outline.
void showField(QPushButton *button, const std::optional<QDate> &date, const QString &placeholder,
               bool picking)
{
    const QString label = button->property("fieldLabel").toString();
    const QString value = date ? companionCalendarFullDate(*date) : placeholder;
    button->setText(label + QLatin1Char('\n') + value);
    // The label stays the accessible name and the date goes into the description, so assistive
    // tools get them apart instead of as one two-line text.
    button->setAccessibleName(label);
    button->setAccessibleDescription(value);
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; border-radius: 12px;"
                       " background: #FFFFFF; color: %1; font-size: 14px; border: %2px solid %3; }"
                       "QPushButton:focus { border: 2px solid %4; }")
            .arg(date ? OrvatColors::text.name() : OrvatColors::secondaryText.name())
            .arg(picking ? 2 : 1)
            .arg(picking ? OrvatColors::brand.name() : OrvatColors::outline.name(),
                 OrvatColors::brand.name()));
}

// Moves a day to the first of its month, so that months compare as plain dates: the 17th and the
// 30th of May both become the 1st of May.
QDate monthOf(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

// m_month is computed from m_choice, which works because m_choice is declared before it in the
// class; keep that order. `done` must hold a callable, since it is called without a check.
CompanionDateRangeSheet::CompanionDateRangeSheet(
    QDate first, QDate initial, QDate last,
    std::function<void(std::optional<CompanionDateRange>)> done, QWidget *parent)
    : QWidget(parent)
    , m_choice(first, initial, last)
    , m_done(std::move(done))
    , m_month(monthOf(m_choice.initial()))
{
    setObjectName(QStringLiteral("companion-date-range-sheet"));
    setAccessibleName(QStringLiteral("选择可接日期"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(text(QStringLiteral("选择可接日期"), OrvatTextStyles::titleMedium), 1);
    OrvatIconButton *close = iconButton(CompanionCalendarGlyph::Close, QStringLiteral("关闭"),
                                        QStringLiteral("range-close"));
    // Closing reports "no range" and nothing more: the widget neither hides nor deletes itself,
    // that is up to the callback.
    connect(close, &QAbstractButton::clicked, this, [this] { m_done(std::nullopt); });
    header->addWidget(close);
    column->addLayout(header);

    auto *bar = new QHBoxLayout;
    m_previous = iconButton(CompanionCalendarGlyph::Previous, QStringLiteral("日期范围上一月"),
                            QStringLiteral("range-previous"));
    m_next = iconButton(CompanionCalendarGlyph::Next, QStringLiteral("日期范围下一月"),
                        QStringLiteral("range-next"));
    m_monthButton = new QPushButton;
    m_monthButton->setObjectName(QStringLiteral("range-month"));
    // Right-to-left layout puts the expand or collapse icon after the month text instead of before
    // it.
    m_monthButton->setLayoutDirection(Qt::RightToLeft);
    styleCompanionButton(m_monthButton, CompanionButtonLook::Text);
    // m_month is read at the click, so each press steps from the month then visible; showMonth()
    // keeps the step inside the allowed months.
    connect(m_previous, &QAbstractButton::clicked, this,
            [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    connect(m_monthButton, &QPushButton::clicked, this, &CompanionDateRangeSheet::toggleMonthList);
    bar->addWidget(m_previous);
    bar->addStretch(1);
    bar->addWidget(m_monthButton);
    bar->addStretch(1);
    bar->addWidget(m_next);
    column->addLayout(bar);
    column->addWidget(text(QStringLiteral("请选择开始日期和结束日期"), OrvatTextStyles::bodySmall));

    // A plain QBoxLayout, because placeFields() switches its direction later.
    m_fields = new QBoxLayout(QBoxLayout::LeftToRight);
    m_fields->setSpacing(10);
    m_startField = field(QStringLiteral("range-start"), QStringLiteral("开始日期"));
    m_endField = field(QStringLiteral("range-end"), QStringLiteral("结束日期"));
    connect(m_startField, &QPushButton::clicked, this, &CompanionDateRangeSheet::tapStartField);
    connect(m_endField, &QPushButton::clicked, this, &CompanionDateRangeSheet::tapEndField);
    m_fields->addWidget(m_startField, 1);
    m_fields->addWidget(m_endField, 1);
    column->addLayout(m_fields);

    m_pages = new QStackedWidget;
    m_gridPage = new QWidget;
    m_gridColumn = new QVBoxLayout(m_gridPage);
    m_gridColumn->setContentsMargins(0, 0, 0, 0);
    // The stretch stays last: rebuildGrid() inserts the grid at index 0, above it, so spare height
    // collects below the grid.
    m_gridColumn->addStretch(1);
    m_listPage = new QWidget;
    m_listColumn = new QVBoxLayout(m_listPage);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(4);
    auto *listScroll = new QScrollArea;
    listScroll->setObjectName(QStringLiteral("range-month-list"));
    listScroll->setFrameShape(QFrame::NoFrame);
    listScroll->setWidgetResizable(true);
    listScroll->setWidget(m_listPage);
    // The order counts: refresh() selects index 0 for the grid and 1 for the month list.
    m_pages->addWidget(m_gridPage);
    m_pages->addWidget(listScroll);
    column->addWidget(m_pages, 1);

    m_status = text(QString(), OrvatTextStyles::bodyMedium, QStringLiteral("range-status"));
    column->addWidget(m_status);
    column->addWidget(text(QStringLiteral("已有预约时段不能重复接单"), OrvatTextStyles::bodySmall));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("range-cancel"));
    styleCompanionButton(m_cancel, CompanionButtonLook::Outlined);
    m_confirm = new QPushButton(QStringLiteral("确认日期"));
    m_confirm->setObjectName(QStringLiteral("range-confirm"));
    styleCompanionButton(m_confirm, CompanionButtonLook::Filled);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_done(std::nullopt); });
    // refresh() enables this button on the end date alone, so both dates are checked before they
    // are dereferenced.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_choice.start() && m_choice.end())
            m_done(CompanionDateRange{*m_choice.start(), *m_choice.end()});
    });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 1);
    column->addLayout(buttons);

    // refresh() uses m_grid without a null check, so rebuildGrid() must run before it. The month
    // list is built only here.
    rebuildMonthList();
    rebuildGrid();
    refresh();
}

void CompanionDateRangeSheet::setTextScale(qreal scale)
{
    m_textScale = scale;
    // The row height has a floor of 48: scale 1.0 gives 24 + 14 = 38 and so 48, while scale 2.0
    // gives 52. rebuildGrid() repeats the formula for new grids, so change both together.
    if (m_grid)
        m_grid->setRowHeight(std::max(48, int(24 + 14 * m_textScale)));
    placeFields();
}

bool CompanionDateRangeSheet::fieldsStacked() const
{
    return m_fields->direction() == QBoxLayout::TopToBottom;
}

void CompanionDateRangeSheet::placeFields()
{
    // Both limits are strict. A width of 320 stays side by side and 319 stacks; scale 1.5 gives
    // exactly 21 and stays, 1.6 gives 22.4 and stacks.
    const bool stack = width() < narrowWidth || 14 * m_textScale > 21;
    m_fields->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void CompanionDateRangeSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFields();
}

// Takes any day of the wanted month and clamps it to the allowed months; std::clamp needs the
// first month not to lie after the last. The month list closes even when the month stays the same,
// but the grid is rebuilt only for a different one, which keeps the cells and their focus
// otherwise.
void CompanionDateRangeSheet::showMonth(QDate month)
{
    const QDate wanted =
        std::clamp(monthOf(month), monthOf(m_choice.first()), monthOf(m_choice.last()));
    m_monthList = false;
    if (wanted != m_month) {
        m_month = wanted;
        rebuildGrid();
    }
    refresh();
}

void CompanionDateRangeSheet::toggleMonthList()
{
    m_monthList = !m_monthList;
    refresh();
}

// Refreshes without rebuilding the grid. This slot runs inside a signal of m_grid, and
// rebuildGrid() would delete the sender in the middle of it.
void CompanionDateRangeSheet::tapDay(QDate day)
{
    if (!m_choice.canTap(day))
        return;
    m_choice.tap(day);
    refresh();
}

// Makes the next tap set the start. Without a start the month stays, but going through showMonth()
// still closes the month list and refreshes the fields.
void CompanionDateRangeSheet::tapStartField()
{
    m_choice.pickStart();
    if (m_choice.start())
        showMonth(*m_choice.start());
    else
        showMonth(m_month);
}

void CompanionDateRangeSheet::tapEndField()
{
    m_choice.pickEnd();
    // Opens at the end date, else at the start, else where the user already is. With a start in
    // May and no end yet, May is shown.
    const std::optional<QDate> shown = m_choice.end() ? m_choice.end() : m_choice.start();
    showMonth(shown.value_or(m_month));
}

void CompanionDateRangeSheet::rebuildGrid()
{
    // Asked before the delete, because the focus is lost together with the old cells.
    const bool hadFocus = m_grid && m_grid->isAncestorOf(QApplication::focusWidget());
    // Deleting the widget also takes it out of m_gridColumn; on the first call the pointer is null
    // and nothing happens.
    delete m_grid;
    m_grid = new CompanionMonthGrid(m_month, Qt::Monday, QStringLiteral("range-day-"));
    m_grid->setObjectName(QStringLiteral("range-grid"));
    m_grid->setRowHeight(std::max(48, int(24 + 14 * m_textScale)));
    connect(m_grid, &CompanionMonthGrid::dayActivated, this, &CompanionDateRangeSheet::tapDay);
    m_gridColumn->insertWidget(0, m_grid);
    // Keyboard users stay in the grid after a month change; value(0) gives null instead of failing
    // if there are no cells.
    if (hadFocus)
        if (CompanionDayCell *cell = m_grid->cells().value(0))
            cell->setFocus(Qt::OtherFocusReason);
}

void CompanionDateRangeSheet::rebuildMonthList()
{
    // Both end months are included, and `month` is captured by value because the loop variable
    // moves on.
    for (QDate month = monthOf(m_choice.first()); month <= monthOf(m_choice.last());
         month = month.addMonths(1)) {
        auto *button = new QPushButton(companionCalendarMonthLabel(month));
        button->setObjectName(QStringLiteral("range-month-") +
                              month.toString(QStringLiteral("yyyy-MM")));
        button->setAccessibleName(button->text());
        styleCompanionButton(button, CompanionButtonLook::Text);
        connect(button, &QPushButton::clicked, this, [this, month] { showMonth(month); });
        m_listColumn->addWidget(button);
    }
    m_listColumn->addStretch(1);
}

void CompanionDateRangeSheet::refresh()
{
    const std::optional<QDate> start = m_choice.start();
    const std::optional<QDate> end = m_choice.end();
    // The callback holds copies of start and end, so it has to be set again after each change. An
    // empty optional equals no day, so nothing is marked before a choice. With the 10th to the
    // 12th chosen, both ends are chosen and in range, and the 11th is only in range.
    m_grid->setLook([this, start, end](QDate day) {
        CompanionDayLook look;
        look.enabled = m_choice.canTap(day);
        look.chosen = day == start || day == end;
        look.inRange = start && end && day >= *start && day <= *end;
        return look;
    });
    // Whole months are compared: if `first` is the 20th of May, the arrow is off in May and on in
    // June.
    m_previous->setEnabled(m_month > monthOf(m_choice.first()));
    m_next->setEnabled(m_month < monthOf(m_choice.last()));
    m_monthButton->setText(companionCalendarMonthLabel(m_month));
    m_monthButton->setIcon(companionCalendarIcon(m_monthList ? CompanionCalendarGlyph::Collapse
                                                             : CompanionCalendarGlyph::Expand,
                                                 OrvatColors::brand));
    m_monthButton->setAccessibleName(companionCalendarMonthLabel(m_month));
    m_monthButton->setAccessibleDescription(m_monthList ? QStringLiteral("收起月份列表")
                                                        : QStringLiteral("展开月份列表"));
    m_pages->setCurrentIndex(m_monthList ? 1 : 0);
    showField(m_startField, start, QStringLiteral("请选择开始日期"), !m_choice.picksEnd());
    showField(m_endField, end, QStringLiteral("请选择结束日期"), m_choice.picksEnd());
    const QString status = m_choice.statusText();
    // Written and announced only when it differs, so turning months does not make a screen reader
    // repeat the same status.
    if (m_status->text() != status) {
        m_status->setText(status);
        m_status->setAccessibleName(status);
        QAccessibleEvent changed(m_status, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&changed);
    }
    m_confirm->setEnabled(end.has_value());
}

QCoro::Task<std::optional<CompanionDateRange>>
showCompanionDateRangeSheet(const QWidget *context, QDate first, QDate initial, QDate last)
{
    // The callback needs the sheet, but the sheet needs the content that holds the callback. The
    // shared pointer starts empty and is filled once the sheet exists; as a QPointer it turns null
    // when the sheet is destroyed, and a late click then does nothing.
    auto holder = std::make_shared<QPointer<OrvatBottomSheet>>();
    auto *content = new CompanionDateRangeSheet(first, initial, last,
                                                [holder](std::optional<CompanionDateRange> range) {
                                                    OrvatBottomSheet *sheet = holder->data();
                                                    if (!sheet)
                                                        return;
                                                    if (range)
                                                        sheet->close(std::any(*range));
                                                    else
                                                        sheet->close();
                                                });
    auto *sheet = new OrvatBottomSheet(content);
    *holder = sheet;
    sheet->setMaxHeightFraction(0.88);
    QCoro::Task<std::any> showing = showOrvatBottomSheet(context, sheet);
    const std::any answer = co_await std::move(showing);
    // The pointer form of any_cast gives null for an empty answer instead of throwing, so a sheet
    // closed without a range ends in nullopt.
    if (const auto *range = std::any_cast<CompanionDateRange>(&answer))
        co_return *range;
    co_return std::nullopt;
}

} // namespace orvat

/*
 * Builds a dialog for choosing one date within an inclusive range, showing either a month of days
 * or a scrolling list of years. The dialog, both grids and the title button work from one state
 * object: the grids paint from it, test the mouse against the same rectangles they paint, and
 * write choices back through select(). That function clamps the date, moves the shown month to it,
 * refreshes the widgets and emits the signal only on a change. Browsing with showMonth() moves the
 * month alone, so the selection can be out of view. Confirming closes the dialog with the selected
 * date, which the coroutine at the end awaits.
 */
#include "orvat_date_picker.h"

#include "app/components/common/buttons/focus_ring.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/argument_error.h"
#include "framework/async/clock.h"
#include "orvat_picker_parts.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int cell = 40;
constexpr int weekdayRowHeight = 32;
// Six rows are needed when a 31-day month starts in the last column: 6 blanks + 31 days = 37
// cells, more than five rows hold.
constexpr int gridRows = 6;
// 32 + 6 * 40 = 272 pixels for every month, so the dialog keeps its height while the user browses
// or switches to the years.
constexpr int gridHeight = weekdayRowHeight + gridRows * cell;
constexpr int yearColumns = 3;
constexpr int yearRowHeight = 52;
constexpr int yearCellWidth = 76;
constexpr int yearCellHeight = 36;

// Looks at the language alone, so every Chinese script and territory gets the same date patterns.
bool isChinese(const QLocale &locale)
{
    return locale.language() == QLocale::Chinese;
}

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

// May 2024 becomes "2024年5月" in Chinese and "May 2024" in English; the Chinese characters are not
// format codes, so they pass through as they are.
QString monthTitle(const QLocale &locale, QDate month)
{
    return locale.toString(month, isChinese(locale) ? QStringLiteral("yyyy年M月")
                                                    : QStringLiteral("MMMM yyyy"));
}

QString headerText(const QLocale &locale, QDate date)
{
    return locale.toString(date, isChinese(locale) ? QStringLiteral("M月d日 ddd")
                                                   : QStringLiteral("ddd, MMM d"));
}

QString spokenDate(const QLocale &locale, QDate date)
{
    return locale.toString(date, QLocale::LongFormat);
}

// What the dialog and its calendar and year list share.
struct DatePickerState
{
    // Needed by select() to emit the dialog's signal; the constructor sets it before any widget
    // can call back.
    OrvatDatePickerDialog *q = nullptr;
    QLocale locale;
    // Both bounds are inclusive, and the constructor rejects first > last, which std::clamp
    // requires.
    QDate first;
    QDate last;
    // Kept within first..last: the constructor and select() both clamp before assigning.
    QDate selected;
    // Holds the first day of a month. dayRect() and the arrow buttons' enabled state compare it
    // with firstOfMonth() results, so any other day here would break them.
    QDate month;
    QDate today = QDate::currentDate(); // from the overlay's clock once shown
    OrvatDatePickerMode mode = OrvatDatePickerMode::Day;

    QLabel *value = nullptr;
    QAbstractButton *modeButton = nullptr;
    OrvatPickerGlyphButton *previous = nullptr;
    OrvatPickerGlyphButton *next = nullptr;
    QStackedWidget *pages = nullptr;
    QWidget *dayGrid = nullptr;
    QWidget *yearGrid = nullptr;
    QScrollArea *yearScroll = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;

    QDate clamped(QDate date) const { return std::clamp(date, first, last); }
    // Clamps by whole months. With a range starting on 15 March, 1 March must be accepted;
    // clamping against the raw bound would give 15 March, which is not a first of month.
    QDate clampedMonth(QDate date) const
    {
        return std::clamp(firstOfMonth(date), firstOfMonth(first), firstOfMonth(last));
    }
    // Empty cells before day 1, with Monday as 1 and Sunday as 7. A month starting on Wednesday
    // has (3 - 1 + 7) % 7 = 2 blanks in a Monday-first week and (3 - 7 + 7) % 7 = 3 in a
    // Sunday-first one; adding 7 keeps the remainder from going negative.
    int leadingBlanks() const { return (month.dayOfWeek() - int(locale.firstDayOfWeek()) + 7) % 7; }
    QRect dayRect(QDate date) const
    {
        if (!date.isValid() || firstOfMonth(date) != month)
            return {};
        // With 2 leading blanks, the 15th has index 2 + 15 - 1 = 16, so column 2 and row 2; in a
        // 280-pixel-wide grid its cell starts at x = 80, y = 32 + 2 * 40 = 112.
        const int index = leadingBlanks() + date.day() - 1;
        const int left = (dayGrid->width() - 7 * cell) / 2;
        return QRect(left + (index % 7) * cell, weekdayRowHeight + (index / 7) * cell, cell, cell);
    }
    // Searches the rectangles from dayRect(), so hit testing follows any change to the layout.
    // Gives an invalid date over blanks, weekday names and side margins; dates outside the range
    // are still returned, and callers must check the bounds.
    QDate dateAt(QPoint point) const
    {
        for (int day = 1; day <= month.daysInMonth(); ++day) {
            const QDate date(month.year(), month.month(), day);
            if (dayRect(date).contains(point))
                return date;
        }
        return {};
    }
    QRect yearRect(int year) const
    {
        // For a range starting in 2000, 2004 has index 4, so column 1 and row 1: in a
        // 300-pixel-wide list x = 100 + 12 = 112 and y = 4 + 52 + 8 = 64. A year outside the range
        // gives an empty rectangle.
        const int index = year - first.year();
        if (index < 0 || year > last.year())
            return {};
        const int columnWidth = yearGrid->width() / yearColumns;
        const int x = (index % yearColumns) * columnWidth + (columnWidth - yearCellWidth) / 2;
        const int y =
            4 + (index / yearColumns) * yearRowHeight + (yearRowHeight - yearCellHeight) / 2;
        return QRect(x, y, yearCellWidth, yearCellHeight);
    }

    // Brings the widgets in line with the state. It dereferences the widget pointers unchecked, so
    // it must not run before the constructor has created them all.
    void refresh()
    {
        value->setText(headerText(locale, selected));
        modeButton->setText(monthTitle(locale, month));
        modeButton->setAccessibleName(monthTitle(locale, month));
        // Compared by month, so the arrow stops at the month holding the bound even when the bound
        // falls mid-month.
        previous->setEnabled(month > firstOfMonth(first));
        next->setEnabled(month < firstOfMonth(last));
        dayGrid->setAccessibleDescription(spokenDate(locale, selected));
        // Page 0 is the day grid and page 1 the year list, in the order the constructor adds them.
        pages->setCurrentIndex(mode == OrvatDatePickerMode::Day ? 0 : 1);
        previous->setVisible(mode == OrvatDatePickerMode::Day);
        next->setVisible(mode == OrvatDatePickerMode::Day);
        dayGrid->update();
        yearGrid->update();
        // The chevron's direction depends on the mode, which can change while the title text stays
        // the same, so the button needs its own repaint request.
        modeButton->update();
    }

    // The route for choices made by click, key, year or setSelectedDate(). Choosing the current
    // date again emits nothing but still returns to its month. The signal comes last, so its
    // receivers see the new date, month and labels.
    void select(QDate date)
    {
        date = clamped(date);
        const bool changed = date != selected;
        selected = date;
        month = firstOfMonth(date);
        refresh();
        if (changed)
            emit q->selectedDateChanged(date);
    }
};

// The month title that switches to the list of years and back.
class ModeButton : public QAbstractButton
{
public:
    // Keeps a pointer to the mode rather than a copy, so each paint reads the current value.
    ModeButton(const OrvatDatePickerMode *mode, QWidget *parent)
        : QAbstractButton(parent)
        , m_mode(mode)
    {
        setObjectName(QStringLiteral("orvat-date-picker-mode"));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFont(orvatFont(15, 600));
    }

    QSize sizeHint() const override
    {
        // Wider than what is painted: a 100-pixel title gives 148, while the chevron ends at 8 +
        // 100 + 6 + 18 = 132, leaving 16 pixels on the right.
        return {QFontMetrics(font()).horizontalAdvance(text()) + 16 + 6 + 18 + 8, 40};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0, 4, 0, -4);
        if (isDown() || underMouse() || (m_keyboardFocus && hasFocus())) {
            painter.setPen(m_keyboardFocus && hasFocus() ? QPen(OrvatColors::brand, 2) : Qt::NoPen);
            painter.setBrush(OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.08 : 0.04));
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
        }
        painter.setFont(font());
        painter.setPen(OrvatColors::text);
        const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
        painter.drawText(QRect(8, 0, textWidth + 2, height()), Qt::AlignVCenter, text());
        const QRectF glyph(8 + textWidth + 6, (height() - 18) / 2.0, 18, 18);
        painter.save();
        // Turns the down chevron half a circle about its own centre, so it points up while the
        // years are open. The save and restore around it keep the rotation off later drawing.
        if (*m_mode == OrvatDatePickerMode::Year) {
            painter.translate(glyph.center());
            painter.rotate(180);
            painter.translate(-glyph.center());
        }
        paintOrvatStatusGlyph(painter, OrvatStatusGlyph::ChevronDown, glyph, OrvatColors::text,
                              2.2);
        painter.restore();
    }
    void focusInEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = focusRingAfter(*event, m_keyboardFocus);
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = focusRingAfter(*event, m_keyboardFocus);
        QAbstractButton::focusOutEvent(event);
    }

private:
    const OrvatDatePickerMode *m_mode;
    bool m_keyboardFocus = false;
};

// The month on show: weekday initials over six rows of days.
class DayGrid : public QWidget
{
public:
    explicit DayGrid(DatePickerState *d)
        : m_d(d)
    {
        setObjectName(QStringLiteral("orvat-date-picker-days"));
        setAccessibleName(QStringLiteral("日历"));
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, move events arrive only while a button is held, and the hover
        // highlight would not follow the pointer.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(gridHeight);
    }

    QSize sizeHint() const override { return {7 * cell, gridHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int left = (width() - 7 * cell) / 2;
        painter.setFont(orvatFont(13, 500));
        painter.setPen(OrvatColors::secondaryText);
        for (int column = 0; column < 7; ++column) {
            // Rotates the week to the locale's first day while staying in 1..7. With Sunday (7)
            // first, column 0 gives 6 % 7 + 1 = 7 and column 1 gives 7 % 7 + 1 = 1, Monday.
            const int weekday = (int(m_d->locale.firstDayOfWeek()) - 1 + column) % 7 + 1;
            painter.drawText(QRect(left + column * cell, 0, cell, weekdayRowHeight),
                             Qt::AlignCenter,
                             m_d->locale.standaloneDayName(weekday, QLocale::NarrowFormat));
        }

        const QDate today = m_d->today;
        for (int day = 1; day <= m_d->month.daysInMonth(); ++day) {
            const QDate date(m_d->month.year(), m_d->month.month(), day);
            const QRectF box = QRectF(m_d->dayRect(date)).adjusted(2, 2, -2, -2);
            const bool enabled = date >= m_d->first && date <= m_d->last;
            const bool selected = date == m_d->selected;
            QColor textColor =
                enabled ? OrvatColors::text : OrvatColors::withOpacity(OrvatColors::text, 0.3);
            // The selected disc takes precedence over hover and over the outline for today; hover
            // is shown only for days that can be chosen.
            if (selected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(OrvatColors::brand);
                painter.drawEllipse(box);
                textColor = OrvatColors::surface;
                if (m_keyboardFocus && hasFocus()) {
                    painter.setPen(QPen(OrvatColors::withOpacity(OrvatColors::brand, 0.35), 2));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawEllipse(box.adjusted(-1, -1, 1, 1));
                }
            } else if (enabled && date == m_hover) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(OrvatColors::withOpacity(OrvatColors::brand, 0.08));
                painter.drawEllipse(box);
            }
            // Today keeps its outline even outside the allowed range, but then in the faded text
            // colour instead of the brand colour.
            if (date == today && !selected) {
                painter.setPen(QPen(enabled ? OrvatColors::brand : textColor, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
                if (enabled)
                    textColor = OrvatColors::brand;
            }
            painter.setFont(orvatFont(14, selected ? 600 : 400));
            painter.setPen(textColor);
            painter.drawText(box, Qt::AlignCenter, QString::number(day));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QDate hover = m_d->dateAt(event->position().toPoint());
        // Repaints only when the pointer crosses into another day. Two invalid dates compare
        // equal, so moving over blank space causes no repaint.
        if (hover != m_hover) {
            m_hover = hover;
            update();
        }
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = {};
        update();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A click on a grid that already has focus brings no focus event, so the keyboard ring is
        // switched off here.
        m_keyboardFocus = false;
        const QDate date = m_d->dateAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && date.isValid() && date >= m_d->first &&
            date <= m_d->last) {
            m_d->select(date);
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

    // Moves from the selected date, not from the month on show, so a key pressed after browsing
    // jumps back to the selection. Steps past a bound stop at it through select(). Modifier keys
    // are not examined.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QDate from = m_d->selected;
        QDate to;
        switch (event->key()) {
        case Qt::Key_Left:
            to = from.addDays(-1);
            break;
        case Qt::Key_Right:
            to = from.addDays(1);
            break;
        case Qt::Key_Up:
            to = from.addDays(-7);
            break;
        case Qt::Key_Down:
            to = from.addDays(7);
            break;
        case Qt::Key_PageUp:
            // addMonths() falls back to the last day of a shorter month: 31 March goes to 28 or 29
            // February, and Page Down from there gives 28 or 29 March, not the 31st.
            to = from.addMonths(-1);
            break;
        case Qt::Key_PageDown:
            to = from.addMonths(1);
            break;
        case Qt::Key_Home:
            to = firstOfMonth(from);
            break;
        case Qt::Key_End:
            to = QDate(from.year(), from.month(), from.daysInMonth());
            break;
        default:
            // The base class ignores the key, which lets it travel up to the dialog; Enter on the
            // calendar reaches confirmOnEnter() this way.
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
        // Using a navigation key turns the ring on even if focus came from a click or from code.
        m_keyboardFocus = true;
        m_d->select(to);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = focusRingAfter(*event, m_keyboardFocus);
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = focusRingAfter(*event, m_keyboardFocus);
        QWidget::focusOutEvent(event);
        update();
    }

private:
    DatePickerState *m_d;
    QDate m_hover;
    bool m_keyboardFocus = false;
};

// Every allowed year, three to a row; choosing one goes back to its month.
class YearGrid : public QWidget
{
public:
    explicit YearGrid(DatePickerState *d)
        : m_d(d)
    {
        setObjectName(QStringLiteral("orvat-date-picker-years"));
        setAccessibleName(QStringLiteral("选择年份"));
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
    }

    QSize sizeHint() const override
    {
        // Rounds up to whole rows: 10 years need (10 + 2) / 3 = 4 rows, so 8 + 4 * 52 = 216
        // pixels.
        const int years = m_d->last.year() - m_d->first.year() + 1;
        return {7 * cell, 8 + (years + yearColumns - 1) / yearColumns * yearRowHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int year = m_d->first.year(); year <= m_d->last.year(); ++year) {
            const QRectF box = m_d->yearRect(year);
            const bool selected = year == m_d->selected.year();
            if (selected) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(OrvatColors::brand);
                painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            } else if (year == m_hover) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(OrvatColors::withOpacity(OrvatColors::brand, 0.08));
                painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
            }
            painter.setFont(orvatFont(15, selected ? 600 : 400));
            painter.setPen(selected ? OrvatColors::surface : OrvatColors::text);
            painter.drawText(box, Qt::AlignCenter, QString::number(year));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const int hover = yearAt(event->position().toPoint());
        if (hover != m_hover) {
            m_hover = hover;
            update();
        }
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = 0;
        update();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        const int year = yearAt(event->position().toPoint());
        if (event->button() != Qt::LeftButton || year == 0) {
            QWidget::mousePressEvent(event);
            return;
        }
        event->accept();
        const QDate from = m_d->selected;
        // Shortens the day to fit the target year: 29 February 2024 moved to 2023 becomes 28
        // February. Building that date with day 29 would make it invalid.
        const QDate moved(year, from.month(),
                          std::min(from.day(), QDate(year, from.month(), 1).daysInMonth()));
        // Set before select(), whose refresh then shows the day page. select() may also shift the
        // date: with a range starting on 10 May 2020, picking 2020 from a March date gives 10 May.
        m_d->mode = OrvatDatePickerMode::Day;
        m_d->select(moved);
        m_d->dayGrid->setFocus(Qt::OtherFocusReason);
    }

private:
    // Returns 0 for the gaps between cells and for empty space; 0 can stand for "none" because
    // QDate has no year 0.
    int yearAt(QPoint point) const
    {
        for (int year = m_d->first.year(); year <= m_d->last.year(); ++year) {
            if (m_d->yearRect(year).contains(point))
                return year;
        }
        return 0;
    }

    DatePickerState *m_d;
    int m_hover = 0;
};

} // namespace

// Lets the header name only Private, while the widgets above use the base struct from the unnamed
// namespace.
struct OrvatDatePickerDialog::Private : DatePickerState
{
};

OrvatDatePickerDialog::OrvatDatePickerDialog(QDate initialDate, QDate firstDate, QDate lastDate,
                                             const QLocale &locale, QWidget *parent)
    : OrvatDialog(nullptr, parent)
    , d(std::make_unique<Private>())
{
    // Checked before anything is stored, because an invalid or reversed range would break the
    // clamping that follows.
    if (!firstDate.isValid() || !lastDate.isValid() || !initialDate.isValid())
        throw ArgumentError(QString(), QStringLiteral("date"), QStringLiteral("日期无效"));
    if (firstDate > lastDate)
        throw ArgumentError(firstDate.toString(Qt::ISODate), QStringLiteral("firstDate"),
                            QStringLiteral("开始日期不能晚于结束日期"));
    setObjectName(QStringLiteral("orvat-date-picker"));
    d->q = this;
    d->locale = locale;
    d->first = firstDate;
    d->last = lastDate;
    // Assigned directly rather than through select(), which would refresh widgets that do not
    // exist yet and emit the signal.
    d->selected = d->clamped(initialDate);
    d->month = firstOfMonth(d->selected);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makePickerHeader(QStringLiteral("选择日期"), &d->value, body));
    auto *divider = new QWidget(body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(OrvatColors::outline.name()));
    column->addWidget(divider);

    auto *bar = new QWidget(body);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 8, 2);
    barLayout->setSpacing(0);
    d->modeButton = new ModeButton(&d->mode, bar);
    d->previous =
        new OrvatPickerGlyphButton(OrvatStatusGlyph::ChevronLeft, QStringLiteral("上个月"), bar);
    d->next =
        new OrvatPickerGlyphButton(OrvatStatusGlyph::ChevronRight, QStringLiteral("下个月"), bar);
    d->previous->setObjectName(QStringLiteral("orvat-date-picker-previous"));
    d->next->setObjectName(QStringLiteral("orvat-date-picker-next"));
    barLayout->addWidget(d->modeButton);
    barLayout->addStretch(1);
    barLayout->addWidget(d->previous);
    barLayout->addWidget(d->next);
    column->addWidget(bar);

    d->pages = new QStackedWidget(body);
    d->dayGrid = new DayGrid(d.get());
    d->yearGrid = new YearGrid(d.get());
    d->yearScroll = new QScrollArea;
    d->yearScroll->setFrameShape(QFrame::NoFrame);
    d->yearScroll->setWidgetResizable(true);
    d->yearScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->yearScroll->setFocusPolicy(Qt::NoFocus);
    d->yearScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    d->yearScroll->viewport()->setAutoFillBackground(false);
    d->yearScroll->setWidget(d->yearGrid);
    // Has to follow setWidget(), which turns this property on for the widget it receives.
    d->yearGrid->setAutoFillBackground(false);
    d->yearScroll->setFixedHeight(gridHeight);
    d->pages->addWidget(d->dayGrid);
    d->pages->addWidget(d->yearScroll);
    d->pages->setFixedHeight(gridHeight);
    auto *pagesRow = new QHBoxLayout;
    pagesRow->setContentsMargins(12, 0, 12, 4);
    pagesRow->addWidget(d->pages);
    column->addLayout(pagesRow);
    column->addWidget(makePickerActions(&d->cancel, &d->confirm, body));

    setContentPadding(QMargins());
    setContent(body);

    connect(d->modeButton, &QAbstractButton::clicked, this, [this] {
        setMode(d->mode == OrvatDatePickerMode::Day ? OrvatDatePickerMode::Year
                                                    : OrvatDatePickerMode::Day);
    });
    connect(d->previous, &QAbstractButton::clicked, this,
            [this] { showMonth(d->month.addMonths(-1)); });
    connect(d->next, &QAbstractButton::clicked, this, [this] { showMonth(d->month.addMonths(1)); });
    connect(d->cancel, &QAbstractButton::clicked, this, [this] { close(); });
    // Reads the selection at the moment of the click; cancelling closes without a value, which is
    // how the awaiting function tells the two apart.
    connect(d->confirm, &QAbstractButton::clicked, this, [this] { close(d->selected); });
    d->refresh();
}

OrvatDatePickerDialog::~OrvatDatePickerDialog() = default;

QDate OrvatDatePickerDialog::selectedDate() const
{
    return d->selected;
}

// An invalid date is ignored and leaves the selection as it was.
void OrvatDatePickerDialog::setSelectedDate(QDate date)
{
    if (date.isValid())
        d->select(date);
}

QDate OrvatDatePickerDialog::firstDate() const
{
    return d->first;
}

QDate OrvatDatePickerDialog::lastDate() const
{
    return d->last;
}

QDate OrvatDatePickerDialog::displayedMonth() const
{
    return d->month;
}

// Browses without touching the selection, so confirming afterwards still returns the date in the
// header. A month beyond the range becomes the nearest allowed one.
void OrvatDatePickerDialog::showMonth(QDate month)
{
    if (!month.isValid())
        return;
    d->month = d->clampedMonth(month);
    d->refresh();
}

OrvatDatePickerMode OrvatDatePickerDialog::mode() const
{
    return d->mode;
}

void OrvatDatePickerDialog::setMode(OrvatDatePickerMode mode)
{
    d->mode = mode;
    d->refresh();
    if (mode == OrvatDatePickerMode::Year) {
        // Gives the list its hinted size before scrolling, since yearRect() works from its width
        // and the scroll range from its height.
        d->yearGrid->adjustSize();
        // The vertical margin of 272 / 2 = 136 pixels asks for half a page around the selected
        // year, placing it near the middle unless it is close to an end of the list.
        d->yearScroll->ensureVisible(d->yearRect(d->selected.year()).center().x(),
                                     d->yearRect(d->selected.year()).center().y(), 0,
                                     gridHeight / 2);
    }
}

QWidget *OrvatDatePickerDialog::dayGrid() const
{
    return d->dayGrid;
}

QRect OrvatDatePickerDialog::dayRect(QDate date) const
{
    return d->dayRect(date);
}

QWidget *OrvatDatePickerDialog::yearGrid() const
{
    return d->yearGrid;
}

QRect OrvatDatePickerDialog::yearRect(int year) const
{
    return d->yearRect(year);
}

QAbstractButton *OrvatDatePickerDialog::modeButton() const
{
    return d->modeButton;
}

QAbstractButton *OrvatDatePickerDialog::previousMonthButton() const
{
    return d->previous;
}

QAbstractButton *OrvatDatePickerDialog::nextMonthButton() const
{
    return d->next;
}

QAbstractButton *OrvatDatePickerDialog::cancelButton() const
{
    return d->cancel;
}

QAbstractButton *OrvatDatePickerDialog::confirmButton() const
{
    return d->confirm;
}

void OrvatDatePickerDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter is tried first; other keys, and Enter while the dialog is closing, go to the base
    // dialog.
    if (!confirmOnEnter(event, d->confirm, isClosing()))
        OrvatDialog::keyPressEvent(event);
}

void OrvatDatePickerDialog::presented()
{
    // The conversion to local time matters near midnight: at UTC+8, 17:00 UTC on 3 May is already
    // 4 May for the user.
    d->today = clock().nowUtc().toLocalTime().date();
    d->dayGrid->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<QDate>> showOrvatDatePicker(const QWidget *context, QDate initialDate,
                                                      QDate firstDate, QDate lastDate,
                                                      std::optional<QLocale> locale)
{
    auto *dialog =
        new OrvatDatePickerDialog(initialDate, firstDate, lastDate,
                                  locale.value_or(QLocale(QLocale::Chinese, QLocale::China)));
    const std::any result = co_await showOrvatDialog(context, dialog);
    co_return resultAs<QDate>(result);
}

} // namespace orvat

/*
 * Lays out and runs the dialog for picking a time of day, and holds the coroutine that shows it.
 * One state struct, owned by the dialog and pointed to by both segment buttons and the grid, holds
 * the hour, the minute and the active segment. Arrow keys, typed digits and grid presses end in
 * its set(), which wraps the values, repaints and emits selectedTimeChanged on a real change. Its
 * setSegment() decides whether the grid offers hours or minutes, and a segment button that gains
 * focus calls it. Both go through refresh(), which needs the finished widgets, so the constructor
 * calls it last.
 */
#include "orvat_time_picker.h"

#include "app/components/common/buttons/focus_ring_button.h"
#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/utils/argument_error.h"
#include "orvat_picker_parts.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {

constexpr int segmentWidth = 96;
constexpr int segmentHeight = 72;
// The grid is 4 * 44 = 176 pixels high for either segment, so switching to the minutes does not
// change its height; the six minute rows share it.
constexpr int gridCellHeight = 44;
constexpr int gridRowsShown = 4;
// Hours in four rows of six; every minute in six rows of ten (one row per
// ten minutes), so the mouse reaches 09:07 as well as 09:05.
constexpr int hourColumns = 6;
constexpr int minuteColumns = 10;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Declared ahead because the buttons and the grid point to the state while the state points back
// to them.
struct TimePickerState;

// One of the two large segments; it holds the keyboard while it has focus.
class SegmentButton : public FocusRingButton
{
public:
    SegmentButton(TimePickerState *state, OrvatTimeSegment segment, QWidget *parent);
    QSize sizeHint() const override { return {segmentWidth, segmentHeight}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TimePickerState *m_state;
    OrvatTimeSegment m_segment;
    // At most one digit waits here between key presses. A second digit, or a first one that cannot
    // be extended, is committed at once and empties it.
    QString m_typed;
};

// Painting, hover and presses all use valueRect(), so the value drawn under the mouse is the one a
// press picks. The chosen value stays in the state; the grid itself remembers just the hovered
// one.
class ValueGrid : public QWidget
{
public:
    explicit ValueGrid(TimePickerState *state);
    QSize sizeHint() const override { return {hourColumns * 44, gridRowsShown * gridCellHeight}; }
    QRect valueRect(int value) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int valueAt(QPoint point) const;
    int valueCount() const;
    // The highlight behind a value: a pill for the hours, a smaller one for the minutes.
    QRectF chipIn(const QRect &cell) const;

    TimePickerState *m_state;
    int m_hover = -1;
};

// The widget pointers do not own anything: the widgets belong to the dialog's body through their
// Qt parents.
struct TimePickerState
{
    OrvatTimePickerDialog *q = nullptr;
    int hour = 0;
    int minute = 0;
    OrvatTimeSegment segment = OrvatTimeSegment::Hour;
    QLabel *value = nullptr;
    SegmentButton *hourButton = nullptr;
    SegmentButton *minuteButton = nullptr;
    ValueGrid *grid = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;

    QTime time() const { return QTime(hour, minute); }

    // Uses the label, both buttons and the grid without null checks, so all four must exist. The
    // accessible names are set here because the buttons paint their digits themselves and have no
    // text to be read out.
    void refresh()
    {
        value->setText(time().toString(QStringLiteral("HH:mm")));
        hourButton->setAccessibleName(QStringLiteral("%1 时").arg(twoDigits(hour)));
        minuteButton->setAccessibleName(QStringLiteral("%1 分").arg(twoDigits(minute)));
        hourButton->update();
        minuteButton->update();
        grid->update();
    }

    void set(int newHour, int newMinute)
    {
        // The remainder keeps the sign of the left operand, so a step below zero needs the added
        // 24: -1 gives 23, and 24 gives 0. Minutes wrap the same way without a carry, so 10:59
        // stepped up becomes 10:00.
        newHour = ((newHour % 24) + 24) % 24;
        newMinute = ((newMinute % 60) + 60) % 60;
        const bool changed = newHour != hour || newMinute != minute;
        // Both fields are stored before the signal goes out, so a slot that calls selectedTime()
        // reads the new time.
        hour = newHour;
        minute = newMinute;
        refresh();
        if (changed)
            emit q->selectedTimeChanged(time());
    }

    // Does not move the focus, so the active segment can differ from the focused button.
    void setSegment(OrvatTimeSegment next)
    {
        segment = next;
        refresh();
    }
};

SegmentButton::SegmentButton(TimePickerState *state, OrvatTimeSegment segment, QWidget *parent)
    : FocusRingButton(parent)
    , m_state(state)
    , m_segment(segment)
{
    setObjectName(segment == OrvatTimeSegment::Hour ? QStringLiteral("orvat-time-picker-hour")
                                                    : QStringLiteral("orvat-time-picker-minute"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(segmentWidth, segmentHeight);
    setAccessibleDescription(QStringLiteral("上下方向键调整，或直接输入数字"));
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = m_state->segment == m_segment;
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(active ? OrvatColors::brand : QColor(0xF1, 0xF0, 0xEC));
    painter.drawRoundedRect(box, 8, 8);
    if (focusRingShown()) {
        painter.setPen(QPen(active ? QColor(0x9C, 0xC9, 0xB4) : OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }
    const int value = m_segment == OrvatTimeSegment::Hour ? m_state->hour : m_state->minute;
    painter.setFont(orvatFont(44, 400));
    painter.setPen(active ? OrvatColors::surface : OrvatColors::text);
    // A lone digit shows as typed, "1" and not "01", while the button waits for a second one; the
    // stored value has not changed yet.
    painter.drawText(box, Qt::AlignCenter, m_typed.size() == 1 ? m_typed : twoDigits(value));
}

void SegmentButton::keyPressEvent(QKeyEvent *event)
{
    const bool hour = m_segment == OrvatTimeSegment::Hour;
    const int step = event->key() == Qt::Key_Up ? 1 : event->key() == Qt::Key_Down ? -1 : 0;
    if (step && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // A step starts from the stored value, so a digit still waiting is dropped.
        m_typed.clear();
        m_state->setSegment(m_segment);
        if (hour)
            m_state->set(m_state->hour + step, m_state->minute);
        else
            m_state->set(m_state->hour, m_state->minute + step);
        return;
    }
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        event->accept();
        // Cleared before the focus moves, or focusOutEvent() would commit the digit. Left goes to
        // the hour and Right to the minute from either button.
        m_typed.clear();
        SegmentButton *other =
            event->key() == Qt::Key_Left ? m_state->hourButton : m_state->minuteButton;
        other->setFocus(Qt::TabFocusReason);
        return;
    }
    const QString text = event->text();
    // isDigit() also accepts digits of other scripts, which toInt() does not read; the bound keeps
    // it to 0 to 9.
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128) {
        event->accept();
        m_state->setSegment(m_segment);
        m_typed += text;
        // For the hour, "2" waits because 20 is within 23, while "3" is taken as 03 because 30 is
        // not. For the minute, "5" waits and "6" is taken as 06.
        const int limit = hour ? 23 : 59;
        const int typed = m_typed.toInt();
        // A first digit that no second digit could extend is a whole value.
        if (m_typed.size() == 2 || typed * 10 > limit) {
            // Caps a pair such as "27" at hour 23. Minute pairs start with 5 at most and so stay
            // within 59.
            const int valueTyped = std::min(typed, limit);
            // Emptied before the focus moves on, so that focusOutEvent() does not set the value a
            // second time.
            m_typed.clear();
            if (hour) {
                m_state->set(valueTyped, m_state->minute);
                m_state->minuteButton->setFocus(Qt::TabFocusReason);
            } else {
                m_state->set(m_state->hour, valueTyped);
            }
        }
        update();
        return;
    }
    // Keys the button has no use for are ignored there and travel up to the dialog, whose
    // keyPressEvent() looks for Enter.
    QAbstractButton::keyPressEvent(event);
}

void SegmentButton::focusInEvent(QFocusEvent *event)
{
    FocusRingButton::focusInEvent(event);
    m_state->setSegment(m_segment);
}

void SegmentButton::focusOutEvent(QFocusEvent *event)
{
    // Leaving the button settles a waiting digit: "1" followed by Tab becomes 01. It needs no cap,
    // since a digit waits only if ten times its value is within the limit.
    if (m_typed.size() == 1) {
        const int typed = m_typed.toInt();
        m_typed.clear();
        if (m_segment == OrvatTimeSegment::Hour)
            m_state->set(typed, m_state->minute);
        else
            m_state->set(m_state->hour, typed);
    }
    FocusRingButton::focusOutEvent(event);
    update();
}

void SegmentButton::mousePressEvent(QMouseEvent *event)
{
    // A press on a button that already has the focus brings no focusInEvent(), so the segment is
    // made active here as well.
    m_state->setSegment(m_segment);
    FocusRingButton::mousePressEvent(event);
}

ValueGrid::ValueGrid(TimePickerState *state)
    : m_state(state)
{
    setObjectName(QStringLiteral("orvat-time-picker-grid"));
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setFixedHeight(gridRowsShown * gridCellHeight);
}

// The rectangle depends on the active segment: 30 has a cell among the minutes but gives an empty
// rectangle among the hours. Pixels lost to whole-number division are split between the two sides.
QRect ValueGrid::valueRect(int value) const
{
    const bool hours = m_state->segment == OrvatTimeSegment::Hour;
    if (value < 0 || value >= valueCount())
        return {};
    const int columns = hours ? hourColumns : minuteColumns;
    const int rows = valueCount() / columns;
    const int cellWidth = width() / columns;
    // Six minute rows in 176 pixels are 29 each, 174 in all, which puts the top at 1. Minute 37
    // then lies in row 3, column 7.
    const int cellHeight = hours ? gridCellHeight : height() / rows;
    const int top = (height() - rows * cellHeight) / 2;
    return QRect((width() - cellWidth * columns) / 2 + (value % columns) * cellWidth,
                 top + (value / columns) * cellHeight, cellWidth, cellHeight);
}

int ValueGrid::valueCount() const
{
    return m_state->segment == OrvatTimeSegment::Hour ? 24 : 60;
}

QRectF ValueGrid::chipIn(const QRect &cell) const
{
    // Two pixels less than the cell keep neighbouring chips apart: a 29-pixel minute row gets a
    // chip 27 high, a 44-pixel hour row the full 34.
    const qreal w = std::min(40, cell.width() - 2);
    const qreal h = std::min(34, cell.height() - 2);
    // QRect::center() is a whole pixel; for a 29-pixel cell starting at 0 it is 14, and the added
    // half reaches the true middle at 14.5.
    return QRectF(cell.center().x() - w / 2 + 0.5, cell.center().y() - h / 2 + 0.5, w, h);
}

// Returns -1 for a point in the margin around the cells, which callers treat as no value.
int ValueGrid::valueAt(QPoint point) const
{
    for (int value = 0; value < valueCount(); ++value) {
        if (valueRect(value).contains(point))
            return value;
    }
    return -1;
}

void ValueGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hours = m_state->segment == OrvatTimeSegment::Hour;
    const int current = hours ? m_state->hour : m_state->minute;
    for (int value = 0; value < valueCount(); ++value) {
        const QRectF chip = chipIn(valueRect(value));
        const bool selected = value == current;
        if (selected || value == m_hover) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(selected ? OrvatColors::brand
                                      : OrvatColors::withOpacity(OrvatColors::brand, 0.08));
            painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        }
        painter.setFont(orvatFont(hours ? 15 : 13, selected ? 600 : 400));
        painter.setPen(selected ? OrvatColors::surface : OrvatColors::text);
        painter.drawText(chip, Qt::AlignCenter, twoDigits(value));
    }
}

void ValueGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int hover = valueAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
}

void ValueGrid::leaveEvent(QEvent *)
{
    m_hover = -1;
    update();
}

void ValueGrid::mousePressEvent(QMouseEvent *event)
{
    const int value = valueAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || value < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (m_state->segment == OrvatTimeSegment::Hour) {
        m_state->set(value, m_state->minute);
        // The focus moves on only if the hour button had it, so a press on the grid does not pull
        // it from elsewhere. The explicit setSegment() then covers the case where no focus change
        // switched the grid.
        if (m_state->hourButton->hasFocus())
            m_state->minuteButton->setFocus(Qt::OtherFocusReason);
        m_state->setSegment(OrvatTimeSegment::Minute);
        // The old hover was an hour and would light up the minute of the same number until the
        // mouse moved. Painting is deferred, so clearing it after setSegment() is in time.
        m_hover = -1;
    } else {
        m_state->set(m_state->hour, value);
    }
}

} // namespace

// Gives the state a name the header can declare while its contents stay local here.
struct OrvatTimePickerDialog::Private : TimePickerState
{
};

OrvatTimePickerDialog::OrvatTimePickerDialog(QTime initialTime, QWidget *parent)
    : OrvatDialog(nullptr, parent)
    , d(std::make_unique<Private>())
{
    if (!initialTime.isValid())
        throw ArgumentError(QString(), QStringLiteral("initialTime"), QStringLiteral("时间无效"));
    setObjectName(QStringLiteral("orvat-time-picker"));
    d->q = this;
    // Stored directly and not through set(), whose refresh() needs widgets that are not made yet.
    d->hour = initialTime.hour();
    d->minute = initialTime.minute();

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The caption only; the segments below show the value.
    QWidget *header = makePickerHeader(QStringLiteral("选择时间"), &d->value, body);
    // Hidden but still kept, because refresh() writes the time into it.
    d->value->hide();
    column->addWidget(header);

    auto *segments = new QHBoxLayout;
    segments->setContentsMargins(24, 4, 24, 16);
    segments->setSpacing(0);
    d->hourButton = new SegmentButton(d.get(), OrvatTimeSegment::Hour, body);
    d->minuteButton = new SegmentButton(d.get(), OrvatTimeSegment::Minute, body);
    auto *colon = new OrvatLabel(QStringLiteral(":"), body);
    colon->setFont(orvatFont(44, 400));
    colon->setAlignment(Qt::AlignCenter);
    colon->setFixedWidth(24);
    colon->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(OrvatColors::text.name()));
    segments->addStretch(1);
    segments->addWidget(d->hourButton);
    segments->addWidget(colon);
    segments->addWidget(d->minuteButton);
    segments->addStretch(1);
    column->addLayout(segments);

    // Made without a parent; adding its row to the body's column makes the body its parent.
    d->grid = new ValueGrid(d.get());
    auto *gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(16, 0, 16, 8);
    gridRow->addWidget(d->grid);
    column->addLayout(gridRow);
    column->addWidget(makePickerActions(&d->cancel, &d->confirm, body));

    setContentPadding(QMargins());
    setContent(body);
    // Closing without a value is what tells a cancel from a confirm, which passes the time as it
    // stands at the click.
    connect(d->cancel, &QAbstractButton::clicked, this, [this] { close(); });
    connect(d->confirm, &QAbstractButton::clicked, this, [this] { close(d->time()); });
    d->refresh();
}

// Defined here because unique_ptr needs the complete Private to delete it.
OrvatTimePickerDialog::~OrvatTimePickerDialog() = default;

QTime OrvatTimePickerDialog::selectedTime() const
{
    return d->time();
}

void OrvatTimePickerDialog::setSelectedTime(QTime time)
{
    // An invalid time is ignored and leaves the selection as it was, unlike in the constructor,
    // which throws.
    if (time.isValid())
        d->set(time.hour(), time.minute());
}

OrvatTimeSegment OrvatTimePickerDialog::activeSegment() const
{
    return d->segment;
}

void OrvatTimePickerDialog::setActiveSegment(OrvatTimeSegment segment)
{
    d->setSegment(segment);
}

QAbstractButton *OrvatTimePickerDialog::segmentButton(OrvatTimeSegment segment) const
{
    if (segment == OrvatTimeSegment::Hour)
        return d->hourButton;
    return d->minuteButton;
}

QWidget *OrvatTimePickerDialog::valueGrid() const
{
    return d->grid;
}

QRect OrvatTimePickerDialog::valueRect(int value) const
{
    return d->grid->valueRect(value);
}

QAbstractButton *OrvatTimePickerDialog::cancelButton() const
{
    return d->cancel;
}

QAbstractButton *OrvatTimePickerDialog::confirmButton() const
{
    return d->confirm;
}

void OrvatTimePickerDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter is tried first, and the dialog's own key handling sees what confirmOnEnter() declines.
    if (!confirmOnEnter(event, d->confirm, isClosing()))
        OrvatDialog::keyPressEvent(event);
}

void OrvatTimePickerDialog::presented()
{
    // Gaining the focus also makes the hour segment active, so a segment chosen before the dialog
    // is shown gives way to the hours.
    d->hourButton->setFocus(Qt::OtherFocusReason);
}

// An invalid initialTime throws inside the coroutine, so the error reaches the caller when the
// task is awaited.
QCoro::Task<std::optional<QTime>> showOrvatTimePicker(const QWidget *context, QTime initialTime)
{
    auto *dialog = new OrvatTimePickerDialog(initialTime);
    const std::any result = co_await showOrvatDialog(context, dialog);
    co_return resultAs<QTime>(result);
}

} // namespace orvat

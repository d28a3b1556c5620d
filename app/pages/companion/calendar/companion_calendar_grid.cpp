/*
 * Draws a month as a grid of day buttons and supplies the calendar's painted icons. The grid
 * places one cell per date and asks its owner, through a callback, how each should look; a cell
 * paints that look and reports it to assistive tools. Clicks travel up as dayActivated and change
 * nothing by themselves: the owner answers with a new look. Arrow keys go from the cell to the
 * grid, which alone knows the neighbouring cells and picks the one to focus.
 */
#include "companion_calendar_grid.h"

#include "app/components/common/text/orvat_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "companion_calendar_rules.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvat {

namespace {

const QColor kAvailable = OrvatColors::brand;
const QColor kReserved{0xD9, 0x77, 0x06};

QString weekdayName(int dayOfWeek)
{
    static const QString names[] = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日")};
    // Wraps past Sunday, so the grid can pass the first weekday plus the column. With Sunday (7)
    // first, column 0 gives index 6 "日" and column 1 gives 7 % 7 = 0 "一". The argument must be at
    // least 1.
    return names[(dayOfWeek - 1) % 7];
}

// A day reads as a button whatever its checked look (Qt would call a
// checkable button a check box), with the chosen day checked and selected,
// and pressing it does what a click does.
class DayCellAccessible final : public QAccessibleWidget
{
public:
    explicit DayCellAccessible(CompanionDayCell *cell)
        : QAccessibleWidget(cell, QAccessible::Button)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The cast relies on dayCellAccessible(), which creates this interface for a
        // CompanionDayCell and nothing else.
        const auto *cell = static_cast<const CompanionDayCell *>(widget());
        state.checkable = true;
        // Read from the look, not from the button, whose own checked flag flips for a moment
        // during a click.
        state.checked = cell->look().chosen;
        state.selectable = true;
        state.selected = cell->look().chosen;
        return state;
    }
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString &name) override
    {
        auto *cell = static_cast<CompanionDayCell *>(widget());
        if (name == pressAction() && cell->isEnabled())
            cell->click();
        else if (name == setFocusAction())
            cell->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

QAccessibleInterface *dayCellAccessible(const QString &className, QObject *object)
{
    // Qt offers each factory the class names of an object's hierarchy; null tells it to go on
    // looking, so other widgets keep their usual interfaces.
    if (className != QLatin1String(CompanionDayCell::staticMetaObject.className()))
        return nullptr;
    auto *cell = qobject_cast<CompanionDayCell *>(object);
    return cell ? new DayCellAccessible(cell) : nullptr;
}

void installDayCellAccessibility()
{
    // Each cell's constructor calls this, but a static local is initialised once, so the factory
    // is registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory(&dayCellAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

QIcon companionCalendarIcon(CompanionCalendarGlyph glyph, const QColor &color)
{
    QIcon icon;
    // The glyph is drawn anew for each size from fractions of the side, so it stays sharp where a
    // scaled pixmap would blur. "Previous" at 16 pixels runs from (9.6, 4) through (5.6, 8) to
    // (9.6, 12).
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stroke grows with the size but not below 1.6: at 16 pixels 0.09 would give 1.44 and
        // is raised, at 48 it gives 4.32.
        painter.setPen(
            QPen(color, std::max(1.6, size * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal s = size;
        QPainterPath path;
        switch (glyph) {
        case CompanionCalendarGlyph::Previous:
            path.moveTo(s * 0.6, s * 0.25);
            path.lineTo(s * 0.35, s * 0.5);
            path.lineTo(s * 0.6, s * 0.75);
            break;
        case CompanionCalendarGlyph::Next:
            path.moveTo(s * 0.4, s * 0.25);
            path.lineTo(s * 0.65, s * 0.5);
            path.lineTo(s * 0.4, s * 0.75);
            break;
        case CompanionCalendarGlyph::Expand:
            path.moveTo(s * 0.28, s * 0.4);
            path.lineTo(s * 0.5, s * 0.62);
            path.lineTo(s * 0.72, s * 0.4);
            break;
        case CompanionCalendarGlyph::Collapse:
            path.moveTo(s * 0.28, s * 0.6);
            path.lineTo(s * 0.5, s * 0.38);
            path.lineTo(s * 0.72, s * 0.6);
            break;
        case CompanionCalendarGlyph::Close:
            path.moveTo(s * 0.28, s * 0.28);
            path.lineTo(s * 0.72, s * 0.72);
            path.moveTo(s * 0.72, s * 0.28);
            path.lineTo(s * 0.28, s * 0.72);
            break;
        case CompanionCalendarGlyph::Add:
            path.moveTo(s * 0.5, s * 0.22);
            path.lineTo(s * 0.5, s * 0.78);
            path.moveTo(s * 0.22, s * 0.5);
            path.lineTo(s * 0.78, s * 0.5);
            break;
        case CompanionCalendarGlyph::Open:
            path.addRoundedRect(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), s * 0.1, s * 0.1);
            path.moveTo(s * 0.45, s * 0.38);
            path.lineTo(s * 0.57, s * 0.5);
            path.lineTo(s * 0.45, s * 0.62);
            break;
        }
        painter.drawPath(path);
        // The painter lets go of the pixmap before the icon takes its copy.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

CompanionDayCell::CompanionDayCell(QDate day, QWidget *parent)
    : QAbstractButton(parent)
    , m_day(day)
{
    installDayCellAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Narrow windows shrink the columns down to the minimum size.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A checkable button toggles itself before it emits clicked. The slot connected below puts the
    // flag back to the look; being connected first, it runs before the grid's own slot, so a new
    // look set by the owner in answer to the click is what remains.
    setCheckable(true);
    setAccessibleName(companionCalendarFullDate(day));
    setText(QString::number(day.day()));
    // The owner decides the checked state from its look.
    connect(this, &QAbstractButton::clicked, this, [this] { setChecked(m_look.chosen); });
}

// Passes the look on to the enabled and checked flags and to the spoken description, since the
// dots are otherwise visible only. With both marks the description is "可接单，已有预约"; with neither it
// is cleared.
void CompanionDayCell::setLook(const CompanionDayLook &look)
{
    m_look = look;
    setEnabled(look.enabled);
    setChecked(look.chosen);
    QStringList marks;
    if (look.available)
        marks << QStringLiteral("可接单");
    if (look.reserved)
        marks << QStringLiteral("已有预约");
    setAccessibleDescription(marks.join(QStringLiteral("，")));
    update();
}

QSize CompanionDayCell::sizeHint() const
{
    return QSize(40, 40);
}

QSize CompanionDayCell::minimumSizeHint() const
{
    return QSize(24, 24);
}

// Paints from back to front: fill, focus ring, number, dots. A chosen day hides the range tint,
// because only one of the two fills is drawn.
void CompanionDayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (m_look.chosen) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brand);
        painter.drawRoundedRect(box, 10, 10);
    } else if (m_look.inRange) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::brandTint);
        painter.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus()) {
        // On a chosen day the ring takes the text colour, as a brand-coloured ring would vanish in
        // the brand-coloured fill.
        painter.setPen(QPen(m_look.chosen ? OrvatColors::text : OrvatColors::brand, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }
    QColor color = m_look.chosen ? OrvatColors::surface : OrvatColors::text;
    // Comes after the chosen colour so that a disabled day looks faded in either case.
    if (!m_look.enabled)
        color = OrvatColors::withOpacity(OrvatColors::secondaryText, 0.45);
    QFont font = orvatFont(14, m_look.chosen ? 700 : 400);
    painter.setFont(font);
    painter.setPen(color);
    const bool dots = m_look.available || m_look.reserved;
    QRectF textBox = box;
    // Makes room for the dots: taking 8 off the bottom moves the centred number up by 4.
    if (dots)
        textBox.setBottom(box.bottom() - 8);
    painter.drawText(textBox, Qt::AlignCenter, text());
    if (!dots)
        return;
    const qreal radius = 2.5;
    QList<QColor> colors;
    if (m_look.available)
        colors << kAvailable;
    if (m_look.reserved)
        colors << kReserved;
    // Centres the dots, which stand 8 apart: one sits at the middle, two at 4 to the left and 4 to
    // the right of it.
    qreal x = box.center().x() - (colors.size() - 1) * 4;
    const qreal y = box.bottom() - 6;
    // The available dot has the same colour as the chosen fill, so a thin outline sets it apart
    // there.
    painter.setPen(m_look.chosen ? QPen(OrvatColors::surface, 1) : Qt::NoPen);
    for (const QColor &dot : colors) {
        painter.setBrush(dot);
        painter.drawEllipse(QPointF(x, y), radius, radius);
        x += 8;
    }
}

// Turns an arrow into a distance in days, a week for up and down, and leaves the choice of target
// to the grid. Other keys go to the base class, which keeps pressing the button with the space bar
// working.
void CompanionDayCell::keyPressEvent(QKeyEvent *event)
{
    int days = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        days = -1;
        break;
    case Qt::Key_Right:
        days = 1;
        break;
    case Qt::Key_Up:
        days = -7;
        break;
    case Qt::Key_Down:
        days = 7;
        break;
    default:
        QAbstractButton::keyPressEvent(event);
        return;
    }
    event->accept();
    emit moveRequested(m_day, days);
}

// Any date of the month may be passed: m_month is set to the first, which the day arithmetic below
// counts from.
CompanionMonthGrid::CompanionMonthGrid(QDate month, Qt::DayOfWeek firstDayOfWeek,
                                       const QString &keyPrefix, QWidget *parent)
    : QWidget(parent)
    , m_month(QDate(month.year(), month.month(), 1))
    , m_layout(new QGridLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(2);
    m_layout->setVerticalSpacing(2);
    for (int column = 0; column < 7; ++column) {
        auto *name = new OrvatLabel(weekdayName(int(firstDayOfWeek) + column), this);
        name->setAlignment(Qt::AlignCenter);
        name->setFont(OrvatTextStyles::bodySmall.font());
        name->setStyleSheet(QStringLiteral("color: %1;").arg(OrvatColors::secondaryText.name()));
        m_layout->addWidget(name, 0, column);
        m_layout->setColumnStretch(column, 1);
    }
    const CompanionMonthLayout layout = companionMonthLayout(m_month, firstDayOfWeek);
    m_rows = layout.cellCount / 7;
    for (int index = 0; index < m_month.daysInMonth(); ++index) {
        const QDate day = m_month.addDays(index);
        auto *cell = new CompanionDayCell(day, this);
        cell->setObjectName(keyPrefix + day.toString(QStringLiteral("yyyy-MM-dd")));
        // Row 0 holds the weekday names, hence the 1 added to the row. With 3 leading blanks the
        // 15th has index 14 and position 17, which puts it in row 1 + 17 / 7 = 3, column 17 % 7 =
        // 3.
        const int position = layout.leadingBlanks + index;
        m_layout->addWidget(cell, 1 + position / 7, position % 7);
        connect(cell, &QAbstractButton::clicked, this, [this, day] { emit dayActivated(day); });
        connect(cell, &CompanionDayCell::moveRequested, this, &CompanionMonthGrid::moveFocus);
        m_cells.insert(day, cell);
    }
    // Has to follow the loop, since it works on m_rows and the cells created there.
    setRowHeight(m_rowHeight);
}

// Walks the dates instead of the hash, whose order is arbitrary, so the cells come out from the
// first to the last day.
QList<CompanionDayCell *> CompanionMonthGrid::cells() const
{
    QList<CompanionDayCell *> ordered;
    for (int index = 0; index < m_month.daysInMonth(); ++index)
        ordered.append(m_cells.value(m_month.addDays(index)));
    return ordered;
}

// Calls `look` before returning and does not keep it, so the callback may capture locals by
// reference. The days come in hash order, so its answers must not depend on the sequence.
void CompanionMonthGrid::setLook(const std::function<CompanionDayLook(QDate)> &look)
{
    for (CompanionDayCell *cell : std::as_const(m_cells))
        cell->setLook(look(cell->day()));
}

void CompanionMonthGrid::setRowHeight(int height)
{
    m_rowHeight = height;
    // Starts at 1 to leave the weekday header at its natural height. The minimum row height and
    // the fixed cell height are set together so that they agree.
    for (int row = 1; row <= m_rows; ++row)
        m_layout->setRowMinimumHeight(row, height);
    for (CompanionDayCell *cell : std::as_const(m_cells))
        cell->setFixedHeight(height);
}

// `days` must not be 0, or the loop would stay on one disabled day; keyPressEvent() sends only 1
// or 7 in either direction. Leaving the month ends the search with the focus where it was: down
// from the 30th finds no cell.
void CompanionMonthGrid::moveFocus(QDate from, int days)
{
    // Over disabled days to the next enabled one in that direction.
    for (QDate day = from.addDays(days); m_cells.contains(day); day = day.addDays(days)) {
        CompanionDayCell *target = m_cells.value(day);
        if (target->isEnabled()) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace orvat

/*
 * Draws checkable option buttons and arranges them in a grid of equal cells. The grid derives its
 * column count from the widest label and the text scale, and heightForWidth and place share that
 * calculation, so the height asked for matches the cells laid out. Buttons never change their own
 * selection on a click; the owner reacts to the click and calls setSelected.
 */
#include "filter_option_grid.h"

#include "app/components/home/home_text_scale.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/widgets/button_keyboard_support.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace orvat {

namespace {

constexpr int minimumOptionHeight = 44;
constexpr qreal optionRadius = 12;
constexpr int optionPadding = 8;
constexpr qreal narrowestCell = 72;

QFont optionFont(qreal textScale)
{
    return orvatFont(13 * textScale, 500);
}

} // namespace

FilterOptionButton::FilterOptionButton(const QString &label, Look look, QWidget *parent)
    : FocusRingButton(parent)
    , m_look(look)
{
    setText(label);
    // Checkable merely to hold the selected state: nextCheckState is overridden to do nothing, so
    // a click leaves isChecked() as it was.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void FilterOptionButton::setSelected(bool selected)
{
    if (selected == isChecked())
        return;
    setChecked(selected);
    update();
}

// A label 50.2 wide gives 51 + 16 = 67, which is raised to the 72 of the narrowest cell.
QSize FilterOptionButton::sizeHint() const
{
    const QFontMetricsF metrics(optionFont(homeTextScale(this)));
    const int width = int(std::ceil(metrics.horizontalAdvance(text()))) + 2 * optionPadding;
    const int height =
        std::max(minimumOptionHeight, int(std::ceil(metrics.height())) + 2 * optionPadding);
    return {std::max(width, int(narrowestCell)), height};
}

// No minimum width, so a cell may be narrower than its label; paintEvent then elides the text.
QSize FilterOptionButton::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void FilterOptionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // The border is drawn inside the box, so a selected option keeps its size.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, optionRadius, optionRadius);
    painter.fillPath(shape, selected && m_look == Look::filled ? OrvatColors::brandTint
                                                               : OrvatColors::surface);
    if (isDown() || underMouse())
        painter.fillPath(shape,
                         OrvatColors::withOpacity(OrvatColors::text, isDown() ? 0.08 : 0.04));
    const bool ring = focusRingShown();
    // Keyboard focus takes the brand colour even on an unselected option; the 2-pixel line tells
    // it from plain selection.
    painter.setPen(
        QPen(selected || ring ? OrvatColors::brand : OrvatColors::outline, ring ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const QFont font = optionFont(homeTextScale(this));
    const QRectF room = QRectF(rect()).adjusted(optionPadding, 0, -optionPadding, 0);
    painter.setFont(font);
    painter.setPen(selected ? OrvatColors::brand : OrvatColors::text);
    painter.drawText(room, Qt::AlignCenter,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room.width()));
}

void FilterOptionButton::keyPressEvent(QKeyEvent *event)
{
    if (!clicksOnEnter(this, event))
        FocusRingButton::keyPressEvent(event);
}

void FilterOptionButton::changeEvent(QEvent *event)
{
    FocusRingButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

FilterOptionGrid::FilterOptionGrid(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Buttons present in both the old and the new list are kept. The rest go through deleteLater, so a
// button whose click led here stays alive until control is back in the event loop.
void FilterOptionGrid::setOptions(const QList<FilterOptionButton *> &options)
{
    for (FilterOptionButton *old : std::as_const(m_options)) {
        if (!options.contains(old)) {
            // Gone from view (and from assistive tools) at once, not when deleted.
            old->hide();
            old->deleteLater();
        }
    }
    m_options = options;
    for (FilterOptionButton *option : std::as_const(m_options)) {
        option->setParent(this);
        option->show();
    }
    // Keyboard order follows the reading order of the cells.
    for (qsizetype i = 1; i < m_options.size(); ++i)
        setTabOrder(m_options.at(i - 1), m_options.at(i));
    updateGeometry();
    place();
}

qreal FilterOptionGrid::minimumCellWidth(const QStringList &labels, qreal textScale)
{
    const QFontMetricsF metrics(optionFont(textScale));
    qreal widest = 0;
    for (const QString &label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    return std::max(narrowestCell, widest + 2 * optionPadding);
}

// n columns need n cells but n - 1 gaps, hence the extra spacing on the width. At 358 with
// 110-wide cells, 366 / 118 gives 3. The lower bound of 1 also keeps callers from dividing by
// zero.
int FilterOptionGrid::columnsFor(qreal width, qreal minimumCellWidth)
{
    const int fit = int(std::floor((width + spacing) / (minimumCellWidth + spacing)));
    return std::clamp(fit, 1, 4);
}

// Takes the width as an argument so heightForWidth can answer for a width the grid does not have
// yet.
int FilterOptionGrid::columnsAt(int width) const
{
    QStringList labels;
    for (const FilterOptionButton *option : m_options)
        labels << option->text();
    return columnsFor(width, minimumCellWidth(labels, homeTextScale(this)));
}

int FilterOptionGrid::columns() const
{
    return columnsAt(width());
}

// One height serves every row: the tallest option's hint, at least 44.
int FilterOptionGrid::rowHeight() const
{
    int height = minimumOptionHeight;
    for (const FilterOptionButton *option : m_options)
        height = std::max(height, option->sizeHint().height());
    return height;
}

int FilterOptionGrid::heightForWidth(int width) const
{
    if (m_options.isEmpty())
        return 0;
    const int columns = columnsAt(width);
    // Rounds up: 5 options in 4 columns make (5 + 3) / 4 = 2 rows, so 2 * 44 + 8 = 96 high at the
    // minimum row height.
    const int rows = int((m_options.size() + columns - 1) / columns);
    return rows * rowHeight() + (rows - 1) * spacing;
}

QSize FilterOptionGrid::sizeHint() const
{
    const int width = std::max(this->width(), 240);
    return {width, heightForWidth(width)};
}

QSize FilterOptionGrid::minimumSizeHint() const
{
    // At 72 wide just one column fits, so this is the height with the options stacked.
    return {int(narrowestCell), heightForWidth(int(narrowestCell))};
}

void FilterOptionGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FilterOptionGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        place();
    }
}

void FilterOptionGrid::place()
{
    if (m_options.isEmpty())
        return;
    const int columns = columnsAt(width());
    const qreal cell = (width() - spacing * (columns - 1)) / qreal(columns);
    const int height = rowHeight();
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        const int row = int(i / columns);
        const int column = int(i % columns);
        // Both edges are rounded from the exact position rather than adding up rounded widths, so
        // errors don't accumulate. At 358 wide with 4 columns a cell is 83.5: the widths come out
        // as 84, 83, 84, 83 and the last cell ends exactly at 358.
        const int left = int(std::round(column * (cell + spacing)));
        const int right = int(std::round(column * (cell + spacing) + cell));
        m_options.at(i)->setGeometry(left, row * (height + spacing), right - left, height);
    }
}

} // namespace orvat

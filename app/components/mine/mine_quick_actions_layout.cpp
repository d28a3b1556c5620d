/*
 * Lays cards out in one row that fills the available width, and scrolls sideways once the cards no
 * longer fit. The hidden horizontal scroll bar holds the range and position, and the wheel and key
 * handlers move it. Events the row can't use are passed on, so the page around it can still
 * scroll.
 */
#include "mine_quick_actions_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace orvat {

MineQuickActionsLayout::MineQuickActionsLayout(const QList<QWidget *> &cards, int spacing,
                                               QWidget *parent)
    : QScrollArea(parent)
    , m_row(new QWidget)
{
    setObjectName(QStringLiteral("mine-quick-actions-layout"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row grow with the viewport; the minimum width set in resizeEvent stops it from
    // shrinking with it.
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget *card : cards)
        row->addWidget(card, 1);
    setWidget(m_row);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool MineQuickActionsLayout::scrollsSideways() const
{
    return horizontalScrollBar()->maximum() > 0;
}

int MineQuickActionsLayout::offset() const
{
    return horizontalScrollBar()->value();
}

QSize MineQuickActionsLayout::sizeHint() const
{
    return m_row->sizeHint();
}

QSize MineQuickActionsLayout::minimumSizeHint() const
{
    // Width 0 lets the page be narrower than the cards, which is when scrolling starts.
    return {0, m_row->minimumSizeHint().height()};
}

void MineQuickActionsLayout::resizeEvent(QResizeEvent *event)
{
    // The cards share the room and never shrink below their own width.
    m_row->setMinimumWidth(m_row->layout()->minimumSize().width());
    QScrollArea::resizeEvent(event);
}

void MineQuickActionsLayout::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    // Sideways movement wins over vertical; a plain wheel uses the vertical one.
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    if (!scrollsSideways() || steps == 0) {
        event->ignore();
        return;
    }
    const int before = bar->value();
    // A wheel notch of 120 moves the row 60 pixels left. setValue clamps to the range, so an
    // unchanged value below means the end was reached.
    bar->setValue(before - steps / 2);
    if (bar->value() == before)
        event->ignore(); // at the end: let the page scroll
    else
        event->accept();
}

void MineQuickActionsLayout::keyPressEvent(QKeyEvent *event)
{
    if (scrollsSideways() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + (event->key() == Qt::Key_Right ? keyStep : -keyStep));
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

} // namespace orvat

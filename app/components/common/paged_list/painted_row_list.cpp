/*
 * Serves painted rows plus an optional footer, and turns clicks, keys and the wheel into
 * activations and refresh requests. The footer is the row just past the last item, so both the
 * model and activateRow() test for it before treating a row as an item. Clicks go through
 * clickRow() and keys through keyOnRow(), whose defaults lead to activateRow(). Nothing can be
 * activated until setRowModel() has run.
 */
#include "painted_row_list.h"

#include "app/constants/orvat_colors.h"
#include "list_accessibility.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace orvat {

int PaintedRowModelBase::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a row has no children.
    if (parent.isValid())
        return 0;
    // Five rows with a footer count as six, the footer being row 5.
    return rowsSize() + (m_footer == Footer::none ? 0 : 1);
}

QVariant PaintedRowModelBase::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // The footer's row equals rowsSize(), so the range check below would reject it.
    if (isFooter(index.row()))
        return footerText(m_footer);
    if (index.row() < 0 || index.row() >= rowsSize())
        return {};
    return rowText(index.row());
}

PaintedRowListView::PaintedRowListView(const QString &accessibleName, QWidget *parent)
    : QListView(parent)
{
    markPaintedListAccessible(this);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setAccessibleName(accessibleName);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, OrvatColors::surface);
    setPalette(palette);
}

void PaintedRowListView::setRowModel(PaintedRowModelBase *model)
{
    // Kept beside the view's own model pointer, which doesn't know about footers.
    m_rowModel = model;
    setModel(model);
}

void PaintedRowListView::activateRow(int row)
{
    if (!m_rowModel)
        return;
    if (m_rowModel->isFooter(row)) {
        // A loading footer does nothing, so repeated clicks don't ask for more pages.
        if (m_rowModel->footer() == PaintedListFooter::loadMore)
            emit loadMoreRequested();
        return;
    }
    if (row >= 0 && row < m_rowModel->rowCount())
        activateItem(row);
}

void PaintedRowListView::clickRow(int row, const QPointF &)
{
    activateRow(row);
}

bool PaintedRowListView::keyOnRow(int row, QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activateRow(row);
        return true;
    default:
        return false;
    }
}

void PaintedRowListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Looked up before the base class handles the release, since its signals may run code that
    // changes the rows.
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        clickRow(index.row(), event->position());
}

void PaintedRowListView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        emit refreshRequested();
        return;
    }
    const QModelIndex current = currentIndex();
    // Keys the row doesn't handle, such as the arrows, go on to the list's own navigation.
    if (current.isValid() && keyOnRow(current.row(), event))
        return;
    QListView::keyPressEvent(event);
}

void PaintedRowListView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    if (m_passSideways && std::abs(angle.x()) > std::abs(angle.y())) {
        // An ignored wheel event travels on to the parent widget.
        event->ignore();
        return;
    }
    if (angle.y() > 0 && verticalScrollBar()->value() == verticalScrollBar()->minimum()) {
        // A usual notch of 120 adds 30, so the third one reaches 90, passes the 80 needed and asks
        // for a refresh.
        m_pulled += angle.y() / 4.0;
        if (m_pulled >= pullDistance) {
            m_pulled = 0;
            emit refreshRequested();
        }
        event->accept();
        return;
    }
    // Any turn that scrolls the list starts the next pull from zero.
    m_pulled = 0;
    QListView::wheelEvent(event);
}

} // namespace orvat

#pragma once

#include "orvat_overlay_surface.h"

namespace orvat {

class OrvatSheetSurface;

// A modal bottom sheet: an OrvatSheetSurface that slides up from the bottom
// edge over a dimmed window, at most 640 wide (centred on wide windows) and
// at most a fraction of the window's height (its content scrolls beyond).
// It closes with Escape, a click on the barrier, or a drag down by more than
// a third of its height; a shorter drag lets it spring back. With a
// dismiss-request handler those ask the content instead.
class OrvatBottomSheet : public OrvatOverlaySurface
{
    Q_OBJECT
public:
    static constexpr int maxWidth = 640;

    explicit OrvatBottomSheet(QWidget *content, QWidget *parent = nullptr);

    OrvatSheetSurface *surface() const { return m_surface; }
    // Of the overlay area's height; 1 by default.
    void setMaxHeightFraction(qreal fraction);

    QRect placeIn(const QRect &area) const override;
    QRect visibleRect() const override;
    QSize sizeHint() const override;

protected:
    void applyProgress(qreal progress) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeSurface();

    OrvatSheetSurface *m_surface;
    qreal m_maxHeightFraction = 1.0;
    bool m_dragging = false;
    qreal m_dragStartY = 0;
    qreal m_dragStartProgress = 1;
};

// Shows `sheet` (which the overlay takes) and resolves with the value it is
// closed with, empty when dismissed.
QCoro::Task<std::any> showOrvatBottomSheet(const QWidget *context, OrvatBottomSheet *sheet,
                                           const QColor &barrierColor = QColor(0, 0, 0, 0x8A));

} // namespace orvat

/*
 * Slides a sheet up from the bottom of its area and lets the user drag it down to close it. The
 * outer widget takes the full rectangle from placeIn, while the inner surface moves down inside it
 * as progress() falls from 1, fully open, to 0, fully out of view. Dragging changes the progress,
 * and placeSurface turns progress into a position.
 */
#include "orvat_bottom_sheet.h"

#include "app/components/common/detail/clock_animation.h"
#include "orvat_sheet_surface.h"

#include <QEvent>
#include <QMouseEvent>

namespace orvat {

namespace {
constexpr qreal closeDragFraction = 1.0 / 3.0;
} // namespace

OrvatBottomSheet::OrvatBottomSheet(QWidget *content, QWidget *parent)
    : OrvatOverlaySurface(parent)
    , m_surface(new OrvatSheetSurface(content, this))
{
    setObjectName(QStringLiteral("orvat-bottom-sheet"));
    Transition transition;
    transition.open = std::chrono::milliseconds(250);
    transition.close = std::chrono::milliseconds(200);
    transition.openCurve = orvatEaseOutCubic();
    transition.closeCurve = QEasingCurve(QEasingCurve::InCubic);
    setTransition(transition);
    m_surface->installEventFilter(this);
}

void OrvatBottomSheet::setMaxHeightFraction(qreal fraction)
{
    m_maxHeightFraction = std::clamp(fraction, 0.0, 1.0);
    updateGeometry();
}

QSize OrvatBottomSheet::sizeHint() const
{
    return m_surface->sizeHint();
}

QRect OrvatBottomSheet::placeIn(const QRect &area) const
{
    const int width = std::min(area.width(), maxWidth);
    const int wanted = m_surface->hasHeightForWidth() ? m_surface->heightForWidth(width)
                                                      : m_surface->sizeHint().height();
    // In an 800 high area with a fraction of 0.5, content wanting 500 gets 400.
    const int height = std::min(wanted, int(area.height() * m_maxHeightFraction));
    // QRect::bottom() is one less than the real edge, hence the + 1; that sheet starts at 400 and
    // ends flush at 800.
    return QRect(area.left() + (area.width() - width) / 2, area.bottom() + 1 - height, width,
                 height);
}

// Reports the shifted surface, not the whole widget, so the strip uncovered by a slide is not
// counted.
QRect OrvatBottomSheet::visibleRect() const
{
    return m_surface->geometry();
}

void OrvatBottomSheet::placeSurface()
{
    // At progress 0.75 a 400 high sheet sits 100 lower. The clamp stops values outside 0 to 1 from
    // lifting it above its place.
    const int offset = int(std::lround(height() * (1.0 - std::clamp(progress(), 0.0, 1.0))));
    m_surface->setGeometry(0, offset, width(), height());
}

void OrvatBottomSheet::applyProgress(qreal)
{
    placeSurface();
}

void OrvatBottomSheet::resizeEvent(QResizeEvent *event)
{
    OrvatOverlaySurface::resizeEvent(event);
    placeSurface();
}

bool OrvatBottomSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Content that changes its size posts a layout request to the surface; passing it on lets the
    // sheet be measured again.
    if (watched == m_surface && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return OrvatOverlaySurface::eventFilter(watched, event);
}

// Presses the sheet's own widgets leave alone (on its handle, title, empty
// space) arrive here and drag the sheet.
void OrvatBottomSheet::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || isClosing()) {
        OrvatOverlaySurface::mousePressEvent(event);
        return;
    }
    event->accept();
    m_dragging = true;
    m_dragStartY = event->globalPosition().y();
    // A drag may begin while the sheet is still opening, so it continues from the current
    // progress.
    m_dragStartProgress = progress();
}

void OrvatBottomSheet::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || height() <= 0)
        return;
    event->accept();
    // Global coordinates do not depend on where the sheet is. Movement above the starting point
    // counts as zero.
    const qreal moved = std::max(0.0, event->globalPosition().y() - m_dragStartY);
    setProgress(std::clamp(m_dragStartProgress - moved / height(), 0.0, 1.0));
}

void OrvatBottomSheet::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    event->accept();
    m_dragging = false;
    // Closes below two thirds open: a 400 high sheet dragged 150 from fully open is at 0.625 and
    // closes, while 100 leaves 0.75 and it settles back. A plain click at progress 1 does neither.
    if (progress() < 1.0 - closeDragFraction)
        requestClose();
    else if (progress() < 1.0)
        settleOpen();
}

QCoro::Task<std::any> showOrvatBottomSheet(const QWidget *context, OrvatBottomSheet *sheet,
                                           const QColor &barrierColor)
{
    OverlayOptions options = OverlayOptions::modal(barrierColor);
    return OrvatOverlaySurface::present(context, sheet, std::move(options));
}

} // namespace orvat

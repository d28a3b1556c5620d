/*
 * Computes where an overlay's content goes. Each factory captures its parameters in a function,
 * and place() runs it with the current area and content, so a placement holds no geometry of its
 * own.
 */
#include "overlay_placement.h"

#include <QWidget>
#include <algorithm>

namespace orvat {

namespace {
QSize preferredSize(const QWidget *content, const QSize &bound)
{
    QSize size = content->sizeHint().expandedTo(content->minimumSizeHint());
    // Both hints can be invalid, as for a plain widget without a layout; its current size stands
    // in.
    if (!size.isValid())
        size = content->size();
    size = size.expandedTo(content->minimumSize()).boundedTo(content->maximumSize());
    // The bound comes last and wins even over the content's minimum size. Margins larger than the
    // area make it negative, hence the floor at zero.
    size = size.boundedTo(bound).expandedTo(QSize(0, 0));
    if (content->hasHeightForWidth())
        size.setHeight(std::min(content->heightForWidth(size.width()), bound.height()));
    return size;
}
} // namespace

OverlayPlacement::OverlayPlacement()
    : OverlayPlacement(fill())
{}

OverlayPlacement::OverlayPlacement(Function function)
    : m_function(std::move(function))
{}

OverlayPlacement OverlayPlacement::fill(const QMargins &margins)
{
    return OverlayPlacement(
        [margins](const QRect &area, const QWidget *) { return area.marginsRemoved(margins); });
}

OverlayPlacement OverlayPlacement::centered(const QMargins &margins)
{
    return OverlayPlacement([margins](const QRect &area, const QWidget *content) {
        const QRect room = area.marginsRemoved(margins);
        QRect rect(QPoint(), preferredSize(content, room.size()));
        rect.moveCenter(room.center());
        return rect;
    });
}

OverlayPlacement OverlayPlacement::bottom(qreal maxHeightFraction)
{
    return OverlayPlacement([maxHeightFraction](const QRect &area, const QWidget *content) {
        const int maxHeight = static_cast<int>(area.height() * maxHeightFraction);
        QSize size = preferredSize(content, QSize(area.width(), maxHeight));
        // The content is stretched to the full width, so its height is asked again for that width.
        if (content->hasHeightForWidth())
            size.setHeight(std::min(content->heightForWidth(area.width()), maxHeight));
        // QRect::bottom() is top + height - 1. In an area from 0 with height 800, a 300 high sheet
        // gets top 799 + 1 - 300 = 500.
        return QRect(area.left(), area.bottom() + 1 - size.height(), area.width(), size.height());
    });
}

QRect OverlayPlacement::place(const QRect &area, const QWidget *content) const
{
    return m_function(area, content);
}

} // namespace orvat

#include "screen_fit.h"

#include <algorithm>

namespace orvat {

QRect fitToScreen(const QRect &frame, const QRect &available, const QMargins &margins)
{
    const QRect room = available.marginsRemoved(margins);
    if (room.isEmpty())
        return frame;
    const QSize size = frame.size().boundedTo(room.size());
    const int x = std::clamp(frame.x(), room.left(), room.left() + room.width() - size.width());
    const int y = std::clamp(frame.y(), room.top(), room.top() + room.height() - size.height());
    return {QPoint(x, y), size};
}

} // namespace orvat

/*
 * Works out the content rectangle that centres a window, frame included, in the available area,
 * shrinking the content where it does not fit.
 */
#include "screen_fit.h"

namespace orvat {

QRect centredInScreen(const QSize &size, const QRect &available, const QMargins &margins)
{
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize room = available.size() - frameExtra;
    // Margins no screen can hold: keep the content on the screen at least.
    if (room.width() <= 0 || room.height() <= 0) {
        const QSize content = size.boundedTo(available.size());
        return {available.topLeft() + QPoint((available.width() - content.width()) / 2,
                                             (available.height() - content.height()) / 2),
                content};
    }
    // A 960x820 size on a 1366x768 area at 0,0 with a top margin of 30 gives content 960x738,
    // frame 960x768 at 203,0 and content at 203,30.
    const QSize content = size.boundedTo(room);
    const QSize frame = content + frameExtra;
    const QPoint frameTopLeft =
        available.topLeft() +
        QPoint((available.width() - frame.width()) / 2, (available.height() - frame.height()) / 2);
    return {frameTopLeft + QPoint(margins.left(), margins.top()), content};
}

} // namespace orvat

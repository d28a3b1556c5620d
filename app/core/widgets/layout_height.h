#pragma once

#include <QLayout>

namespace orvat {

// How tall `layout` is at `width`: its height for that width when something in
// it wraps, else its size hint's height. totalHeightForWidth alone answers -1
// for a layout of fixed-height content, which a list would take for 0.
inline int layoutHeightForWidth(const QLayout *layout, int width)
{
    if (!layout)
        return 0;
    const int height = layout->totalHeightForWidth(width);
    return height >= 0 ? height : layout->totalSizeHint().height();
}

} // namespace orvat

#pragma once

#include "overlay_placement.h"

#include <QColor>
#include <QFlags>
#include <QString>

namespace orvat {

// A modal entry covers the whole overlay: it blocks input below, may dim it,
// and takes the keyboard focus until it is dismissed.
enum class OverlayBarrier { None, Modal };
// PassThrough: the entry ignores the mouse, clicks reach what is below (toasts).
enum class OverlayInput { Interactive, PassThrough };
// Top entries stay above Normal ones whatever the order they came in (toasts
// above dialogs and sheets).
enum class OverlayLevel { Normal, Top };
// Page: the entry is a page of its own over the whole layer (a legal document
// opened over a form). While it is up, what it covers (the host's content and
// the entries below) is hidden, so it neither shows nor stays in the
// accessibility tree; it comes back, as it was, when the page goes.
enum class OverlayCover { None, Page };
// Where the entry is placed on a host wider than the layer's content column:
// Column within it, over the pages; WholeHost over the whole width (a
// picture viewer). A modal barrier covers the whole host either way.
enum class OverlayArea { Column, WholeHost };

enum class DismissTrigger {
    BarrierClick = 0x1, // a click on the barrier outside the content
    BackAction = 0x2,   // Escape, Alt+Left or the mouse back button
};
Q_DECLARE_FLAGS(DismissTriggers, DismissTrigger)
Q_DECLARE_OPERATORS_FOR_FLAGS(DismissTriggers)

struct OverlayOptions
{
    OverlayBarrier barrier = OverlayBarrier::None;
    QColor barrierColor = Qt::transparent;
    DismissTriggers dismissOn;
    OverlayInput input = OverlayInput::Interactive;
    OverlayLevel level = OverlayLevel::Normal;
    OverlayCover cover = OverlayCover::None;
    OverlayArea area = OverlayArea::Column;
    OverlayPlacement placement;
    QString barrierLabel; // accessible name of a dismissible barrier

    // A dimmed modal, dismissed by a barrier click or the back action, content centred.
    static OverlayOptions modal(const QColor &barrierColor = QColor(0, 0, 0, 0x80));
    // A centred, mouse-transparent entry above everything else.
    static OverlayOptions notice();
};

} // namespace orvat

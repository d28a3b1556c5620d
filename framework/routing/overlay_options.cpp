/*
 * Builds two preset option sets, leaving the fields not assigned at their defaults.
 */
#include "overlay_options.h"

namespace orvat {

OverlayOptions OverlayOptions::modal(const QColor &barrierColor)
{
    OverlayOptions options;
    options.barrier = OverlayBarrier::Modal;
    options.barrierColor = barrierColor;
    options.dismissOn = DismissTrigger::BarrierClick | DismissTrigger::BackAction;
    options.placement = OverlayPlacement::centered();
    options.barrierLabel = QStringLiteral("关闭");
    return options;
}

OverlayOptions OverlayOptions::notice()
{
    OverlayOptions options;
    // With the default barrier and no dismiss triggers, a notice never takes the focus or answers
    // the back action; it stays until dismiss() is called.
    options.input = OverlayInput::PassThrough;
    options.level = OverlayLevel::Top;
    options.placement = OverlayPlacement::centered();
    return options;
}

} // namespace orvat

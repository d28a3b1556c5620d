/*
 * Builds a bottom sheet around a text controller, styles its surface, lets the caller's builder
 * fill it and presents it, returning the task that yields the sheet's result.
 */
#include "text_input_bottom_sheet.h"

#include "app/components/common/input/orvat_text_controller.h"
#include "orvat_bottom_sheet.h"
#include "orvat_sheet_surface.h"

namespace orvat {

QCoro::Task<std::any> showTextInputBottomSheet(const QWidget *context,
                                               TextInputSheetBuilder builder,
                                               const QColor &backgroundColor,
                                               TextInputSheetOptions options)
{
    auto *sheet = new OrvatBottomSheet(nullptr);
    sheet->setObjectName(QStringLiteral("orvat-text-input-sheet"));
    // The sheet is the controller's parent, so the builder's content can use the controller for as
    // long as the sheet exists.
    auto *controller = new OrvatTextController(options.initialText, sheet);
    controller->setObjectName(QStringLiteral("orvat-text-controller"));
    OrvatSheetSurface *surface = sheet->surface();
    surface->setColor(backgroundColor);
    if (options.cornerRadius)
        surface->setCornerRadius(*options.cornerRadius);
    if (builder)
        surface->setChild(builder(sheet, controller));
    // Custom triggers go through OverlayOptions; the barrier then falls back to black at alpha
    // 0x8A, 138 of 255.
    if (options.dismissOn) {
        OverlayOptions overlay =
            OverlayOptions::modal(options.barrierColor.value_or(QColor(0, 0, 0, 0x8A)));
        overlay.dismissOn = *options.dismissOn;
        return OrvatOverlaySurface::present(context, sheet, std::move(overlay));
    }
    // Without a colour the shorter call is used, which leaves the barrier to that function's
    // default.
    if (options.barrierColor)
        return showOrvatBottomSheet(context, sheet, *options.barrierColor);
    return showOrvatBottomSheet(context, sheet);
}

} // namespace orvat

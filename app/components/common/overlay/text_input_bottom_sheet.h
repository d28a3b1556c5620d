#pragma once

#include "framework/routing/overlay_options.h"

#include <QColor>
#include <QString>
#include <any>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace orvat {

class OrvatTextController;

// Makes the content of a one-field editor sheet from the sheet (the parent of
// what it makes; popOverlay() on any of it closes the sheet with a value) and
// the sheet's text controller.
using TextInputSheetBuilder =
    std::function<QWidget *(QWidget *sheet, OrvatTextController *controller)>;

struct TextInputSheetOptions
{
    QString initialText;
    // Radius of the top corners; the sheet surface's 16 when unset.
    std::optional<int> cornerRadius;
    // The dimmed barrier's colour when set.
    std::optional<QColor> barrierColor;
    // What may dismiss the sheet without its content's say; a barrier click
    // and the back action when unset. An editor that guards its draft takes
    // none and handles Escape itself.
    std::optional<DismissTriggers> dismissOn;
};

// Opens a bottom sheet, as tall as its content needs up to the whole window,
// for the one-field editors (group name and notice, remarks, bookmark-group
// names, moderation reasons, invitations). The controller is made once with
// the initial text and the caret at its end, lives as long as the sheet, and
// is deleted with it; the first focusable widget of the content takes the
// focus. Resolves with the value the content closes the sheet with, empty
// when it is dismissed (Escape, barrier click, drag down).
QCoro::Task<std::any> showTextInputBottomSheet(const QWidget *context,
                                               TextInputSheetBuilder builder,
                                               const QColor &backgroundColor,
                                               TextInputSheetOptions options = {});

} // namespace orvat

#include "primary_swipe_editing.h"

#include "app/components/navigation/keyboard_dismiss_region.h"

#include <QApplication>

namespace orvat {

bool isPrimarySwipeEditing()
{
    return KeyboardDismissRegion::isTextInput(QApplication::focusWidget());
}

} // namespace orvat

#pragma once

#include "focus_ring_button.h"

namespace orvat {

// A row of a scrolled list of choices that the keyboard walks: Up and Down
// (Home and End as steps past either end) go to moveFocusBy(), and the row
// that takes the focus scrolls itself into view.
class FocusRowButton : public FocusRingButton
{
public:
    using FocusRingButton::FocusRingButton;

protected:
    // Moves the focus `step` rows on; false leaves the key to the button.
    virtual bool moveFocusBy(int step) = 0;

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

} // namespace orvat

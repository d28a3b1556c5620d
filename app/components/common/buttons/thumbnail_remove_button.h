#pragma once

#include "focus_ring_button.h"

namespace orvat {

// The small round button in the corner of a picked picture's thumbnail that
// takes it out again: a dark disc with a white cross, named by `label` (its
// tooltip and accessible name), clicked by Enter as by Space.
class ThumbnailRemoveButton final : public FocusRingButton
{
public:
    static constexpr int side = 24;

    ThumbnailRemoveButton(const QString &label, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace orvat

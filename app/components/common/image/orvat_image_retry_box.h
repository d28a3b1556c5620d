#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

namespace orvat {

// What a thumbnail shows when its image failed: a soft grey box with a
// centred refresh glyph; clicking it (or Enter/Space) loads again. Its
// accessible name is "图片加载失败，点击重试".
class OrvatImageRetryBox : public FocusRingButton
{
    Q_OBJECT
public:
    explicit OrvatImageRetryBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
};

} // namespace orvat

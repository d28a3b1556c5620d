#pragma once

#include "app/components/common/buttons/focus_ring_button.h"

namespace orvat {

// A text button for the actions of an app bar: brand green, 14 px semibold, at
// least 48 by 44, with 8 px of space after it. Disabled, it turns grey; connect
// to clicked() for the action.
class OrvatAppBarTextAction : public FocusRingButton
{
    Q_OBJECT
public:
    explicit OrvatAppBarTextAction(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void changeEvent(QEvent *event) override;

private:
    QRect buttonRect() const;
};

} // namespace orvat

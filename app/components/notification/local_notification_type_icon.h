#pragma once

#include "local_notification_visual.h"

#include <QWidget>

class QPainter;

namespace orvat {

// The stroke width of a pictogram drawn in a square of `side`.
qreal notificationPictogramStrokeWidth(qreal side);

// Draws the pictogram of `kind` into the square `box` in `color`: outlines
// only, round caps and joins. For painted rows; widgets use the icon below.
void paintNotificationPictogram(QPainter &painter, const QRectF &box,
                                LocalNotificationIconKind kind, const QColor &color);

// A notification type's pictogram in a square of `side`, drawn in the
// visual's foreground colour on nothing. Assistive technology reads it as a
// graphic named by the visual's label.
class LocalNotificationTypeIcon : public QWidget
{
    Q_OBJECT
public:
    explicit LocalNotificationTypeIcon(const LocalNotificationVisual &visual, int side = 24,
                                       QWidget *parent = nullptr);

    // Repaints only when the kind or the colour changes.
    void setVisual(const LocalNotificationVisual &visual);
    const LocalNotificationVisual &visual() const { return m_visual; }
    void setSide(int side);
    int side() const { return m_side; }

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LocalNotificationVisual m_visual;
    int m_side;
};

} // namespace orvat

#pragma once

#include "framework/async/timer_handle.h"

#include <QColor>
#include <QWidget>
#include <memory>

namespace orvat {

class Clock;

// The loading mark of full-screen images: a turning arc, 20 by 20 by
// default, centred in the widget. It turns only while visible, on the image
// clock.
class OrvatImageSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit OrvatImageSpinner(QColor color = Qt::white, int diameter = 20,
                               QWidget *parent = nullptr);
    ~OrvatImageSpinner() override;

    // The arc's turn in degrees (0 to 360).
    qreal angle() const { return m_angle; }

    // A layout gives it at least the arc's room.
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void frame();

    QColor m_color;
    int m_diameter;
    qreal m_angle = 0;
    std::shared_ptr<Clock> m_clock;
    TimerHandle m_timer;
    std::chrono::nanoseconds m_startedAt{0};
};

} // namespace orvat

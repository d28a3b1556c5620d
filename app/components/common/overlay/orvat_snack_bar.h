#pragma once

#include "framework/async/timer_handle.h"

#include <QWidget>
#include <chrono>
#include <functional>

class QLabel;

namespace orvat {

class Clock;

// A one-line notice at the bottom of the window ("orvat-snack-bar"): a dark
// bar with the message in white. There is at most one per window; a new one
// replaces the one on screen at once. It lets clicks through, never takes
// focus, announces its message to assistive technology when it first shows
// and goes after its duration on the overlay's clock.
//
// It goes to the same layer as the toasts (the window's toast host, else its
// root overlay layer), so it outlives the page that showed it.
class OrvatSnackBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};
    // Space kept between the bar and the window's sides and bottom.
    static constexpr int margin = 16;

    // Shows `message` in the window around `context`; null when that widget
    // is in no window with an overlay layer.
    static OrvatSnackBar *show(const QWidget *context, const QString &message,
                               std::chrono::milliseconds duration = defaultDuration);
    // The bar on screen in the window around `context`, or null.
    static OrvatSnackBar *current(const QWidget *context);

    OrvatSnackBar(const QString &message, std::chrono::milliseconds duration, Clock &clock,
                  std::function<void()> onDismiss, QWidget *parent = nullptr);
    ~OrvatSnackBar() override;

    QString message() const;
    std::chrono::milliseconds duration() const { return m_duration; }

    // Full width of `area` less the margins (at most 560 wide, centred),
    // at its bottom.
    QRect placeIn(const QRect &area) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::chrono::milliseconds m_duration;
    Clock &m_clock;
    std::function<void()> m_onDismiss;
    TimerHandle m_timer;
    bool m_started = false;
    QLabel *m_label;
};

} // namespace orvat

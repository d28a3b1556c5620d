#pragma once

#include "framework/async/timer_handle.h"

#include <QWidget>
#include <chrono>
#include <memory>

namespace orvat {

class Clock;

// The thin bar under the strip while the user's refresh runs: a brand
// segment sweeping along a light track.
class DiscoverRefreshBar : public QWidget
{
public:
    static constexpr int barHeight = 2;

    DiscoverRefreshBar(std::shared_ptr<Clock> clock, QWidget *parent = nullptr);
    ~DiscoverRefreshBar() override;

    void setRunning(bool running);
    bool running() const { return m_running; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<Clock> m_clock;
    TimerHandle m_frames;
    std::chrono::nanoseconds m_start{0};
    bool m_running = false;
};

} // namespace orvat

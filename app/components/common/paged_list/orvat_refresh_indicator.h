#pragma once

#include "framework/async/timer_handle.h"

#include <QWidget>
#include <chrono>
#include <memory>

namespace orvat {

class AnimationClock;

// The pull-to-refresh mark of a scrolling list: a white disc with a soft
// shadow. While the user pulls (the wheel turned up at the top of the list) it
// slides down from above the list's top edge with an arc that grows with the
// pull; during a refresh it rests `displacement` below the top with a spinner.
// It ignores the mouse and never takes focus.
class OrvatRefreshIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int displacement = 40;
    static constexpr int diameter = 40;

    OrvatRefreshIndicator(AnimationClock &clock, QWidget *parent);
    ~OrvatRefreshIndicator() override;

    // How far a pull has come, 0 (none) to 1 (a refresh starts).
    void setPull(qreal progress);
    qreal pull() const { return m_pull; }
    void setRefreshing(bool refreshing);
    bool isRefreshing() const { return m_refreshing; }

    // Places itself over the top of `area` (in the parent's coordinates).
    void placeOver(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    AnimationClock &m_clock;
    TimerHandle m_frames;
    std::chrono::nanoseconds m_spinStart{0};
    QRect m_area;
    qreal m_pull = 0;
    bool m_refreshing = false;
    struct Paint;
    std::unique_ptr<Paint> m_paint;
};

} // namespace orvat

#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "framework/async/clock.h"

#include <QScrollArea>
#include <functional>
#include <memory>

namespace orvat {

class OrvatRefreshIndicator;
class PullGesture;

// A scroll area that refreshes its page when pulled: the wheel turned up at
// the top pulls the kit's refresh mark down, and a full pull (80 px) calls
// `onRefresh`. A pull left short springs back after 300 ms of the clock.
class OrvatPullRefreshArea : public QScrollArea
{
public:

    OrvatPullRefreshArea(std::shared_ptr<Clock> clock, QWidget *parent = nullptr);
    ~OrvatPullRefreshArea() override;

    std::function<void()> onRefresh;

    // Shows the spinning mark while the page reloads.
    void setRefreshing(bool refreshing);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::shared_ptr<Clock> m_clockOwner;
    AnimationClock m_clock;
    OrvatRefreshIndicator *m_indicator;
    std::unique_ptr<PullGesture> m_pull;
};

} // namespace orvat

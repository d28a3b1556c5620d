#pragma once

#include "app/components/common/detail/clock_animation.h"

#include <QObject>
#include <chrono>
#include <optional>

namespace orvat {

class OrvatPageView;

// The scroll position of an OrvatPageView in pages (1.5 is halfway between the
// second and third page), and the way to move it. One view at a time.
class OrvatPageController : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{220};

    explicit OrvatPageController(int initialPage = 0, QObject *parent = nullptr);
    ~OrvatPageController() override;

    int initialPage() const { return m_initialPage; }
    // Whether a page view shows this controller's pages.
    bool hasClients() const { return m_view != nullptr; }
    // The position, or nothing while no page view is attached.
    std::optional<qreal> page() const;

    void jumpToPage(int page);
    void animateToPage(int page, std::chrono::milliseconds duration = defaultDuration,
                       const QEasingCurve &curve = orvatEaseOutCubic());
    bool isAnimating() const { return m_animation.isRunning(); }

    // The clock animations run on; a system clock unless one is given.
    void setClock(Clock *clock);

signals:
    void positionChanged(qreal page);

private:
    friend class OrvatPageView;
    void attach(OrvatPageView *view);
    void detach(OrvatPageView *view);
    // Moves without animation, clamped to the pages; used by drags.
    void setPosition(qreal position);
    void stopAnimation() { m_animation.stop(); }
    qreal clamped(qreal position) const;

    int m_initialPage;
    qreal m_position;
    OrvatPageView *m_view = nullptr;
    AnimationClock m_clock;
    ClockAnimation m_animation;
};

} // namespace orvat

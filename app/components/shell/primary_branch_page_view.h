#pragma once

#include "app/components/common/detail/clock_animation.h"
#include "framework/routing/navigator_view.h"
#include "framework/routing/stateful_shell.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <chrono>

namespace orvat {

// The branch navigators of the main shell side by side, the current one in
// view. The user does not drag it; it slides to a newly chosen tab over
// 240 ms (ease-out cubic). Branches out of view are hidden, so their
// animations and painting stop, and keep their pages.
class PrimaryBranchPageView : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds slideDuration{240};

    PrimaryBranchPageView(StatefulShell *shell, const QList<NavigatorView *> &navigators,
                          QWidget *parent = nullptr);

    // The page position (1.5: halfway between the second and third branch).
    qreal position() const { return m_position; }
    bool isSliding() const { return m_animation.isRunning(); }
    NavigatorView *navigator(int index) const { return m_navigators.value(index); }

    // The clock the slide runs on (a system clock unless given).
    void setClock(Clock *clock) { m_clock.set(clock); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void currentIndexChanged(int index);
    void layoutPages();

    QPointer<StatefulShell> m_shell;
    QList<QPointer<NavigatorView>> m_navigators;
    qreal m_position = 0;
    int m_target = 0;
    AnimationClock m_clock;
    ClockAnimation m_animation;
};

// The router's shell container for the main shell.
QWidget *primaryBranchNavigatorContainer(StatefulShell *shell,
                                         const QList<NavigatorView *> &navigators);

} // namespace orvat

#pragma once

#include "app/components/shell/primary_swipe_consumer.h"
#include "app/stores/shell/sideways_swipe.h"
#include "framework/async/timer_handle.h"
#include "framework/widgets/provider_watcher.h"

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;

namespace orvat {

class Clock;
class DiscoverRefreshBar;
class DiscoverTabList;
class OrvatPageController;
class OrvatPageView;
class OrvatSlidingTabStrip;
class PrimaryOfflineNotice;
class ProviderContainer;
class RememberedPrimaryTab;
struct DiscoverRowActions;

// The discover tab of the main shell ("社区"): the strip "广场", "关注",
// "我的社区" over three sideways pages, each one list of the view model's
// sub-tab, and the button that opens the composer. The page keeps the three
// lists alive (each with its own scroll offset), reopens on the sub-tab shown
// last, reloads on a pull, F5 or the shell's refresh of its tab, and hands a
// sideways swipe past its first or last sub-tab to the shell.
class DiscoverPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tabAnimation{220};
    // The ease-out of a tap on the strip.
    static QEasingCurve tabCurve();

    explicit DiscoverPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~DiscoverPage() override;

    // A tap on the strip: the view model switches at once and the pages
    // slide there, passing the ones between without selecting them.
    void selectSubTab(int index);

    OrvatSlidingTabStrip *tabStrip() const { return m_strip; }
    OrvatPageView *pageView() const { return m_pages; }
    OrvatPageController *pageController() const { return m_controller; }
    PrimaryOfflineNotice *offlineNotice() const { return m_notice; }
    QWidget *refreshBar() const;
    QAbstractButton *publishButton() const { return m_publish; }
    // The list of a sub-tab, or null before it was first shown.
    DiscoverTabList *tabList(int index) const;
    std::optional<int> animationTarget() const { return m_target; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTab(int index);
    void update();
    void pageSettled(int index);
    void pointerDown();
    void scheduleInitialLoad();
    void refreshFromUser();
    void push(const QString &location);
    void placePublishButton();
    bool consumesSwipe(PrimaryTabSwipeDirection direction) const;
    bool sidewaysInput(QWidget *target, QEvent *event);
    void sideways(qreal delta, bool ended);
    int shownSubTab() const;

    static QCoro::Task<> restoreTab(QPointer<DiscoverPage> self,
                                    std::shared_ptr<RememberedPrimaryTab> remembered);

    ProviderContainer &m_container;
    std::shared_ptr<Clock> m_clock;
    ProviderWatcher m_watcher;
    std::shared_ptr<RememberedPrimaryTab> m_remembered;
    std::shared_ptr<DiscoverRowActions> m_actions;
    OrvatPageController *m_controller;
    OrvatSlidingTabStrip *m_strip = nullptr;
    PrimaryOfflineNotice *m_notice = nullptr;
    DiscoverRefreshBar *m_refreshBar = nullptr;
    OrvatPageView *m_pages = nullptr;
    QAbstractButton *m_publish = nullptr;
    std::array<QPointer<DiscoverTabList>, 3> m_lists;

    std::optional<int> m_target;
    quint64 m_token = 0;
    TimerHandle m_animationEnd;
    bool m_initialLoadScheduled = false;
    std::optional<qint64> m_refreshRevision;
    int m_shownTab = -1;

    SidewaysSwipe m_swipe;
    bool m_pressed = false;
    bool m_draggingSideways = false;
    bool m_innerSwitched = false;
    int m_wheelTurn = 0;
    QPointF m_pressGlobal;
    QPointF m_lastGlobal;
    QPointer<QWidget> m_pressTarget;
    PrimarySwipeConsumer m_swipeConsumer;
};

} // namespace orvat

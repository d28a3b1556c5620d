#pragma once

#include "app/stores/shell/primary_tab_swipe_controller.h"
#include "framework/routing/router.h"
#include "framework/routing/stateful_shell.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class AppLifecycle;
class Clock;
class MainTabBar;
class PrimaryOfflineStatus;

// The frame around the five primary pages: the branch container with the
// offline status of the main pages, and below it the tab bar, shown only on
// the five tab locations (deeper pages of a branch fill the window).
//
// Desktop input: a click on a tab (a second click on the current one asks
// its page to refresh and takes the branch back to its first page), Ctrl+1
// to Ctrl+5 and Ctrl+(Shift+)Tab; a horizontal mouse drag of 72 px across a
// tab page switches to the neighbouring tab unless an inner view takes it or
// a text field is being edited. The back action with nothing left to go back
// to asks before the application closes.
class MainShell : public ConsumerWidget
{
    Q_OBJECT
public:
    static constexpr qreal swipeThreshold = 72;
    // How far the mouse must move before a press counts as a drag.
    static constexpr qreal dragSlop = 8;

    struct Services
    {
        AppLifecycle *lifecycle = nullptr;
        std::shared_ptr<Clock> clock; // animations; a system clock when null
    };

    MainShell(StatefulShell *shell, QWidget *branchContainer, Services services,
              QWidget *parent = nullptr);
    ~MainShell() override;

    static bool shouldShowTabBar(const QString &location);
    static std::optional<int> primarySwipeTarget(int index, PrimaryTabSwipeDirection direction,
                                                 bool innerViewConsumes);

    StatefulShell *shell() const { return m_shell; }
    QString location() const;
    MainTabBar *tabBar() const { return m_tabBar; }
    PrimaryOfflineStatus *offlineStatus() const { return m_offline; }
    PrimaryTabSwipeController *swipeController() { return &m_swipe; }
    bool isExitDialogOpen() const { return m_exitDialogOpen; }

    // A tap on tab `index`.
    void selectTab(int index);
    void requestPrimaryTabSwipe(int index, PrimaryTabSwipeDirection direction);
    void confirmExit();
    // What "退出" does; closing the window by default.
    void setCloseApplication(std::function<void()> close) { m_closeApplication = std::move(close); }

    QSize minimumSizeHint() const override;

protected:
    void rebuild() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> runExitConfirmation(QPointer<MainShell> self);

    void followLocation();
    void updateTabBar();
    void addShortcuts();
    void connectRouter();
    void dragStart();
    void dragEnd();

    QPointer<StatefulShell> m_shell;
    Services m_services;
    PrimaryTabSwipeController m_swipe;
    PrimaryOfflineStatus *m_offline;
    QWidget *m_body;
    MainTabBar *m_tabBar;
    QPointer<Router> m_router;
    std::function<void()> m_closeApplication;

    bool m_exitDialogOpen = false;
    // The mouse drag across the tab pages.
    std::optional<QPointF> m_pressAt;
    bool m_dragDecided = false;
    bool m_dragActive = false;
    qreal m_dragDistance = 0;
    int m_dragStartIndex = 0;
};

} // namespace orvat

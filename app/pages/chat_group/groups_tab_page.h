#pragma once

#include "app/components/shell/primary_swipe_consumer.h"
#include "app/services/shell/remembered_primary_tab.h"
#include "app/session/session_state.h"
#include "app/stores/shell/sideways_swipe.h"
#include "app/viewmodels/chat_group/groups_tab_kind.h"
#include "framework/async/timer_handle.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QToolButton;

namespace orvat {

class ChatGroupCollectionBody;
class OrvatPageController;
class OrvatPageView;
class OrvatSecondaryTabBar;
class PrimaryOfflineNotice;
class ProviderContainer;

// What the groups tab's action menu offers, and the scan entry that only the
// Messages page could lead to.
enum class GroupsAction { create, scan, invitations, find };

// The groups tab of the main shell: the viewer's joined and managed groups
// and the recommended ones as three inner tabs that page sideways, a search
// field that filters the tab shown, and a menu that finds a group by its
// number, starts a group or opens the group applications. The page reopens on
// the inner tab shown last; a sideways swipe past the first or last inner tab
// goes on to the shell.
class GroupsPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds tabAnimation{220};

    explicit GroupsPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~GroupsPage() override;

    GroupsTabKind currentTab() const { return m_current; }
    // A tap on the tab bar.
    void selectTab(GroupsTabKind kind);
    void runAction(GroupsAction action);
    // Finds a group by its number in the sheet and opens it.
    QCoro::Task<> searchByCode();

    OrvatSecondaryTabBar *tabBar() const { return m_tabBar; }
    QLineEdit *searchEdit() const { return m_search; }
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *actionsButton() const { return m_actions; }
    OrvatPageView *pageView() const { return m_pages; }
    OrvatPageController *pageController() const { return m_controller; }
    PrimaryOfflineNotice *offlineNotice() const { return m_notice; }
    // The list of a tab, or null before it was first shown.
    ChatGroupCollectionBody *body(GroupsTabKind kind) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTab(int index);
    void update();
    void settledOn(int index);
    void setCurrent(GroupsTabKind kind);
    void queryChanged(const QString &text);
    void openMenu();
    bool sessionStillAt(const SessionIdentity &identity) const;
    void sideways(qreal delta, bool ended);

    static QCoro::Task<> restoreTab(QPointer<GroupsPage> self,
                                    std::shared_ptr<RememberedPrimaryTab> remembered);
    static QCoro::Task<> pickAction(QPointer<GroupsPage> self);
    static QCoro::Task<> runSearch(QPointer<GroupsPage> self);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    std::shared_ptr<RememberedPrimaryTab> m_remembered;
    GroupsTabKind m_current = GroupsTabKind::joined;
    OrvatPageController *m_controller;
    OrvatSecondaryTabBar *m_tabBar;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_actions = nullptr;
    PrimaryOfflineNotice *m_notice;
    OrvatPageView *m_pages;
    std::array<QPointer<ChatGroupCollectionBody>, 3> m_bodies;
    QString m_query;
    qint64 m_epoch = 0;
    bool m_backgroundEpoch = false;

    SidewaysSwipe m_swipe;
    QPointF m_lastDrag;
    bool m_pointerDown = false;
    PrimarySwipeConsumer m_swipeConsumer;
};

} // namespace orvat

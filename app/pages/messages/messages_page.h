#pragma once

#include "app/components/shell/primary_swipe_consumer.h"
#include "app/services/shell/remembered_primary_tab.h"
#include "app/stores/shell/sideways_swipe.h"
#include "framework/async/timer_handle.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QStackedWidget;

namespace orvat {

class MessageCreateMenu;
class MessagesChatsSource;
class MessagesChatsTab;
class MessagesFriendsTab;
class OrvatSecondaryTabBar;
class ProviderContainer;

// The Messages tab of the main shell: the inner tabs "聊天" and "好友" under
// one bar whose action is the create menu. The page reopens on the inner tab
// shown last; a sideways swipe past either inner tab goes on to the shell.
class MessagesPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int chatsTab = 0;
    static constexpr int friendsTab = 1;

    explicit MessagesPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~MessagesPage() override;

    int currentTab() const { return m_index; }
    void setCurrentTab(int index);

    MessagesChatsTab *chats() const { return m_chats; }
    MessagesFriendsTab *friends() const { return m_friends; }
    MessageCreateMenu *createMenu() const { return m_create; }
    OrvatSecondaryTabBar *tabBar() const { return m_tabBar; }

protected:
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void tabChanged(int index);
    void updateUser();
    // Each inner tab shows the part of the shell's Messages badge that waits in it.
    void updateBadges();
    void refreshFriendRemarks();
    void sideways(qreal delta, bool ended);

    static QCoro::Task<> restoreTab(QPointer<MessagesPage> self,
                                    std::shared_ptr<RememberedPrimaryTab> remembered);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    ProviderWatcher m_badges;
    std::shared_ptr<MessagesChatsSource> m_badgeSource;
    QMetaObject::Connection m_badgeSourceConnection;
    std::shared_ptr<RememberedPrimaryTab> m_remembered;
    OrvatSecondaryTabBar *m_tabBar;
    MessageCreateMenu *m_create;
    QStackedWidget *m_stack;
    MessagesChatsTab *m_chats;
    MessagesFriendsTab *m_friends;
    int m_index = chatsTab;
    bool m_restoring = false;

    SidewaysSwipe m_swipe;
    PrimarySwipeConsumer m_swipeConsumer;
    QMetaObject::Connection m_userConnection;
};

} // namespace orvat

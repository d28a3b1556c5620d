#pragma once

#include "app/api/friend/friend_repository.h"

#include <QWidget>
#include <array>
#include <memory>

namespace orvat {

class FriendRequestActions;
class FriendRequestRow;
class OrvatPagedListState;
class OrvatPagedListView;
class OrvatSecondaryTabView;
class ProviderContainer;

// "新的朋友": the received and the sent requests, each a paged list, with
// the actions of pending ones and a refresh of the selected tab.
class NewFriendsPage : public QWidget
{
    Q_OBJECT
public:
    NewFriendsPage(ProviderContainer &container, FriendRequestDirection initialTab,
                   QWidget *parent = nullptr);
    ~NewFriendsPage() override;

    OrvatSecondaryTabView *tabs() const { return m_tabs; }
    // The list of a tab, built on first view.
    OrvatPagedListView *list(FriendRequestDirection direction) const;
    QList<FriendRequestRow *> rows(FriendRequestDirection direction) const;
    FriendRequestActions *actions() const { return m_actions; }
    // What "刷新申请" does.
    void refreshSelected();

private:
    QWidget *buildList(FriendRequestDirection direction);
    FriendRequestRow *createRow(bool incoming, QWidget *parent);
    void rebindRows();

    ProviderContainer &m_container;
    FriendRequestActions *m_actions;
    std::array<std::shared_ptr<OrvatPagedListState>, 2> m_states;
    std::array<OrvatPagedListView *, 2> m_lists{};
    OrvatSecondaryTabView *m_tabs;
};

} // namespace orvat

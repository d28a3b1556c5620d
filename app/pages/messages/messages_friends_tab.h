/*
 * Declares the widget that lists friends by letter, with a search field, a letter rail and a
 * status panel. It keeps the last watched values as members, so the view can be rebuilt for a new
 * query without asking the providers.
 */
#pragma once

#include "app/models/friend/friend_summary.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace orvat {

class AlphabetRail;
class FriendListView;
class MessagesStatusPanel;
class OrvatInputField;
class ProviderContainer;

// The "好友" tab of the Messages page: search, the two shortcut cards and the
// friends by letter with the alphabet rail.
class MessagesFriendsTab : public QWidget
{
    Q_OBJECT
public:
    explicit MessagesFriendsTab(ProviderContainer &container, QWidget *parent = nullptr);

    FriendListView *listView() const { return m_list; }
    AlphabetRail *rail() const { return m_rail; }
    // Defined in the source file because OrvatInputField is only forward declared here.
    QLineEdit *searchEdit() const;
    MessagesStatusPanel *statusPanel() const { return m_status; }

    QCoro::Task<> refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update();
    void applyFriends();
    void placeOverlays();
    void openFriend(const FriendSummary &person);

    static QCoro::Task<> runRefresh(QPointer<MessagesFriendsTab> self,
                                    ProviderContainer *container);

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    OrvatInputField *m_search;
    // Must stay declared before m_status, whose initializer calls m_list->viewport(); members are
    // initialized in declaration order.
    FriendListView *m_list;
    AlphabetRail *m_rail;
    MessagesStatusPanel *m_status;
    QList<FriendSummary> m_friends;
    QHash<QString, QString> m_remarks;
    qint64 m_newFriendsBadge = 0;
    qint64 m_groupNoticesBadge = 0;
    // While this and m_failed are both false, the first load is still running and placeholder rows
    // are shown.
    bool m_loaded = false;
    bool m_failed = false;
    QString m_query;
    bool m_refreshing = false;
};

} // namespace orvat

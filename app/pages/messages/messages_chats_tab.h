/*
 * Declares the widget that shows conversations from a shared source as a searchable list and
 * handles what a row can ask for. The entry rows, the chat rows and the query are held side by
 * side as members. Deleting, opening and refreshing are static coroutines that receive a weak
 * pointer to the tab, so work that is suspended does not depend on the widget staying alive.
 */
#pragma once

#include "app/components/messages/conversation_list_model.h"
#include "app/viewmodels/messages/messages_chat_rows.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QProgressBar;
class QToolButton;

namespace orvat {

class ConversationListView;
class MessagesChatsSource;
class MessagesStatusPanel;
class OrvatInputField;
class ProviderContainer;

// The "聊天" tab of the Messages page: search, the message-centre entries and
// the conversation list, with sideways delete and pull to refresh.
class MessagesChatsTab : public QWidget
{
    Q_OBJECT
public:
    explicit MessagesChatsTab(ProviderContainer &container, QWidget *parent = nullptr);
    ~MessagesChatsTab() override;

    ConversationListView *listView() const { return m_list; }
    QLineEdit *searchEdit() const;
    MessagesStatusPanel *statusPanel() const { return m_status; }
    QProgressBar *connectingBar() const { return m_connecting; }

    // Runs the tab's refresh (as pull to refresh and F5 do).
    QCoro::Task<> refresh();
    // Closes an open row.
    void closeOpenRow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void update();
    void applyRows();
    void placeStatus();
    void openEntry(ConversationListItem::Kind kind);
    void openConversation(const QString &key);
    void openProfile(const QString &key);
    void deleteConversation(const QString &key);
    const MessagesChatRow *rowOf(const QString &key) const;

    // Both pointers are taken by value, so the coroutine frame holds its own copies: the QPointer
    // turns null if the tab is destroyed during a wait, while the shared pointer keeps the source
    // alive.
    static QCoro::Task<> runDelete(QPointer<MessagesChatsTab> self,
                                   std::shared_ptr<MessagesChatsSource> source,
                                   ImConversationKey key);
    static QCoro::Task<> runOpenGroup(QPointer<MessagesChatsTab> self, ProviderContainer *container,
                                      MessagesChatRow row);
    static QCoro::Task<> runOpenProfile(QPointer<MessagesChatsTab> self,
                                        ProviderContainer *container, MessagesChatRow row);
    static QCoro::Task<> runRefresh(QPointer<MessagesChatsTab> self, ProviderContainer *container,
                                    std::shared_ptr<MessagesChatsSource> source);

    // Held by reference, so the container must outlive the tab.
    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    OrvatInputField *m_search;
    QToolButton *m_clear;
    QProgressBar *m_connecting;
    ConversationListView *m_list;
    MessagesStatusPanel *m_status;
    std::shared_ptr<MessagesChatsSource> m_source;
    // Keeping the handle allows this one connection to be cut without touching the tab's others.
    QMetaObject::Connection m_sourceConnection;
    QList<MessagesChatRow> m_rows;
    QList<ConversationListItem> m_entries;
    QString m_query;
    int m_entryRows = 2;
    bool m_refreshing = false;
};

} // namespace orvat

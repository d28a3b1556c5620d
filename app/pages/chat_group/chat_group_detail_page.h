#pragma once

#include "app/viewmodels/chat_group/chat_group_detail_state.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QLabel;
class QPushButton;

namespace orvat {

class GroupManagementPanel;

// The screen of one group ("社群详情"): what it is, the viewer's standing in
// it and the one action that fits (join or apply, withdraw, enter the chat or
// check again why it cannot be entered), and for its owner and
// administrators the management panel.
class ChatGroupDetailPage : public QWidget
{
    Q_OBJECT
public:
    ChatGroupDetailPage(ProviderContainer &container, qint64 groupId, QWidget *parent = nullptr);
    ~ChatGroupDetailPage() override;

    ChatGroupDetailState *state() const { return m_state.get(); }
    GroupManagementPanel *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void rebuildInfo(const ChatGroupDetail &detail);
    void rebuildActions(const ChatGroupDetail &detail);
    void syncPanel(const ChatGroupDetail &detail);
    void join();
    void leave();
    void pushChat(const QString &location);
    void push(const QString &location);
    static QCoro::Task<> runJoin(QPointer<ChatGroupDetailPage> self);
    static QCoro::Task<> runLeave(QPointer<ChatGroupDetailPage> self);
    static QCoro::Task<> runPush(QPointer<ChatGroupDetailPage> self, QString location);

    ProviderContainer &m_container;
    std::unique_ptr<ChatGroupDetailState> m_state;
    QStackedWidget *m_stack;
    QWidget *m_loadingView;
    QWidget *m_failedView;
    QLabel *m_failedText;
    QScrollArea *m_scroll;
    QVBoxLayout *m_info;
    QVBoxLayout *m_panelSlot;
    QVBoxLayout *m_actions;
    GroupManagementPanel *m_panel = nullptr;
    std::optional<ChatGroupDetail> m_infoDetail;
    QString m_infoNotice;
    qint64 m_panelRevision = -1;
    bool m_sheetOpen = false;
    int m_pull = 0;
};

} // namespace orvat

#pragma once

#include "app/viewmodels/chat_group_settings/chat_group_settings_rows.h"
#include "app/viewmodels/chat_group_settings/chat_group_settings_state.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace orvat {

class OrvatListStatus;
class OrvatPullRefreshArea;

class ChatGroupGovernanceFlow;
class ChatGroupMemberGrid;
class ChatGroupSettingsActions;
class ChatGroupSettingsEdits;
class MineDetailScaffold;
class ProviderContainer;

// "群设置" of one group chat: the members, the group's profile, the viewer's
// own switches, the group's switches and the actions on the group, in the
// owner's, an administrator's or a member's view. Pops with no result.
class ChatGroupSettingsPage : public QWidget
{
    Q_OBJECT
public:
    ChatGroupSettingsPage(ProviderContainer &container, qint64 groupId, QWidget *parent = nullptr);
    ~ChatGroupSettingsPage() override;

    ChatGroupSettingsState *state() const { return m_state; }
    ChatGroupSettingsEdits *edits() const { return m_edits; }
    ChatGroupGovernanceFlow *governance() const { return m_governance; }
    ChatGroupSettingsActions *actions() const { return m_actions; }
    MineDetailScaffold *scaffold() const { return m_scaffold; }
    // The row widget shown for `id`, null when the row is not shown.
    QWidget *rowWidget(ChatGroupSettingsRowId id) const { return m_rowWidgets.value(int(id)); }
    ChatGroupMemberGrid *memberGrid() const { return m_grid; }

private:
    void refresh();
    void rebuildCards(const QList<ChatGroupSettingsRow> &rows);
    void updateRows(const QList<ChatGroupSettingsRow> &rows);
    QWidget *makeRow(const ChatGroupSettingsRow &row);
    void activate(ChatGroupSettingsRowId id);
    void toggle(ChatGroupSettingsRowId id, bool next);
    QString shownName(const ChatGroupMember &member) const;
    void openAllMembers();
    void openMemberProfile(const ChatGroupMember &member);
    void openInvite();
    void run(QCoro::Task<> task, const char *label);

    static QCoro::Task<bool> askInDialog(QPointer<QWidget> page,
                                         ChatGroupSettingsQuestion question);
    static QCoro::Task<> runAllMembers(QPointer<ChatGroupSettingsPage> self);
    static QCoro::Task<> runOpenProfile(QPointer<ChatGroupSettingsPage> self, qint64 userId);
    static QCoro::Task<> runInvite(QPointer<ChatGroupSettingsPage> self, QString path);

    ProviderContainer &m_container;
    ChatGroupSettingsState *m_state;
    ChatGroupSettingsEdits *m_edits = nullptr;
    ChatGroupGovernanceFlow *m_governance = nullptr;
    ChatGroupSettingsActions *m_actions = nullptr;
    MineDetailScaffold *m_scaffold = nullptr;
    QStackedWidget *m_stack = nullptr;
    OrvatListStatus *m_status = nullptr;
    OrvatPullRefreshArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QLabel *m_membersTitle = nullptr;
    QPushButton *m_viewAll = nullptr;
    ChatGroupMemberGrid *m_grid = nullptr;
    QList<QWidget *> m_cardWidgets;
    QHash<int, QWidget *> m_rowWidgets;
    // What the cards were built for: row ids and kinds in order.
    QList<std::pair<int, int>> m_layout;
    // What the grid shows, to rebuild it only when it changes.
    QList<ChatGroupMember> m_gridMembers;
    QStringList m_gridNames;
    bool m_gridInvite = false;
    bool m_openingProfile = false;
};

} // namespace orvat

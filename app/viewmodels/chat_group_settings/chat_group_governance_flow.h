#pragma once

#include "app/models/chat_group/chat_group_member.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class ChatGroupSettingsState;

// The widgets the management changes need; the page fills them with the
// real sheet and page, tests with scripted answers.
struct ChatGroupGovernanceUi
{
    // The administrator sheet: the user ids chosen among `candidates`,
    // starting from `selected`; nothing when dismissed.
    std::function<QCoro::Task<std::optional<QSet<qint64>>>(QList<ChatGroupMember> candidates,
                                                           QSet<qint64> selected)>
        selectAdmins;
    // The owner selection page for the group: the chosen member; nothing
    // when the owner went back.
    std::function<QCoro::Task<std::optional<ChatGroupMember>>(qint64 groupId)> pickNewOwner;
};

// Role changes of one group's settings page: appointing and dismissing
// administrators and handing the group to a new owner. The server applies
// each as a management change that may stay pending while the IM side
// catches up; the page shows an open change and lets the owner retry one
// that needs attention. Changes run one at a time, each waited for before
// the next, and a flow that outlives the page's session writes nothing.
class ChatGroupGovernanceFlow : public QObject
{
    Q_OBJECT
public:
    // Reads the open change again whenever the state is refreshed from
    // outside; the page calls loadGovernance() itself when it starts.
    ChatGroupGovernanceFlow(ChatGroupSettingsState *state, ChatGroupGovernanceUi ui,
                            QObject *parent = nullptr);
    ~ChatGroupGovernanceFlow() override;

    // The open change into the state; a failed read leaves it as it was.
    QCoro::Task<> loadGovernance();
    // Submits one change ("admin", "member" or "transfer") and waits for it;
    // runs inside the state's guard, failures go to it. Refreshes the role
    // views when it completed, and reads the open change again either way.
    QCoro::Task<> changeGovernance(QString action, ChatGroupMember member);
    // The "群管理变更" row: only the owner retries a change that needs
    // attention; anyone else waits for it and refreshes.
    QCoro::Task<> resumeGovernance();
    // Everything that shows roles: the group lists, the conversation
    // profiles, the message-centre counters, the management notices and the
    // page itself.
    QCoro::Task<> refreshGovernanceViews();
    // The "群管理员" row (owner only): appointments first, then dismissals,
    // one at a time, stopping at the first failure.
    QCoro::Task<> editGroupAdmins();
    // The "转让群主" row (owner only): pick, confirm, then "transfer".
    QCoro::Task<> transferOwner();

    // The state's flags of these two flows: a second start is ignored.
    bool isEditingAdmins() const;
    bool isTransferringOwner() const;

    // The question before a transfer to `name`.
    static QString transferQuestionText(const QString &name);

private:
    using Self = QPointer<ChatGroupGovernanceFlow>;
    using Alive = std::shared_ptr<bool>;

    bool isCurrent() const;
    std::function<bool()> currentTest() const;
    // All active members into the state when fewer are shown than the
    // group has; false (after its toast) when that read failed.
    QCoro::Task<bool> loadAllMembers();

    static QCoro::Task<> runLoad(Self self, Alive alive);
    static QCoro::Task<> runChange(Self self, Alive alive, QString action, ChatGroupMember member);
    static QCoro::Task<> runGuardedResume(Self self, Alive alive);
    static QCoro::Task<> runResume(Self self, Alive alive);
    static QCoro::Task<> runRefresh(Self self, Alive alive);
    static QCoro::Task<bool> runLoadAllMembers(Self self, Alive alive);
    static QCoro::Task<> runEditAdmins(Self self, Alive alive);
    static QCoro::Task<> runAdminChanges(Self self, Alive alive, QList<ChatGroupMember> appoint,
                                         QList<ChatGroupMember> dismiss);
    static QCoro::Task<> runTransfer(Self self, Alive alive);
    static QCoro::Task<> runTransferChange(Self self, Alive alive, ChatGroupMember member);

    QPointer<ChatGroupSettingsState> m_state;
    ChatGroupGovernanceUi m_ui;
    Alive m_alive = std::make_shared<bool>(true);
};

} // namespace orvat

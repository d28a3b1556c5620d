#pragma once

#include "app/models/chat_group/chat_group_invitation_summary.h"
#include "app/services/chat_group/group_readiness.h"
#include "app/session/session_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orvat {

class ActionGuard;
class ProviderContainer;

enum class ChatGroupInvitationDecision { accept, reject };

// The wait that follows an accepted invitation, until the viewer's membership
// in the IM group is usable.
struct ChatGroupInvitationJoinProgress
{
    ChatGroupInvitationSummary invitation;
    bool waiting = false;
    std::optional<ChatGroupReadinessResult> result;
    std::optional<QString> error;

    bool canEnterChat() const { return !waiting && result && result->canEnterChat(); }

    friend bool operator==(const ChatGroupInvitationJoinProgress &,
                           const ChatGroupInvitationJoinProgress &) = default;
};

// What a sent invitation's status reads as.
QString chatGroupInvitationStatusLabel(const QString &status);
// The count of loaded invitations as a badge: empty at 0, "99+" above 99.
QString chatGroupInvitationBadgeText(qsizetype count);
QString chatGroupInvitationJoinProgressText(const ChatGroupInvitationJoinProgress &progress);
// The Idempotency-Key of one action on one invitation ("accept", "reject" or
// "cancel"): the same for every retry of that action.
QString chatGroupInvitationActionKey(qint64 invitationId, const QString &action);

// The widget-free state of the group invitations page: answering received
// invitations and withdrawing sent ones (one guard per invitation, shared by
// all three actions, and its id marked while the request runs), then the
// wait for the joined group's chat. Everything still running when the state
// is destroyed, or when the session changes, ends without effect.
class ChatGroupInvitationsState : public QObject
{
    Q_OBJECT
public:
    explicit ChatGroupInvitationsState(ProviderContainer &container, QObject *parent = nullptr);
    ~ChatGroupInvitationsState() override;

    // Ends when the decision has been handled (the membership wait after an
    // accept runs on by itself); at once when ignored.
    QCoro::Task<> decide(ChatGroupInvitationSummary invitation,
                         ChatGroupInvitationDecision decision);
    // Withdraws a pending invitation of the older kind; anything else is ignored.
    QCoro::Task<> withdraw(ChatGroupInvitationSummary invitation);
    // Waits for the group's chat to be usable ("手动刷新" starts it again);
    // ignored while a wait runs.
    QCoro::Task<> waitForMembership(ChatGroupInvitationSummary invitation);

    bool isDeciding(qint64 invitationId) const { return m_deciding.contains(invitationId); }
    bool isCancelling(qint64 invitationId) const { return m_cancelling.contains(invitationId); }
    const std::optional<ChatGroupInvitationJoinProgress> &joinProgress() const
    {
        return m_progress;
    }
    // The chat of the joined group, once it can be entered.
    std::optional<QString> readyGroupLocation() const;

signals:
    void changed();
    void toast(const QString &text);

private:
    static QCoro::Task<> decideOnce(QPointer<ChatGroupInvitationsState> self,
                                    ChatGroupInvitationSummary invitation,
                                    ChatGroupInvitationDecision decision);
    static QCoro::Task<> withdrawOnce(QPointer<ChatGroupInvitationsState> self,
                                      ChatGroupInvitationSummary invitation);
    static QCoro::Task<> runWait(QPointer<ChatGroupInvitationsState> self,
                                 ChatGroupInvitationSummary invitation);

    ActionGuard &guardFor(qint64 invitationId);
    bool stillServes(const SessionIdentity &identity) const;
    void invalidateLists();
    void dropToken(const ChatGroupReadinessCancellationToken &token);

    ProviderContainer &m_container;
    QHash<qint64, std::shared_ptr<ActionGuard>> m_guards;
    QSet<qint64> m_deciding;
    QSet<qint64> m_cancelling;
    std::optional<ChatGroupReadinessCancellationToken> m_readinessToken;
    std::optional<ChatGroupInvitationJoinProgress> m_progress;
};

} // namespace orvat

#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/session/session_store.h"
#include "framework/async/shared_task.h"
#include "framework/async/timer_handle.h"
#include "framework/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvat {

// The state of one group's detail page: the group as the service last
// described it, the viewer's join, apply, withdraw and leave actions, and the
// short readiness check an active member gets while the group's chat is not
// usable yet. Nothing enters the chat on the strength of a detail already
// shown: the group is read again first.
class ChatGroupDetailState : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstCheck{1200};
    static constexpr std::chrono::milliseconds kLastCheck{2500};

    enum class Screen { loading, failed, shown };

    ChatGroupDetailState(ProviderContainer &container, qint64 groupId, QObject *parent = nullptr);
    ~ChatGroupDetailState() override;

    // An active member of an active group whose chat is enterable with a non-blank IM id.
    static bool hasChatAccess(const ChatGroupDetail &detail);
    // An active member of an active group without that access.
    static bool canCheckChat(const ChatGroupDetail &detail);
    static QString statusLabel(const QString &status);
    static QString roleLabel(const QString &role);
    static QString syncLabel(const ChatGroupDetail &detail);
    static QString policyLabel(const QString &policy);

    qint64 groupId() const { return m_groupId; }
    Screen screen() const;
    // The fresher detail of a check or a refresh, else the loaded one.
    const std::optional<ChatGroupDetail> &shownDetail() const;
    // The group's revision in the membership refresh coordinator.
    qint64 revision() const;
    QString noticeText() const;
    bool busy() const { return m_busy; }
    bool checking() const { return m_checking; }
    bool checksDone() const { return m_checksDone; }
    const std::optional<QString> &chatCheckError() const { return m_chatCheckError; }
    // A check's read is under way.
    bool checkRunning() const { return hasCheckInFlight(); }
    // The explanation under "重试进入聊天" once the checking phase is over; empty before.
    QString problemText() const;
    // Whether the session this page was opened in still holds.
    bool isCurrent() const;

    // Loads the detail (also "重试" and every invalidation).
    void reload();
    QCoro::Task<> pullToRefresh();
    // "重试进入聊天".
    QCoro::Task<> checkAgain();
    // "进入聊天": reads the group again, then asks to open its chat.
    QCoro::Task<> openChat();
    // Joins, or applies with `applicationMessage` (the sheet's text).
    QCoro::Task<> join(std::optional<QString> applicationMessage);
    // False (with the refusal toasted) for an owner; the page asks before leave().
    bool mayLeave();
    // Leaves, or withdraws a pending application.
    QCoro::Task<> leave();

signals:
    void changed();
    void toast(const QString &text);
    // The group's chat, to push while the page is on top.
    void chatRequested(const QString &location);
    // The management panel's lists must be read again.
    void panelListsInvalidated();

private:
    using Alive = std::shared_ptr<bool>;
    using Check = SharedTask<std::optional<ChatGroupDetail>>;

    static QCoro::Task<> runReload(QPointer<ChatGroupDetailState> self, Alive alive,
                                   quint64 generation);
    static QCoro::Task<std::optional<ChatGroupDetail>>
    fetchLatestDetail(QPointer<ChatGroupDetailState> self, Alive alive, int generation);
    static QCoro::Task<std::optional<ChatGroupDetail>> runCheck(QPointer<ChatGroupDetailState> self,
                                                                Alive alive, int generation);
    static QCoro::Task<> runFirstCheck(QPointer<ChatGroupDetailState> self, Alive alive,
                                       int generation);
    static QCoro::Task<> runLastCheck(QPointer<ChatGroupDetailState> self, Alive alive,
                                      int generation);
    static QCoro::Task<> runMembership(QPointer<ChatGroupDetailState> self, Alive alive,
                                       bool joining, std::optional<QString> applicationMessage,
                                       std::optional<ChatGroupDetail> leaving);

    void deliver(const ChatGroupDetail &detail);
    void scheduleChecks();
    void cancelScheduledChecks();
    void endCheckingPhase();
    bool checkIsCurrent(int generation, const SessionIdentity &identity) const;
    bool hasCheckInFlight() const { return m_inFlightCheck.isValid() && !m_inFlightCheck.isDone(); }
    // Marks a chat check or an entry as running; false while one already runs.
    bool beginChatAttempt(bool checking);
    void requestChat(const ChatGroupDetail &detail);
    void touch() { emit changed(); }

    ProviderContainer &m_container;
    qint64 m_groupId;
    SessionIdentity m_identity;
    qint64 m_revision = 0;
    quint64 m_loadGeneration = 0;
    bool m_loading = false;
    std::optional<QString> m_loadError;
    bool m_busy = false;
    bool m_checking = false;
    bool m_checksScheduled = false;
    bool m_checksDone = false;
    std::optional<QString> m_chatCheckError;
    int m_checkGeneration = 0;
    TimerHandle m_firstTimer;
    TimerHandle m_lastTimer;
    Check m_inFlightCheck;
    std::optional<ChatGroupDetail> m_lastProviderDetail;
    std::optional<ChatGroupDetail> m_latestDetail;
    Alive m_alive = std::make_shared<bool>(true);
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat

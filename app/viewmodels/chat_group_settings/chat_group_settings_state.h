#pragma once

#include "app/models/chat_group/chat_group_conversation_preference.h"
#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/chat_group/chat_group_member.h"
#include "app/models/im/im_conversation_key.h"
#include "app/session/session_store.h"
#include "framework/json/json.h"
#include "framework/state/provider_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

enum class ChatGroupSettingsToastKind { info, success, error };

// A question the page puts to the user in a guarded modal dialog; true only
// for the confirming button.
struct ChatGroupSettingsQuestion
{
    QString title;
    QString text;
    QString cancelText = QStringLiteral("取消");
    QString confirmText = QStringLiteral("确定");
    bool destructive = false;

    friend bool operator==(const ChatGroupSettingsQuestion &,
                           const ChatGroupSettingsQuestion &) = default;
};

// The state of one group's settings page: what the owner, an administrator
// or a member sees of the group (detail, own conversation preference, the
// members in display order, the open management change), the load that keeps
// it fresh, and the guard every write of the page runs through. The edits,
// management changes and actions of the page are their own classes that act
// on this state. It acts only while the session it was made in holds and no
// sign-out runs; results that come back later are dropped.
class ChatGroupSettingsState : public QObject
{
    Q_OBJECT
public:
    // The page's body, in order of precedence.
    enum class Screen { accessEnded, loading, unavailable, failed, content };

    using Ask = std::function<QCoro::Task<bool>(ChatGroupSettingsQuestion)>;
    using Action = std::function<QCoro::Task<>()>;

    ChatGroupSettingsState(ProviderContainer &container, qint64 groupId, QObject *parent = nullptr);
    ~ChatGroupSettingsState() override;

    ProviderContainer &container() const { return m_container; }
    qint64 groupId() const { return m_groupId; }
    // The session this page was opened in still holds and no sign-out runs.
    bool isCurrent() const;

    // --- what is shown
    Screen screen() const;
    // The centred text of accessEnded, unavailable and failed.
    QString screenText() const;
    const std::optional<ChatGroupDetail> &detail() const { return m_detail; }
    const std::optional<ChatGroupConversationPreference> &preference() const
    {
        return m_preference;
    }
    // Owners, then administrators, then the rest.
    const QList<ChatGroupMember> &members() const { return m_members; }
    // The first owner among the members.
    std::optional<ChatGroupMember> owner() const;
    const std::optional<QString> &unavailableMessage() const { return m_unavailable; }
    bool loadFailed() const { return m_loadError.has_value(); }
    bool showMemberNickname() const { return m_showMemberNickname; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    // The trimmed IM group id, empty when the group has none yet.
    QString imGroupId() const;

    // --- who the viewer is
    bool isOwnerView() const;
    bool isManager() const;
    bool canInvite() const;
    // The group's IM id has an access-ended record.
    bool accessEnded() const;

    // --- the IM side of the viewer's preference
    // The group conversation's key; its target is empty without an IM id.
    ImConversationKey conversationKey() const;
    // A saved pin, or the group's notification follow-up, still waits to
    // reach the IM client.
    bool pinSyncPending() const;
    bool notificationSyncPending() const;

    // --- one modal flow of each kind at a time
    enum class Flow {
        allMembers,
        memberProfile,
        administrators,
        ownerTransfer,
        avatar,
        subPage,
        clearHistory,
        leaveOrDissolve,
    };
    // False (and nothing marked) while that flow already runs.
    bool beginFlow(Flow flow);
    void endFlow(Flow flow);
    bool flowRunning(Flow flow) const { return (m_flows & flowBit(flow)) != 0; }

    // --- the open management change ("id", "status"), absent until read
    const std::optional<Json> &pendingChange() const { return m_pendingChange; }
    // Its status is "pending" or "needs_attention".
    bool managementChangePending() const;
    void setPendingChange(std::optional<Json> change);

    // --- loading
    // Starts the first load; the page calls it once it is in place.
    void start();
    // Loads again (pull, "重试", after actions). Awaiting it waits for this load.
    QCoro::Task<> reload();
    // Applies the unavailable-group rule to a freshly read detail: true when
    // it applied (the page then only says why it cannot be used).
    bool applyUnavailableGroup(const ChatGroupDetail &detail);

    // --- writes the flows make
    // Never replaces a shown detail of a higher version.
    void replaceDetail(ChatGroupDetail detail);
    void replacePreference(ChatGroupConversationPreference preference);
    // Orders them for display (owners, administrators, the rest).
    void replaceMembers(QList<ChatGroupMember> members);
    void setBusy(bool busy);

    // Runs `action` as the page's one write at a time: nothing while busy,
    // not current or the group's access ended; the success text as a success
    // toast when current; an ApiException's or an IM error's message, else
    // "操作失败，请稍后重试", as an error toast. True when the action ran
    // and succeeded.
    QCoro::Task<bool> guard(Action action, std::optional<QString> successText = std::nullopt);

    // The page asks through this (a guarded modal dialog); a state without
    // one answers no.
    void setAsk(Ask ask) { m_ask = std::move(ask); }
    QCoro::Task<bool> ask(ChatGroupSettingsQuestion question);

    void showToast(const QString &text,
                   ChatGroupSettingsToastKind kind = ChatGroupSettingsToastKind::info);

signals:
    void changed();
    void toast(const QString &text, orvat::ChatGroupSettingsToastKind kind);
    // The groups tab or the membership coordinator asked for a refresh; the
    // management change is read again by its owner.
    void refreshed();

private:
    using Alive = std::shared_ptr<bool>;
    struct LoadError
    {
        std::optional<int> status; // of an ApiException
    };

    static QCoro::Task<> runLoad(QPointer<ChatGroupSettingsState> self, Alive alive);
    static QCoro::Task<bool> runGuard(QPointer<ChatGroupSettingsState> self, Alive alive,
                                      Action action, std::optional<QString> successText);
    static QCoro::Task<bool> runAsk(Ask ask, ChatGroupSettingsQuestion question);
    void scheduleRefresh();
    void logLoadFailure(const QString &step, std::exception_ptr error) const;
    void touch() { emit changed(); }
    static quint32 flowBit(Flow flow) { return 1u << static_cast<int>(flow); }

    ProviderContainer &m_container;
    qint64 m_groupId;
    SessionIdentity m_identity;
    std::optional<ChatGroupDetail> m_detail;
    std::optional<ChatGroupConversationPreference> m_preference;
    QList<ChatGroupMember> m_members;
    std::optional<Json> m_pendingChange;
    std::optional<QString> m_unavailable;
    std::optional<LoadError> m_loadError;
    qint64 m_loadGeneration = 0;
    bool m_refreshScheduled = false;
    qint64 m_tabRevision = 0;
    qint64 m_groupRevision = 0;
    quint32 m_flows = 0;
    bool m_showMemberNickname = true;
    bool m_loading = true;
    bool m_busy = false;
    Ask m_ask;
    Alive m_alive = std::make_shared<bool>(true);
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat

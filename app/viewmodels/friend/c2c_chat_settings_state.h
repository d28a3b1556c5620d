#pragma once

#include "app/api/friend/friend_repository.h"
#include "app/models/friend/friend_conversation_preference.h"
#include "app/models/im/im_conversation_key.h"
#include "app/session/session_store.h"
#include "framework/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace orvat {

// The route's arguments of one private chat's settings page.
struct C2cChatSettingsArgs
{
    QString conversationId; // the friend's IM user id
    qint64 friendUserId = 0;
    QString title;
    QString avatarUrl;

    ImConversationKey conversation() const { return {ImConversationKind::c2c, conversationId}; }
};

// The state of a private chat's settings page: the friend's conversation
// preference, kept in step with the app's pin and remark stores and handed
// to the IM preference synchroniser. It acts only while the session it was
// made in holds and no sign-out runs; every result that comes back later is
// dropped.
class C2cChatSettingsState : public QObject
{
    Q_OBJECT
public:
    enum class Screen { loading, ended, failed, content };

    C2cChatSettingsState(ProviderContainer &container, C2cChatSettingsArgs args,
                         QObject *parent = nullptr);
    ~C2cChatSettingsState() override;

    const C2cChatSettingsArgs &args() const { return m_args; }
    bool isCurrent() const;
    Screen screen() const;
    // "聊天设置加载失败" once the guards are synchronised, else "暂时无法确认聊天权限，请稍后重试".
    QString failureText() const;
    const std::optional<FriendConversationPreference> &preference() const { return m_preference; }
    // The trimmed title, or "好友".
    QString nickname() const;
    // The friend's remark in the remark store, else the nickname.
    QString shownName() const;
    // The saved remark, or "未设置".
    QString remarkText() const;
    QString remark() const;
    bool busy() const { return m_busy; }
    bool clearing() const { return m_clearing; }
    bool loading() const { return m_loading; }
    bool pinPending() const;
    bool mutePending() const;
    QString pinPendingKey() const;
    QString mutePendingKey() const;

    // Reads the preference ("重试" too); nothing while a read runs. Until the
    // first read the page shows the loading state.
    void load();
    // Saves the given keys at the loaded version; nothing while busy or not current.
    QCoro::Task<> updatePreference(std::optional<bool> muteNotifications,
                                   std::optional<bool> pinned,
                                   std::optional<QString> conversationRemark);
    void setBusy(bool busy);
    // "清空聊天记录": false (and nothing marked) while clearing, busy or not current.
    bool beginClearing();
    // After the question: this client cannot clear a chat's history, so it says so.
    void finishClearing(bool confirmed);
    QCoro::Task<> retryPinSync();
    QCoro::Task<> retryMuteSync();

signals:
    void changed();
    void toast(const QString &text);

private:
    using Alive = std::shared_ptr<bool>;

    static QCoro::Task<> runLoad(QPointer<C2cChatSettingsState> self, Alive alive);
    static QCoro::Task<> watchGuardSync(QPointer<C2cChatSettingsState> self, Alive alive);
    static QCoro::Task<> runUpdate(QPointer<C2cChatSettingsState> self, Alive alive,
                                   FriendPreferenceUpdate update);
    bool terminated() const;
    bool guardsReadyNow() const;
    void offer(const FriendConversationPreference &preference, std::optional<qint64> readRevision);
    void touch() { emit changed(); }

    ProviderContainer &m_container;
    C2cChatSettingsArgs m_args;
    SessionIdentity m_identity;
    std::optional<FriendConversationPreference> m_preference;
    std::optional<QString> m_loadError;
    bool m_guardsReady = false;
    bool m_loading = false;
    bool m_started = false; // the first read is asked for after the page is in place
    bool m_busy = false;
    bool m_clearing = false;
    bool m_wasEnded = false;
    Alive m_alive = std::make_shared<bool>(true);
    std::vector<ProviderSubscription> m_listeners;
};

} // namespace orvat

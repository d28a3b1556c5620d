#pragma once

#include "app/models/chat_group/chat_group_create_authorization.h"
#include "app/models/chat_group/chat_group_creation_draft.h"
#include "app/models/chat_group/chat_group_creation_policy.h"
#include "app/models/chat_group/chat_group_summary.h"
#include "framework/logging/logger.h"
#include "framework/state/provider.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// Where a finished creation goes: the group's chat, by location (a go, not a
// push). `withReceipt` says the flow has just created the IM group itself,
// so the chat page may trust it for a short while instead of asking the
// service; the receipt names the account and session generation given here.
struct ChatGroupCreationEntry
{
    QString location;
    qint64 chatGroupId = 0;
    QString imGroupId;
    QString title;
    bool withReceipt = false;
    QString accountId;
    qint64 sessionGeneration = 0;
};

// What the flow needs of the page that runs it. All calls happen on the UI
// thread; none is made once the page is gone.
class ChatGroupCreationHost
{
public:
    virtual ~ChatGroupCreationHost() = default;

    virtual void showText(const QString &text) = 0;
    // Pops the page, or goes to the messages tab when nothing can be popped.
    virtual void backToMessages() = 0;
    // False when there is no router to change the location with.
    virtual bool canEnterConversation() const = 0;
    virtual void enterConversation(const ChatGroupCreationEntry &entry) = 0;
    // The managed groups and the policy are read again.
    virtual void reloadBootstrap() = 0;
    virtual void submittingChanged(bool submitting) = 0;
    // Faces the page has loaded: friend candidates, and the members shown
    // for the managed groups; used for the new group's picture.
    virtual QList<ChatGroupAvatarMember> candidateFaces() const = 0;
    virtual QList<ChatGroupAvatarMember> managedGroupFaces() const = 0;
};

// The crash-safe creation of a group. The REST service makes the group and
// hands out a one-time grant; this client then makes the IM group with it
// and tells the service. The draft records each step before the next one
// runs, above all that the IM creation may be under way before it is asked
// for, so that whatever ends the app meanwhile, a later run resumes from the
// draft and the service's view without ever asking twice for one grant.
class ChatGroupCreationFlow : public std::enable_shared_from_this<ChatGroupCreationFlow>
{
public:
    // Reaches the IM service before the creation; defaults to the app's
    // connection controller.
    using Connect = std::function<QCoro::Task<>()>;

    ChatGroupCreationFlow(ProviderContainer &container, ChatGroupCreationHost *host);

    void setConnect(Connect connect) { m_connect = std::move(connect); }
    // The page is gone: nothing more is shown, and every step stops at its
    // next session check.
    void detach();

    bool isSubmitting() const { return m_submitting; }
    // The "完成" / "继续进入" action.
    QCoro::Task<> complete(ChatGroupCreationDraft draft, ChatGroupCreationPolicy policy);

    // The platform log line of a failed creation; never the grant.
    static QString failureLogLine(std::exception_ptr failure, const QString &stage);

private:
    using Self = std::shared_ptr<ChatGroupCreationFlow>;

    static QCoro::Task<> run(Self self, ChatGroupCreationDraft draft,
                             ChatGroupCreationPolicy policy, qint64 generation);
    static QCoro::Task<ChatGroupCreateAuthorization>
    prepareGroupAuthorization(Self self, ChatGroupCreationDraft prepared, qint64 generation);
    static QCoro::Task<> handleCreationAuthorization(Self self,
                                                     ChatGroupCreateAuthorization authorization,
                                                     qint64 generation);
    static QCoro::Task<>
    createAuthorizedGroup(Self self, ChatGroupCreateAuthorization authorization, qint64 generation);
    static QCoro::Task<> afterCreationFailure(Self self, std::exception_ptr failure,
                                              bool sdkCreateStarted, qint64 groupId,
                                              qint64 generation);
    static QCoro::Task<> recoverAndCreateGroup(Self self, qint64 groupId, qint64 generation);
    static QCoro::Task<> continueCreatedGroup(Self self, qint64 groupId, qint64 generation,
                                              bool certainlyNotInvoked);
    static QCoro::Task<> enterCreatedGroup(Self self, qint64 groupId, QString imGroupId,
                                           qint64 generation, QString title, bool withReceipt);
    static QCoro::Task<> confirmWithoutBlocking(Self self, qint64 groupId, QString imGroupId);

    bool isMounted() const { return m_host != nullptr; }
    std::optional<qint64> sessionGeneration() const;
    bool isCurrentSessionGeneration(qint64 generation) const;
    void requireCurrentSessionGeneration(qint64 generation) const;
    void show(const QString &text);
    void back();
    void setSubmitting(bool submitting);
    void cacheCreatedGroupConversationProfile(const ChatGroupCreateAuthorization &authorization);
    void logFailure(std::exception_ptr failure, const QString &stage) const;
    QDateTime now() const;

    ProviderContainer &m_container;
    ChatGroupCreationHost *m_host;
    Logger m_logger;
    Connect m_connect;
    bool m_submitting = false;
    std::optional<ChatGroupCreateAuthorization> m_pendingAuthorization;
};

} // namespace orvat

#pragma once

#include "app/models/chat_group/chat_group_detail.h"
#include "app/models/im/im_conversation.h"
#include "app/models/im/im_event.h"
#include "app/services/im/guards/c2c_guard_sync.h"
#include "app/services/im/guards/conversation_session_scope.h"
#include "app/services/messages/group_access_store.h"
#include "conversation_list_filters.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"
#include "framework/json/json.h"
#include "framework/state/provider.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class ImChatClient;
class PrimaryPageCache;

// The account's IM conversation list: loaded from the IM client, kept current
// from its event stream, without the private chats that ended, the groups
// whose access ended and the groups just left here, with recalled summaries
// protected, copied into the display cache for an offline start. It also
// hosts the account's guard synchronisation. Every step belongs to the
// session scope it started in and changes nothing once that scope ended.
class ImConversationsController : public AsyncNotifier<QList<ImConversation>>
{
public:
    ~ImConversationsController() override;

    // Reloads; callers of one scope share the run. A call while a read runs
    // gets one more read after it, shared by every such call: the running
    // read may have been answered before what prompted the call. Never
    // fails: a failure stays beside the previous list.
    QCoro::Task<> refresh();
    // The left-group and guard filters applied again to the list shown.
    void refreshLocalState();
    // Deletes the conversation from the IM list and from this one.
    QCoro::Task<> removeFromList(ImConversationKey key);
    // Leaves the group through the service; hides it when the scope holds.
    QCoro::Task<Json> leaveGroup(ChatGroupDetail group);
    // False when the scope ended meanwhile.
    QCoro::Task<bool> dissolveGroup(ChatGroupDetail group, QString confirmationToken,
                                    QString idempotencyKey);
    // Ends the groups the service no longer lists for the user.
    QCoro::Task<> synchronizeGroupMemberships();

    QCoro::Task<> synchronizeGuards(bool reconcile = false);
    void markC2cTerminatedLocally(const ImConversationKey &key);
    QCoro::Task<> settlePendingGuardSync();
    // Runs `action` once the running guard synchronisation settled, if the
    // scope still holds; failures are ignored.
    QCoro::Task<> reconcileLocalTermination(std::function<QCoro::Task<>()> action);
    // Completes when this build's first load ended, whatever its outcome.
    QCoro::Task<> initialLoadFinished();

    bool guardsReady() const { return m_guards && m_guards->isReady(); }

protected:
    QCoro::Task<QList<ImConversation>> build() override;

private:
    struct LeftGroup
    {
        qint64 chatGroupId = 0;
        QString providerGroupId;
        bool canRejoin = true;
        bool cleanupPending = true;
        bool seenAgain = false;
    };
    using LeftGroupRef = std::shared_ptr<LeftGroup>;
    using Self = std::shared_ptr<ImConversationsController>;

    Self self();
    bool isCurrent(const ConversationSessionScope &scope) const;
    ConversationSessionScope scopeNow() const;
    std::shared_ptr<ImChatClient> client() const;

    static QCoro::Task<QList<ImConversation>> initialLoad(Self self,
                                                          ConversationSessionScope scope);
    static QCoro::Task<Json> initialLoadEncoded(Self self, ConversationSessionScope scope);
    static QCoro::Task<QList<ImConversation>> load(Self self, ConversationSessionScope scope);
    static QCoro::Task<QList<ImConversation>> readConversations(Self self);
    static QCoro::Task<> runRefresh(Self self, ConversationSessionScope scope);
    static QCoro::Task<> refreshAfter(Self self, SharedTask<void> running,
                                      ConversationSessionScope scope);
    static QCoro::Task<> ensureConnected(Self self);
    static QCoro::Task<> ignoring(QCoro::Task<> work);
    static QCoro::Task<> resynchronize(Self self, ConversationSessionScope scope);
    static QCoro::Task<> removeEndedGroup(Self self, ConversationSessionScope scope,
                                          QString providerGroupId, GroupAccessEndRef accessEnd);
    static QCoro::Task<> cleanUpLeftGroup(Self self, ConversationSessionScope scope, QString key,
                                          LeftGroupRef left);
    static QCoro::Task<> restoreRejoinedGroups(Self self, ConversationSessionScope scope,
                                               QList<ImConversation> read);
    static QCoro::Task<> restoreRejoinedGroup(Self self, ConversationSessionScope scope,
                                              QString key, LeftGroupRef left);
    static QCoro::Task<> refreshGovernance(Self self, ConversationSessionScope scope,
                                           QString providerGroupId);
    static QCoro::Task<> checkRelationship(Self self, ConversationSessionScope scope, QString peer);
    static QCoro::Task<> runRemoval(Self self, ConversationSessionScope scope,
                                    ImConversationKey key);
    static QCoro::Task<> refreshFriends(Self self);
    static QCoro::Task<Json> runLeave(Self self, ConversationSessionScope scope,
                                      ChatGroupDetail group);
    static QCoro::Task<bool> runDissolve(Self self, ConversationSessionScope scope,
                                         ChatGroupDetail group, QString token, QString key);
    static QCoro::Task<> runReconcile(Self self, ConversationSessionScope scope,
                                      std::function<QCoro::Task<>()> action);

    void onEvent(const ConversationSessionScope &scope, const ImEvent &event);
    void onGroupAccessChanged(const ConversationSessionScope &scope);
    void hideEndedGroup(const ConversationSessionScope &scope, const ChatGroupDetail &group,
                        bool canRejoin);
    void protectRecalled(const ImConversationKey &key, const std::optional<QDateTime> &at);
    void releaseRecallProtection(const ImMessage &message);

    QList<ImConversation> leftGroupFilter(const QList<ImConversation> &list) const;
    QList<ImConversation> guardFilter(const QList<ImConversation> &list) const;
    const QList<ImConversation> *currentList() const;
    void publish(QList<ImConversation> list);
    void scheduleOfflineCopy(const QList<ImConversation> &list);
    void writeOfflineCopy();
    bool offlineCopyStillServed() const;
    std::shared_ptr<PrimaryPageCache> displayCache() const;
    void resetForScope();
    std::shared_ptr<C2cGuardSync> makeGuardSync();

    ConversationSessionScope m_scope;
    bool m_hasScope = false;
    bool m_disposed = false;
    bool m_selfListening = false;
    bool m_initialLoadRunning = false;
    bool m_initialLoadStarted = false;
    bool m_offlineCopyShown = false;
    // The last list published this turn, written once on a later turn.
    std::optional<QList<ImConversation>> m_offlineCopy;
    ConversationSessionScope m_offlineCopyScope;
    bool m_offlineCopyScheduled = false;
    std::shared_ptr<C2cGuardSync> m_guards;
    QHash<QString, RecalledSummaryProtection> m_recalls;
    QHash<QString, LeftGroupRef> m_leftGroups;
    QSet<QString> m_suppressedDeletions;
    QSet<QString> m_endedGroupsRemoved;
    QHash<QString, SharedTask<void>> m_removals;
    QSet<QString> m_relationshipChecks;
    QSet<QString> m_endedGroupRemovals;
    QSet<QString> m_governanceRefreshes;
    QHash<QString, GroupAccessEndRef> m_lastAccess;
    ConversationSessionScope m_refreshScope;
    SharedTask<void> m_refresh;
    // The read asked for while m_refresh runs, shared by every such request.
    SharedTask<void> m_refreshAgain;
    SharedTaskSource<void> m_initialLoad;
    StreamSubscription m_events;
    StreamSubscription m_connection;
};

inline const AsyncNotifierProvider<ImConversationsController> imConversationsProvider;

} // namespace orvat

#pragma once

#include "app/api/im/c2c_conversation_guard_repository.h"
#include "app/api/im/c2c_conversation_guard_store.h"
#include "app/api/im/im_chat_client.h"
#include "app/models/im/guards/c2c_guard_snapshot.h"
#include "c2c_guard_diagnostics.h"
#include "conversation_session_scope.h"
#include "framework/async/shared_task.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>

namespace orvat {

// The ended private chats of one account: reads the guard feed into the
// stored snapshot, deletes what the guards end from this device in resumable
// steps, and keeps the chats ended here until the service confirms them.
// The conversation list hosts one and tells it when the session changes.
class C2cGuardSync : public std::enable_shared_from_this<C2cGuardSync>
{
public:
    struct Dependencies
    {
        std::shared_ptr<C2cConversationGuardRepository> repository;
        std::shared_ptr<C2cConversationGuardStore> store;
        std::shared_ptr<ImChatClient> client;
        std::shared_ptr<C2cGuardDiagnostics> diagnostics;
        // Whether work of that scope may still change anything.
        std::function<bool(const ConversationSessionScope &)> isCurrent;
        std::function<bool()> cleanupPaused;
    };
    // Where the results go; each may be left empty.
    struct Outputs
    {
        std::function<void(const C2cGuardSnapshot &)> snapshot;
        std::function<void(const QSet<QString> &)> terminatedPeers;
        std::function<void(bool)> ready;
        // A peer's latest guard changed: the friend list must be read again.
        std::function<void()> friendsChanged;
        // The conversation list filters again by the new guards.
        std::function<void()> guardsChanged;
    };

    C2cGuardSync(Dependencies dependencies, Outputs outputs);

    // One run per scope at a time; callers of an equal scope share it. A
    // failed run reaches the caller after it was recorded.
    QCoro::Task<> synchronize(ConversationSessionScope scope, bool reconcile = false);
    // Waits for the running synchronisation, if any; its failure is ignored.
    QCoro::Task<> settle();
    // Ends the peer's private chat here until a newer guard confirms it.
    void markTerminatedLocally(const ConversationSessionScope &scope, const ImConversationKey &key);
    // A new session: nothing of the previous account's guards stays.
    void reset();

    bool isReady() const { return m_ready; }
    const C2cGuardSnapshot &snapshot() const { return m_snapshot; }
    bool hasLocalTermination(const QString &peerImUserId) const
    {
        return m_localTerminations.contains(peerImUserId);
    }
    // The ended peers of the last published snapshot.
    const QSet<QString> &cachedTerminatedPeers() const { return m_cachedTerminated; }

private:
    using LocalTerminations = QHash<QString, std::shared_ptr<qint64>>;

    static QCoro::Task<> guarded(std::shared_ptr<C2cGuardSync> self, ConversationSessionScope scope,
                                 bool reconcile);
    static QCoro::Task<> run(std::shared_ptr<C2cGuardSync> self, ConversationSessionScope scope,
                             bool reconcile);
    static QCoro::Task<> cleanUp(std::shared_ptr<C2cGuardSync> self,
                                 ConversationSessionScope scope);
    // Returns false when the scope ended meanwhile.
    static QCoro::Task<bool> cleanUpRecord(std::shared_ptr<C2cGuardSync> self,
                                           ConversationSessionScope scope, qint64 peerUserId);
    static QCoro::Task<> persist(std::shared_ptr<C2cGuardSync> self,
                                 ConversationSessionScope scope);

    void publish(const C2cGuardSnapshot &snapshot, bool keepTerminated);
    void setReady(bool ready);
    void releaseLocalTerminations(const LocalTerminations &atStart);
    bool current(const ConversationSessionScope &scope) const { return m_deps.isCurrent(scope); }
    bool paused() const { return m_deps.cleanupPaused && m_deps.cleanupPaused(); }

    Dependencies m_deps;
    Outputs m_outputs;
    C2cGuardSnapshot m_snapshot;
    std::optional<C2cGuardSnapshot> m_published;
    QSet<QString> m_cachedTerminated;
    QSet<QString> m_publishedTerminated;
    LocalTerminations m_localTerminations;
    bool m_ready = false;
    ConversationSessionScope m_runningScope;
    SharedTask<void> m_running;
};

} // namespace orvat

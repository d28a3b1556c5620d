#pragma once

#include "app/api/im/chat_read_cache.h"
#include "app/models/im/im_event.h"
#include "app/models/im/im_message.h"
#include "framework/async/serial_queue.h"
#include "framework/async/shared_task.h"
#include "framework/async/stream.h"
#include "framework/logging/logger.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class ChatCacheDatabase;
class ChatCacheFiles;
class ChatCacheKeyStore;
class Clock;

// The delivered application builds the chat read cache disabled.
enum class ChatReadCacheMode { Enabled, Disabled };

// The encrypted per-account message cache in front of its storage. It is
// scoped to the signed-in account (configure) and to its IM identity (bind),
// keeps the per-binding key in the secure key store, runs every storage step
// one at a time on a serial queue, and announces changed conversations on
// `changes`. Any storage failure makes it unavailable until the next
// configure; callers always get a harmless fallback (empty lists, nothing
// stored), never an error. Reads wait at most 2 seconds.
//
// Built disabled, every operation answers its fallback at once: no key,
// binding entry, folder or file is ever made and `changes` stays silent.
class EncryptedChatReadCache final : public ChatReadCache,
                                     public std::enable_shared_from_this<EncryptedChatReadCache>
{
    struct Token
    {
    };

public:
    struct Services
    {
        std::shared_ptr<ChatCacheFiles> files;
        std::shared_ptr<ChatCacheKeyStore> keys;
        std::shared_ptr<Clock> clock;
        Logger logger;
        // The environment name, ":" and the API base URL.
        QString scope;
    };

    static constexpr std::chrono::milliseconds kReadLimit{2000};

    static std::shared_ptr<EncryptedChatReadCache> create(ChatReadCacheMode mode,
                                                          Services services);
    EncryptedChatReadCache(Token, ChatReadCacheMode mode, Services services);
    ~EncryptedChatReadCache() override;

    // Scopes the cache to an account (none for an empty or absent id) and an
    // authentication generation. A change destroys the previous account's
    // cache in the background; an unchanged pair does nothing.
    void configure(const std::optional<QString> &userId, qint64 authGeneration);
    // Binds the account's cache to the IM identity of `session` and opens it;
    // the work is queued and the task completes when it has run. A different
    // identity than the last one bound destroys that one's cache first.
    QCoro::Task<> bind(ImSession session) override;

    // Stores the messages and announces their conversations; does nothing
    // when `expectedEpoch` is given and no longer current.
    QCoro::Task<> store(QList<ImMessagePtr> messages,
                        std::optional<quint64> expectedEpoch = std::nullopt);
    // Applies an event of the IM event stream (messages, recalls, read
    // receipts, ended groups); other events are ignored.
    QCoro::Task<> apply(ImEvent event);
    QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey key, ImMessagePtr before = {},
                                          int limit = kDefaultReadLimit) override;
    QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey key) override;
    QCoro::Task<> clear(ImConversationKey key) override;
    // Deletes the conversation's messages up to `time` and raises its barrier.
    QCoro::Task<> clearBefore(ImConversationKey key, QDateTime time) override;
    QCoro::Task<> deleteMessage(ImConversationKey key, QString messageId) override;
    Stream<ImConversationKey> changes() const override { return m_changes.stream(); }

    // The IM client's side: the same, started and left to run.
    qint64 generation() const override { return qint64(m_epoch); }
    void put(const QList<ImMessagePtr> &messages) override;
    void event(const ImEvent &event) override;
    bool isReadyToBind() const override { return isAvailable(); }

    // Shuts the service: nothing runs afterwards and `changes` ends.
    QCoro::Task<> close();

    bool isAvailable() const override;
    bool isEnabled() const { return m_mode == ChatReadCacheMode::Enabled; }
    bool isClosed() const { return m_closed; }
    quint64 epoch() const { return m_epoch; }
    std::optional<QString> accountNamespace() const { return m_namespace; }
    std::optional<QString> binding() const { return m_binding; }

    // Completes when the work queued so far has run.
    QCoro::Task<> whenSettled() const { return m_queue.whenIdle(); }

private:
    using Self = std::shared_ptr<EncryptedChatReadCache>;
    using Database = std::shared_ptr<ChatCacheDatabase>;
    template <typename T> using Action = std::function<QCoro::Task<T>(Database)>;

    // The fallback at once when unavailable or `epoch` is stale; else the
    // queued job's result (the fallback when it could not run or failed).
    template <typename T> SharedTask<T> run(T fallback, Action<T> action, quint64 epoch);
    template <typename T>
    static QCoro::Task<T> runJob(Self self, T fallback, Action<T> action, quint64 epoch);
    template <typename T>
    static QCoro::Task<T> bounded(Self self, SharedTask<T> job, quint64 epoch);
    QCoro::Task<> write(std::optional<ImConversationKey> announced, Action<bool> action);
    static QCoro::Task<> announceAfter(Self self, SharedTask<bool> job,
                                       QList<ImConversationKey> keys, quint64 epoch);

    static QCoro::Task<> reconfigureJob(Self self, std::optional<QString> previous, quint64 epoch);
    static QCoro::Task<> bindJob(Self self, QString accountNamespace, QString binding,
                                 quint64 epoch);
    static QCoro::Task<bool> open(Self self, quint64 epoch);
    static QCoro::Task<> forgetDatabase(Self self);
    static QCoro::Task<> destroy(Self self, QString accountNamespace, QString binding);
    static QCoro::Task<> retryPendingCleanup(Self self);
    static QCoro::Task<QStringList> readPendingCleanup(Self self);
    static QCoro::Task<> savePendingCleanup(Self self, QStringList pending);
    static QCoro::Task<> closeJob(Self self);

    bool isCurrent(quint64 epoch) const { return epoch == m_epoch && isAvailable(); }
    // A failed job makes the cache unavailable, unless its epoch has passed.
    void failed(quint64 epoch);
    void announce(const ImConversationKey &key);

    const ChatReadCacheMode m_mode;
    Services m_services;
    StreamController<ImConversationKey> m_changes;
    std::optional<QString> m_namespace;
    qint64 m_authGeneration = 0;
    std::optional<QString> m_binding;
    Database m_database;
    quint64 m_epoch = 0;
    bool m_closed = false;
    bool m_unavailable = false;
    SerialQueue m_queue;
};

} // namespace orvat

#pragma once

#include "chat_cache_database.h"

#include <memory>

namespace orvat {

class ChatCacheConnection;
class ChatCacheWorker;

// ChatCacheDatabase over one SQLite connection that lives on the chat cache's
// worker thread: each call hands its work over and resumes on the UI thread
// with the result. Destroyed without close(), it still closes the connection
// on the worker thread.
class SqliteChatCacheDatabase final : public ChatCacheDatabase
{
public:
    SqliteChatCacheDatabase(std::shared_ptr<ChatCacheWorker> worker,
                            std::shared_ptr<ChatCacheConnection> connection);
    ~SqliteChatCacheDatabase() override;

    QCoro::Task<> put(QList<ImMessagePtr> messages) override;
    QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey key, ImMessagePtr before,
                                          int limit) override;
    QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey key) override;
    QCoro::Task<> groupReceipt(ImGroupReadReceipt receipt) override;
    QCoro::Task<> recall(QString messageId, std::optional<ImConversationKey> key) override;
    QCoro::Task<> hideMessage(ImConversationKey key, QString messageId) override;
    QCoro::Task<> peerRead(QString peerImUserId, QDateTime readAt) override;
    QCoro::Task<> clear(ImConversationKey key, QDateTime at) override;
    QCoro::Task<> clearBefore(ImConversationKey key, QDateTime at) override;
    QCoro::Task<> close() override;

private:
    // The open connection; ChatCacheStateError once closed.
    std::shared_ptr<ChatCacheConnection> connection() const;

    std::shared_ptr<ChatCacheWorker> m_worker;
    std::shared_ptr<ChatCacheConnection> m_connection;
};

} // namespace orvat

/*
 * Turns each database call into a piece of work for the chat cache's worker. A method captures its
 * arguments by value together with a shared hold on the connection, and runOn() gives that lambda
 * to the worker and passes the result back through the task. close() and the destructor take the
 * member's hold away and send it to the worker too, so it is released there and not on the
 * caller's thread.
 */
#include "sqlite_chat_cache_database.h"

#include "chat_cache_connection.h"
#include "chat_cache_errors.h"
#include "chat_cache_worker.h"

namespace orvat {

namespace {

// Holds the worker for as long as its work runs.
template <typename Work>
auto runOn(std::shared_ptr<ChatCacheWorker> worker, Work work)
    -> QCoro::Task<std::invoke_result_t<Work &>>
{
    // `worker` and `work` are parameters taken by value, so they live in the coroutine frame until
    // the result is back, even if the database object is gone by then.
    co_return co_await worker->run(std::move(work));
}

} // namespace

SqliteChatCacheDatabase::SqliteChatCacheDatabase(std::shared_ptr<ChatCacheWorker> worker,
                                                 std::shared_ptr<ChatCacheConnection> connection)
    : m_worker(std::move(worker))
    , m_connection(std::move(connection))
{}

SqliteChatCacheDatabase::~SqliteChatCacheDatabase()
{
    // After close() the member is null and nothing is posted. The lambda is mutable because
    // reset() changes its captured pointer.
    if (m_connection)
        m_worker->post([connection = std::move(m_connection)]() mutable { connection.reset(); });
}

std::shared_ptr<ChatCacheConnection> SqliteChatCacheDatabase::connection() const
{
    if (!m_connection)
        throw ChatCacheStateError(QStringLiteral("Chat cache database closed"));
    return m_connection;
}

QCoro::Task<> SqliteChatCacheDatabase::put(QList<ImMessagePtr> messages)
{
    // connection() runs while the lambda is being built, and put() is no coroutine itself: on a
    // closed database the call throws at once, before there is a task to await. The other queries
    // behave the same way.
    return runOn(m_worker, [c = connection(), messages] { c->put(messages); });
}

QCoro::Task<QList<ImMessagePtr>> SqliteChatCacheDatabase::read(ImConversationKey key,
                                                               ImMessagePtr before, int limit)
{
    return runOn(m_worker,
                 [c = connection(), key, before, limit] { return c->read(key, before, limit); });
}

QCoro::Task<QList<ImGroupReadReceipt>> SqliteChatCacheDatabase::receipts(ImConversationKey key)
{
    return runOn(m_worker, [c = connection(), key] { return c->receipts(key); });
}

QCoro::Task<> SqliteChatCacheDatabase::groupReceipt(ImGroupReadReceipt receipt)
{
    return runOn(m_worker, [c = connection(), receipt] { c->groupReceipt(receipt); });
}

QCoro::Task<> SqliteChatCacheDatabase::recall(QString messageId,
                                              std::optional<ImConversationKey> key)
{
    return runOn(m_worker, [c = connection(), messageId, key] { c->recall(messageId, key); });
}

QCoro::Task<> SqliteChatCacheDatabase::hideMessage(ImConversationKey key, QString messageId)
{
    return runOn(m_worker, [c = connection(), key, messageId] { c->hideMessage(key, messageId); });
}

QCoro::Task<> SqliteChatCacheDatabase::peerRead(QString peerImUserId, QDateTime readAt)
{
    return runOn(m_worker,
                 [c = connection(), peerImUserId, readAt] { c->peerRead(peerImUserId, readAt); });
}

QCoro::Task<> SqliteChatCacheDatabase::clear(ImConversationKey key, QDateTime at)
{
    return runOn(m_worker, [c = connection(), key, at] { c->clear(key, at); });
}

QCoro::Task<> SqliteChatCacheDatabase::clearBefore(ImConversationKey key, QDateTime at)
{
    return runOn(m_worker, [c = connection(), key, at] { c->clearBefore(key, at); });
}

QCoro::Task<> SqliteChatCacheDatabase::close()
{
    // The last hold on the connection goes on the worker thread, after the
    // work handed over before it.
    std::shared_ptr<ChatCacheConnection> closing = std::exchange(m_connection, {});
    // The member is already empty here, so new calls are refused even while the closing work
    // waits. A second close() does not throw; it sends empty work through the worker.
    if (!closing)
        return runOn(m_worker, [] {});
    return runOn(m_worker, [closing = std::move(closing)]() mutable { closing.reset(); });
}

} // namespace orvat

/*
 * Wraps real chat cache files so that tests can count opens, record removals and make chosen calls
 * fail or hang. Each opened database is wrapped too and looks at the switches of the files object
 * on every put and read, so a test can flip them while a database is open. Everything else goes
 * straight to the real implementation.
 */
#include "scripted_chat_cache_files.h"

#include "app/services/chat_cache/chat_cache_errors.h"

#include <chrono>

namespace orvat::test {

namespace {

using namespace std::chrono_literals;

class ScriptedDatabase final : public ChatCacheDatabase
{
public:
    // Files and clock are held by reference, so both must outlive every database opened through
    // them.
    ScriptedDatabase(std::shared_ptr<ChatCacheDatabase> inner, ScriptedChatCacheFiles &files,
                     VirtualClock &clock)
        : m_inner(std::move(inner))
        , m_files(files)
        , m_clock(clock)
    {}

    QCoro::Task<> put(QList<ImMessagePtr> messages) override
    {
        // Thrown before the inner put is reached, so a failed put writes nothing.
        if (m_files.failPuts)
            throw ChatCacheStorageError(QStringLiteral("injected put failure"));
        co_await m_inner->put(messages);
    }
    QCoro::Task<QList<ImMessagePtr>> read(ImConversationKey key, ImMessagePtr before,
                                          int limit) override
    {
        // The hang only delays the read: after the hour it still gives the real answer, which lets
        // a test see how a late result is treated.
        if (m_files.hangReads)
            co_await m_clock.sleep(1h);
        co_return co_await m_inner->read(key, before, limit);
    }
    QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey key) override
    {
        return m_inner->receipts(key);
    }
    QCoro::Task<> groupReceipt(ImGroupReadReceipt receipt) override
    {
        return m_inner->groupReceipt(receipt);
    }
    QCoro::Task<> recall(QString id, std::optional<ImConversationKey> key) override
    {
        return m_inner->recall(id, key);
    }
    QCoro::Task<> hideMessage(ImConversationKey key, QString id) override
    {
        return m_inner->hideMessage(key, id);
    }
    QCoro::Task<> peerRead(QString peer, QDateTime readAt) override
    {
        return m_inner->peerRead(peer, readAt);
    }
    QCoro::Task<> clear(ImConversationKey key, QDateTime at) override
    {
        return m_inner->clear(key, at);
    }
    QCoro::Task<> clearBefore(ImConversationKey key, QDateTime at) override
    {
        return m_inner->clearBefore(key, at);
    }
    QCoro::Task<> close() override { return m_inner->close(); }

private:
    std::shared_ptr<ChatCacheDatabase> m_inner;
    ScriptedChatCacheFiles &m_files;
    VirtualClock &m_clock;
};

} // namespace

ScriptedChatCacheFiles::ScriptedChatCacheFiles(std::shared_ptr<ChatCacheFiles> inner,
                                               VirtualClock &clock)
    : m_inner(std::move(inner))
    , m_clock(clock)
{}

QCoro::Task<std::shared_ptr<ChatCacheDatabase>> ScriptedChatCacheFiles::open(QString binding,
                                                                             QByteArray key)
{
    // Counted before the inner open, so an open that fails there is counted too.
    ++opens;
    std::shared_ptr<ChatCacheDatabase> inner = co_await m_inner->open(binding, key);
    co_return std::make_shared<ScriptedDatabase>(std::move(inner), *this, m_clock);
}

QCoro::Task<> ScriptedChatCacheFiles::remove(QString binding)
{
    // A scripted failure uses up one count, leaves the folder alone and is not listed in removed.
    // With failingRemovals at 1, the first call throws and the second goes through.
    if (failingRemovals > 0) {
        --failingRemovals;
        throw ChatCacheStorageError(QStringLiteral("injected removal failure"));
    }
    removed.append(binding);
    co_await m_inner->remove(binding);
}

} // namespace orvat::test

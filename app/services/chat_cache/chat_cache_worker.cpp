#include "chat_cache_worker.h"

#include <QThread>

namespace orvat {

ChatCacheWorker::ChatCacheWorker()
{
    // One thread that never expires: work runs strictly in hand-over order,
    // and SQLite sees one thread for the life of the cache.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
    m_pool.setObjectName(QStringLiteral("chat-cache-worker"));
}

ChatCacheWorker::~ChatCacheWorker()
{
    m_pool.waitForDone();
}

bool ChatCacheWorker::isWorkerThread() const
{
    return m_pool.contains(QThread::currentThread());
}

} // namespace orvat

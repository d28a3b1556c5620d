/*
 * Stands in for stored sessions by keeping nothing but a refresh token and its request id in
 * memory.
 */
#include "memory_session_persistence.h"

#include "framework/crypto/uuid.h"

namespace orvat {

QCoro::Task<> MemorySessionPersistence::save(AuthTokenSnapshot)
{
    co_return;
}

QCoro::Task<> MemorySessionPersistence::clear()
{
    m_refreshToken.clear();
    m_refreshRequestId.clear();
    co_return;
}

QCoro::Task<QString> MemorySessionPersistence::prepareRefresh(AuthTokenSnapshot snapshot)
{
    // Repeated calls with the same refresh token get the same id; a different token, or a clear()
    // in between, brings a new one.
    if (m_refreshRequestId.isEmpty() || snapshot.refreshToken != m_refreshToken) {
        m_refreshToken = snapshot.refreshToken;
        m_refreshRequestId = Uuid::v4();
    }
    QString id = m_refreshRequestId;
    co_return id;
}

} // namespace orvat

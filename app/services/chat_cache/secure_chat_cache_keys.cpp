/*
 * Passes each key call straight to the SecureStore it holds and returns that store's task, adding
 * no prefix, caching or error handling.
 */
#include "secure_chat_cache_keys.h"

namespace orvat {

SecureChatCacheKeys::SecureChatCacheKeys(SecureStore store)
    : m_store(std::move(store))
{}

QCoro::Task<std::optional<QString>> SecureChatCacheKeys::read(QString key)
{
    return m_store.read(key);
}

QCoro::Task<> SecureChatCacheKeys::write(QString key, QString value)
{
    return m_store.write(key, value);
}

QCoro::Task<> SecureChatCacheKeys::remove(QString key)
{
    return m_store.remove(key);
}

} // namespace orvat

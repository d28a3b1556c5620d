#pragma once

#include "chat_cache_key_store.h"
#include "framework/plugins/secure_store.h"

namespace orvat {

// The chat cache's entries in the platform secure key store, with its
// default options. There is no plain-text fallback: without a keyring every
// call fails and the cache stays unavailable.
class SecureChatCacheKeys final : public ChatCacheKeyStore
{
public:
    explicit SecureChatCacheKeys(SecureStore store);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    SecureStore m_store;
};

} // namespace orvat

/*
 * Keeps SDK message objects in a usage-ordered list with a hash index into it. The list owns the
 * entries, and the index maps each key to a list iterator, so the two must change together. Access
 * by full key first builds a trimmed key through tryCreate, and a blank id turns the call into a
 * no-op or a miss. Hits through getEntry move the entry, so even lookups change state.
 */
#include "im_provider_message_handle_cache.h"

#include <QHashFunctions>

namespace orvat {

std::optional<ImProviderMessageHandleKey>
ImProviderMessageHandleKey::tryCreate(const QString &account, const ImConversationKey &key,
                                      const QString &messageId)
{
    // Trimming happens before the blank check, so " u1 " and "u1" give the same key and an id of
    // spaces gives none.
    ImProviderMessageHandleKey out{account.trimmed(), key.kind, key.targetId.trimmed(),
                                   messageId.trimmed()};
    if (out.account.isEmpty() || out.targetId.isEmpty() || out.messageId.isEmpty())
        return std::nullopt;
    return out;
}

std::size_t
ImProviderMessageHandleCache::KeyHash::operator()(const ImProviderMessageHandleKey &key) const
{
    // Covers the same four fields that the key's equality compares. Hashing anything equality
    // ignores would make equal keys miss each other in the index.
    return qHashMulti(0, key.account, int(key.kind), key.targetId, key.messageId);
}

ImProviderMessageHandleCache::ImProviderMessageHandleCache() = default;
ImProviderMessageHandleCache::~ImProviderMessageHandleCache() = default;

void ImProviderMessageHandleCache::put(const QString &account, const ImConversationKey &key,
                                       const V2TimMessage &handle, const QString &messageId,
                                       const QDateTime &sentAt)
{
    const auto handleKey = ImProviderMessageHandleKey::tryCreate(account, key, messageId);
    if (!handleKey)
        return;
    if (const auto it = m_index.find(*handleKey); it != m_index.end()) {
        // The list node goes first because its iterator is read from the index entry erased next.
        // Dropping both before the append keeps one node per key, and the new handle and sentAt
        // replace the old ones.
        m_order.erase(it->second);
        m_index.erase(it);
    }
    m_order.push_back({*handleKey, handle, sentAt});
    // Points at the node just appended. List iterators stay valid while other nodes come, go or
    // move, which is what lets the index store them.
    m_index.emplace(*handleKey, std::prev(m_order.end()));
    while (qsizetype(m_order.size()) > Capacity) {
        // The index entry is erased while the front node still exists, since the key is read from
        // that node. With 200 entries held, a put of a new key makes 201 and drops the front one.
        m_index.erase(m_order.front().key);
        m_order.pop_front();
    }
}

std::optional<ImProviderMessageHandleEntry>
ImProviderMessageHandleCache::getEntry(const QString &account, const ImConversationKey &key,
                                       const QString &messageId)
{
    const auto handleKey = ImProviderMessageHandleKey::tryCreate(account, key, messageId);
    if (!handleKey)
        return std::nullopt;
    const auto it = m_index.find(*handleKey);
    if (it == m_index.end())
        return std::nullopt;
    // Moves the node to the recent end without copying it. Its iterator stays valid, so the index
    // needs no update.
    m_order.splice(m_order.end(), m_order, it->second);
    return *it->second;
}

std::optional<V2TimMessage> ImProviderMessageHandleCache::get(const QString &account,
                                                              const ImConversationKey &key,
                                                              const QString &messageId)
{
    const auto entry = getEntry(account, key, messageId);
    return entry ? std::optional<V2TimMessage>(entry->handle) : std::nullopt;
}

std::optional<V2TimMessage> ImProviderMessageHandleCache::remove(const QString &account,
                                                                 const ImConversationKey &key,
                                                                 const QString &messageId)
{
    const auto handleKey = ImProviderMessageHandleKey::tryCreate(account, key, messageId);
    if (!handleKey)
        return std::nullopt;
    const auto it = m_index.find(*handleKey);
    if (it == m_index.end())
        return std::nullopt;
    // Copied out before the erase, which destroys the node it lives in.
    V2TimMessage handle = it->second->handle;
    m_order.erase(it->second);
    m_index.erase(it);
    return handle;
}

std::optional<ImProviderMessageHandleEntry>
ImProviderMessageHandleCache::findByMessageId(const QString &account, const QString &messageId)
{
    const QString wantedAccount = account.trimmed();
    const QString wantedId = messageId.trimmed();
    if (wantedAccount.isEmpty() || wantedId.isEmpty())
        return std::nullopt;
    // The index needs the conversation as well, which is not known here, so this walks the list
    // from the most recent end and stops at the first match.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        if (it->key.account == wantedAccount && it->key.messageId == wantedId) {
            // The full key is known now, so getEntry can find the entry through the index and mark
            // it as just used.
            const ImProviderMessageHandleKey key = it->key;
            return getEntry(key.account, key.conversationKey(), key.messageId);
        }
    }
    return std::nullopt;
}

void ImProviderMessageHandleCache::clear()
{
    m_order.clear();
    m_index.clear();
}

qsizetype ImProviderMessageHandleCache::length() const
{
    return qsizetype(m_order.size());
}

} // namespace orvat

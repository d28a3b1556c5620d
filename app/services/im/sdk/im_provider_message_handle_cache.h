#pragma once

#include "app/models/im/im_conversation_key.h"
#include "imsdk/model/v2tim_message.h"

#include <QDateTime>
#include <QString>
#include <list>
#include <optional>
#include <unordered_map>

namespace orvat {

// Where an SDK message object was seen: the IM account, the conversation and
// the message id, all trimmed.
struct ImProviderMessageHandleKey
{
    QString account;
    ImConversationKind kind = ImConversationKind::c2c;
    QString targetId;
    QString messageId;

    // Absent when any of the three ids is blank.
    static std::optional<ImProviderMessageHandleKey>
    tryCreate(const QString &account, const ImConversationKey &key, const QString &messageId);

    ImConversationKey conversationKey() const { return {kind, targetId}; }

    friend bool operator==(const ImProviderMessageHandleKey &,
                           const ImProviderMessageHandleKey &) = default;
};

struct ImProviderMessageHandleEntry
{
    ImProviderMessageHandleKey key;
    V2TimMessage handle;
    QDateTime sentAt;
};

// The SDK's own message objects of recently seen messages, so recall, local
// deletion and downloads can hand the SDK what it needs. At most 200 entries;
// the least recently used goes first. Lookups are keyed by account, so
// entries of several accounts can sit side by side.
class ImProviderMessageHandleCache
{
public:
    static constexpr qsizetype Capacity = 200;

    ImProviderMessageHandleCache();
    ~ImProviderMessageHandleCache();
    ImProviderMessageHandleCache(const ImProviderMessageHandleCache &) = delete;
    ImProviderMessageHandleCache &operator=(const ImProviderMessageHandleCache &) = delete;

    // Becomes the most recent entry.
    void put(const QString &account, const ImConversationKey &key, const V2TimMessage &handle,
             const QString &messageId, const QDateTime &sentAt);
    // A hit becomes the most recent entry.
    std::optional<V2TimMessage> get(const QString &account, const ImConversationKey &key,
                                    const QString &messageId);
    std::optional<ImProviderMessageHandleEntry>
    getEntry(const QString &account, const ImConversationKey &key, const QString &messageId);
    std::optional<V2TimMessage> remove(const QString &account, const ImConversationKey &key,
                                       const QString &messageId);
    // The most recently used entry of that account and message id, in any
    // conversation; it becomes the most recent.
    std::optional<ImProviderMessageHandleEntry> findByMessageId(const QString &account,
                                                                const QString &messageId);
    void clear();
    qsizetype length() const;

private:
    struct KeyHash
    {
        std::size_t operator()(const ImProviderMessageHandleKey &key) const;
    };
    using Order = std::list<ImProviderMessageHandleEntry>; // least recently used first

    Order m_order;
    std::unordered_map<ImProviderMessageHandleKey, Order::iterator, KeyHash> m_index;
};

} // namespace orvat

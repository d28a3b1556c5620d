#pragma once

#include "framework/json/json.h"

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace orvat {

// The messages one user has on this device: what it sent, received or fetched
// from the service. A message deleted here stays deleted here (the service
// still has it), so a later fetch does not bring it back. Messages are kept in
// JSON form, ordered per conversation by server time and sequence.
class LocalMessageStore
{
public:
    // (server time, sequence, arrival): the order of a conversation's history.
    using SortKey = std::tuple<qint64, qint64, quint64>;

    // "c2c_" + peer, "group_" + group id or "@TIM#SYSTEM"; empty when the message names none.
    static QString conversationIdOf(const Json &message);
    // The place a message would take, from its own time and sequence.
    static SortKey keyFromMessage(const Json &message);

    // Keeps the message or replaces the copy; false when it was deleted here.
    // `wasKnown` tells whether a copy was already kept.
    bool upsert(const Json &message, bool *wasKnown = nullptr);
    std::optional<Json> find(const QString &msgId) const;
    // The place of a kept or deleted message.
    std::optional<SortKey> keyOf(const QString &msgId) const;
    // Deletes the message on this device; false when it was not kept.
    bool remove(const QString &msgId);
    bool update(const QString &msgId, const std::function<void(Json &)> &change);
    // Newest first, older than `before` (all when absent), at most `count`.
    QList<Json> older(const QString &conversationId, std::optional<SortKey> before,
                      int count) const;
    // Every kept message of the conversation.
    QList<QString> messageIds(const QString &conversationId) const;

    std::optional<qint64> syncCursor;

private:
    struct Entry
    {
        Json message;
        SortKey key;
        QString conversationId;
        bool deleted = false;
    };
    std::map<QString, Entry> m_entries;
    std::map<QString, std::map<SortKey, QString>> m_byConversation;
    quint64 m_arrivals = 0;
};

} // namespace orvat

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
// JSON form, ordered per conversation by server time and sequence. Each
// conversation has a reach: down to there the device holds every message of
// it; below, what it holds (a message fetched alone, by its sequence) may
// have gaps around it.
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
    // The same, stopping at the conversation's reach (nothing without one).
    QList<Json> olderWithinReach(const QString &conversationId, std::optional<SortKey> before,
                                 int count) const;
    // The oldest place the device holds the conversation down to without a
    // gap; none while nothing of it is known to be.
    std::optional<SortKey> reachOf(const QString &conversationId) const;
    // Extends the reach down to `key`; a reach never rises.
    void extendReach(const QString &conversationId, SortKey key);
    // The device holds the conversation's whole history.
    void reachBeginning(const QString &conversationId);
    bool reachesBeginning(const QString &conversationId) const;
    // Every kept message of the conversation.
    QList<QString> messageIds(const QString &conversationId) const;

    std::optional<qint64> syncCursor;

private:
    // Newest first below `before`, at most `count`, none below `floor`.
    QList<Json> olderDownTo(const QString &conversationId, std::optional<SortKey> before,
                            int count, std::optional<SortKey> floor) const;

    struct Entry
    {
        Json message;
        SortKey key;
        QString conversationId;
        bool deleted = false;
    };
    std::map<QString, Entry> m_entries;
    std::map<QString, std::map<SortKey, QString>> m_byConversation;
    std::map<QString, SortKey> m_reach;
    quint64 m_arrivals = 0;
};

} // namespace orvat

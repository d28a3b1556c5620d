/*
 * Keeps one user's messages in a map by message id, with a second map per conversation that orders
 * those ids by sort key. A message enters through upsert, which fixes its key; removal drops the
 * index row but leaves an emptied entry behind as a marker. Paging walks the index backwards and
 * looks each id up in the entries, so both maps have to change together. The reach is kept apart
 * from them: callers lower it through extendReach, and storing a message does not move it.
 */
#include "local_message_store.h"

#include "imsdk/model/model_keys.h"
#include "v2tim_constants.h"

#include <limits>

namespace orvat {

namespace k = imkeys::message;

namespace {
// A missing or non-integer member reads as 0, so callers cannot tell it from a real 0 and treat 0
// as absent.
qint64 intOf(const Json &message, const char *key)
{
    const auto it = message.find(key);
    return it != message.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

QString textOf(const Json &message, const char *key)
{
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                  : QString();
}
} // namespace

QString LocalMessageStore::conversationIdOf(const Json &message)
{
    if (!message.is_object())
        return {};
    const qint64 type = intOf(message, k::convType);
    const QString target = textOf(message, k::convId);
    // System messages need no target, so this case comes before the check for an empty one.
    if (type == V2TIM_SYSTEM)
        return V2TIM_SYSTEM_CONVERSATION_ID;
    if (target.isEmpty())
        return {};
    if (type == V2TIM_C2C)
        return QStringLiteral("c2c_") + target;
    if (type == V2TIM_GROUP)
        return QStringLiteral("group_") + target;
    return {};
}

LocalMessageStore::SortKey LocalMessageStore::keyFromMessage(const Json &message)
{
    qint64 time = intOf(message, k::serverTime);
    // A message without a server time is placed by its client time: server 0 and client 1700 gives
    // 1700.
    if (time == 0)
        time = intOf(message, k::clientTime);
    // The largest arrival number puts this key after stored messages of the same time and
    // sequence. A stored (100, 5, 3) lies below (100, 5, max), so paging from this key still
    // returns it.
    return {time, intOf(message, k::seq), std::numeric_limits<quint64>::max()};
}

bool LocalMessageStore::upsert(const Json &message, bool *wasKnown)
{
    const QString msgId = textOf(message, k::msgId);
    const QString conversationId = conversationIdOf(message);
    if (wasKnown)
        *wasKnown = false;
    // Without an id or a conversation the message cannot be indexed, so it is refused and reported
    // as not known.
    if (msgId.isEmpty() || conversationId.isEmpty())
        return false;
    const auto it = m_entries.find(msgId);
    if (it != m_entries.end()) {
        if (wasKnown)
            *wasKnown = !it->second.deleted;
        if (it->second.deleted)
            return false;
        // The key and conversation stay those of the first copy, even if the new one carries
        // another time, so the index row remains valid.
        it->second.message = message;
        return true;
    }
    SortKey key = keyFromMessage(message);
    // The arrival counter makes keys unique. Without it, two messages with equal time and sequence
    // would share one index row and the second would hide the first.
    std::get<2>(key) = ++m_arrivals;
    m_entries[msgId] = Entry{message, key, conversationId, false};
    m_byConversation[conversationId][key] = msgId;
    return true;
}

std::optional<Json> LocalMessageStore::find(const QString &msgId) const
{
    const auto it = m_entries.find(msgId);
    if (it == m_entries.end() || it->second.deleted)
        return std::nullopt;
    return it->second.message;
}

std::optional<LocalMessageStore::SortKey> LocalMessageStore::keyOf(const QString &msgId) const
{
    const auto it = m_entries.find(msgId);
    // Deleted entries still answer here; applySync relies on that to extend the reach past a
    // message upsert refused.
    if (it == m_entries.end())
        return std::nullopt;
    return it->second.key;
}

bool LocalMessageStore::remove(const QString &msgId)
{
    const auto it = m_entries.find(msgId);
    if (it == m_entries.end() || it->second.deleted)
        return false;
    // The entry stays so that upsert can refuse the id later; its key and conversation are still
    // needed to find the index row.
    it->second.deleted = true;
    it->second.message = Json::object();
    m_byConversation[it->second.conversationId].erase(it->second.key);
    return true;
}

bool LocalMessageStore::update(const QString &msgId, const std::function<void(Json &)> &change)
{
    const auto it = m_entries.find(msgId);
    if (it == m_entries.end() || it->second.deleted)
        return false;
    // The change is made in place and the key is not recomputed, so altering a time here does not
    // move the message.
    change(it->second.message);
    return true;
}

QList<Json> LocalMessageStore::older(const QString &conversationId, std::optional<SortKey> before,
                                     int count) const
{
    return olderDownTo(conversationId, before, count, std::nullopt);
}

QList<Json> LocalMessageStore::olderWithinReach(const QString &conversationId,
                                                std::optional<SortKey> before, int count) const
{
    const auto reach = reachOf(conversationId);
    if (!reach)
        return {};
    return olderDownTo(conversationId, before, count, reach);
}

QList<Json> LocalMessageStore::olderDownTo(const QString &conversationId,
                                           std::optional<SortKey> before, int count,
                                           std::optional<SortKey> floor) const
{
    QList<Json> out;
    const auto conversation = m_byConversation.find(conversationId);
    if (conversation == m_byConversation.end())
        return out;
    const auto &ordered = conversation->second;
    // Stepping back before reading leaves `before` itself out: with keys 10, 20, 30, before 30 and
    // count 2, the result is 20, 10. A count of 0 gives an empty list.
    auto it = before ? ordered.lower_bound(*before) : ordered.end();
    while (it != ordered.begin() && out.size() < count) {
        --it;
        // The floor itself still belongs to the result; keys only fall from here on, so the first
        // one below it ends the walk.
        if (floor && it->first < *floor)
            break;
        out.append(m_entries.at(it->second).message);
    }
    return out;
}

std::optional<LocalMessageStore::SortKey>
LocalMessageStore::reachOf(const QString &conversationId) const
{
    const auto it = m_reach.find(conversationId);
    if (it == m_reach.end())
        return std::nullopt;
    return it->second;
}

void LocalMessageStore::extendReach(const QString &conversationId, SortKey key)
{
    const auto [it, added] = m_reach.try_emplace(conversationId, key);
    if (!added && key < it->second)
        it->second = key;
}

namespace {
// Lower than the key of any stored message, whose arrival number starts at 1.
constexpr LocalMessageStore::SortKey kBeginning{std::numeric_limits<qint64>::min(),
                                                std::numeric_limits<qint64>::min(), 0};
}

void LocalMessageStore::reachBeginning(const QString &conversationId)
{
    extendReach(conversationId, kBeginning);
}

bool LocalMessageStore::reachesBeginning(const QString &conversationId) const
{
    // A conversation without a reach compares unequal, so the answer is false.
    return reachOf(conversationId) == kBeginning;
}

QList<QString> LocalMessageStore::messageIds(const QString &conversationId) const
{
    QList<QString> out;
    const auto conversation = m_byConversation.find(conversationId);
    if (conversation == m_byConversation.end())
        return out;
    // Map order makes the list oldest first. It is a copy, so onPush can update messages while
    // walking it.
    for (const auto &[key, id] : conversation->second)
        out.append(id);
    return out;
}

} // namespace orvat

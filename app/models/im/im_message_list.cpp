/*
 * Merges two message lists into one in send order, folding copies of the same message on the way.
 * `mergeImMessages()` works from scratch: it absorbs the existing messages, then the incoming
 * ones, into an insertion-ordered map and sorts the result. `ImMessageMerger` keeps a `MergeIndex`
 * of its last large result; when that same list comes back, `IndexedMerge` records the changes
 * beside the index and lays them into the list, or gives up in favour of the full merge. Both ways
 * must fold by the same rules, so a change to one belongs in the other too.
 */
#include "im_message_list.h"

#include <QHash>
#include <QMultiHash>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace orvat {

namespace {
int rank(ImMessageVisibility visibility)
{
    return visibility == ImMessageVisibility::recalled ? 1 : 0;
}

ImMessageVisibility stronger(ImMessageVisibility a, ImMessageVisibility b)
{
    return rank(a) >= rank(b) ? a : b;
}

// Combines an earlier and a later copy of one provider message.
ImMessagePtr combine(const ImMessagePtr &previous, const ImMessagePtr &current)
{
    // A later copy without the notice must not lose it, since the notice decides the message's
    // identity.
    const std::optional<ImGroupCaptureNotice> capture =
        current->captureNotice ? current->captureNotice : previous->captureNotice;
    // The later copy is the base unless the earlier one ranks higher: recalled then normal keeps
    // the recalled copy, two normal copies give the later one.
    const ImMessagePtr &base =
        rank(previous->visibility) > rank(current->visibility) ? previous : current;
    const ImMessageVisibility visibility = stronger(previous->visibility, current->visibility);

    // Filled at the first edit only, so a combination that changes nothing returns the base's own
    // pointer and holders see no change.
    std::optional<ImMessage> changed;
    const auto edit = [&]() -> ImMessage & {
        if (!changed)
            changed = *base;
        return *changed;
    };
    if (capture && !base->captureNotice) {
        ImMessage &m = edit();
        m.captureNotice = capture;
        m.visibility = visibility;
        m.peerRead.reset();
        m.needsReadReceipt = false;
        m.localOnly = false;
    }
    const ImMessage &result = changed ? *changed : *base;
    // An earlier true beats a false or absent state, an earlier false only fills an absent one:
    // true then false gives true, false then absent gives false.
    if (result.conversationKey.kind == ImConversationKind::c2c) {
        if (previous->peerRead == true && result.peerRead != true)
            edit().peerRead = true;
        else if (previous->peerRead == false && !result.peerRead)
            edit().peerRead = false;
    }
    if ((changed ? changed->visibility : base->visibility) != visibility)
        edit().visibility = visibility;
    return changed ? makeImMessage(std::move(*changed)) : base;
}

// An insertion-ordered map from identity to message.
class IdentityMap
{
public:
    // The result points into the entry vector, so it is good only until the next `put()`, which
    // may reallocate.
    const ImMessagePtr *find(const QString &identity) const
    {
        const auto it = m_index.constFind(identity);
        return it == m_index.constEnd() ? nullptr : &*m_entries[*it];
    }

    std::optional<ImMessagePtr> take(const QString &identity)
    {
        const auto it = m_index.find(identity);
        if (it == m_index.end())
            return std::nullopt;
        std::optional<ImMessagePtr> taken = std::move(m_entries[*it]);
        // The emptied slot stays, so the positions stored for other identities remain valid. An
        // identity put back later goes to the end.
        m_entries[*it].reset();
        m_index.erase(it);
        return taken;
    }

    void put(const QString &identity, ImMessagePtr message)
    {
        const auto it = m_index.constFind(identity);
        if (it != m_index.constEnd()) {
            // A replacement keeps the place of the message it replaces, and that place decides
            // ties in the later stable sort.
            m_entries[*it] = std::move(message);
            return;
        }
        m_index.insert(identity, m_entries.size());
        m_entries.push_back(std::move(message));
    }

    QList<ImMessagePtr> values() const
    {
        QList<ImMessagePtr> out;
        // The index counts the live entries only, while the vector also holds emptied slots.
        out.reserve(qsizetype(m_index.size()));
        for (const auto &entry : m_entries) {
            if (entry)
                out.append(*entry);
        }
        return out;
    }

private:
    std::vector<std::optional<ImMessagePtr>> m_entries;
    QHash<QString, std::size_t> m_index;
};
} // namespace

QString imMessageIdentity(const ImMessage &message)
{
    if (message.captureNotice)
        return message.conversationKey.value() + QStringLiteral(":capture:") +
               message.captureNotice->eventId;
    const QString id = message.providerMessageId.trimmed();
    if (!id.isEmpty())
        return id;
    // Without an id the content has to identify the message: a send time of 5 ms gives "5000", and
    // two messages that agree in all five parts count as one.
    const QString micros = QString::number(message.sentAt.toMSecsSinceEpoch() * 1000);
    return QStringList{message.senderImUserId, micros, imMessageKindName(message.kind),
                       message.text, message.file ? message.file->name : QString()}
        .join(QLatin1Char('|'));
}

namespace {
// Messages without a valid send time sort before those with one.
qint64 timeKey(const ImMessage &message)
{
    return message.sentAt.isValid() ? message.sentAt.toMSecsSinceEpoch()
                                    : std::numeric_limits<qint64>::min();
}

bool sentBefore(const ImMessagePtr &a, const ImMessagePtr &b)
{
    return imMessageSentBefore(*a, *b);
}

// Unlike the identity, this key names the conversation and takes the id untrimmed, so `combine()`
// only ever joins copies within one conversation.
QString providerKeyOf(const ImMessage &message)
{
    return message.conversationKey.value() + QLatin1Char(':') + message.providerMessageId;
}

// Lists at least this long get an index, so the next merge into them is cheap.
constexpr qsizetype kIndexedSize = 128;

// The index of the last large list this thread merged. It holds the list, so
// its buffer cannot change while indexed: a caller passing that same buffer
// back passes exactly this list.
struct MergeIndex
{
    // Keeps alive the messages that the raw pointers in the hashes refer to.
    QList<ImMessagePtr> list;
    QHash<QString, const ImMessage *> byIdentity;
    QHash<QString, QString> identityByProviderKey;
    // A multi-hash, since a capture notice can share its provider id with a message of another
    // conversation and still have its own identity.
    QMultiHash<QString, const ImMessage *> byProviderId;

    bool holds(const QList<ImMessagePtr> &other) const
    {
        // Compares buffer addresses, not messages, so the test costs the same at any length. A
        // caller who edits the shared list gets a separate buffer and no longer matches.
        return other.size() == list.size() && other.constData() == list.constData();
    }

    // False when two messages share an identity or a provider key: the merge
    // would fold them, so the list is not what a merge gives.
    bool add(const ImMessagePtr &message)
    {
        // Both checks come before the first insert that they guard, so a refused message leaves no
        // trace in the hashes.
        const QString identity = imMessageIdentity(*message);
        if (byIdentity.contains(identity))
            return false;
        if (!message->providerMessageId.isEmpty()) {
            const QString key = providerKeyOf(*message);
            if (identityByProviderKey.contains(key))
                return false;
            identityByProviderKey.insert(key, identity);
            byProviderId.insert(message->providerMessageId, message.get());
        }
        byIdentity.insert(identity, message.get());
        return true;
    }

    void remove(const ImMessage &message)
    {
        byIdentity.remove(imMessageIdentity(message));
        if (!message.providerMessageId.isEmpty()) {
            identityByProviderKey.remove(providerKeyOf(message));
            byProviderId.remove(message.providerMessageId, &message);
        }
    }
};

// The list must already be in send order, since `IndexedMerge` finds messages in it by binary
// search.
std::optional<MergeIndex> indexOf(const QList<ImMessagePtr> &list)
{
    MergeIndex index;
    index.list = list;
    index.byIdentity.reserve(list.size());
    index.identityByProviderKey.reserve(list.size());
    index.byProviderId.reserve(list.size());
    for (const ImMessagePtr &message : list) {
        if (!index.add(message))
            return std::nullopt;
    }
    return index;
}

// Replays the rebuilding merge over an indexed list without rebuilding it:
// the indexed messages stay where they are unless taken or replaced, new
// entries queue after them, and a final pass lays the queue into place.
class IndexedMerge
{
public:
    explicit IndexedMerge(const MergeIndex &index)
        : m_index(index)
    {}

    std::optional<QList<ImMessagePtr>> run(const QList<ImMessagePtr> &incoming,
                                           const QSet<QString> &recalled)
    {
        // Same order as in the full merge, where the existing messages have been recalled before
        // the first incoming one is absorbed.
        if (!recallIndexed(recalled))
            return std::nullopt;
        for (const ImMessagePtr &message : incoming)
            absorb(message, recalled);
        return layOut();
    }

    // The index of the merged list, updated from this one; none when a changed
    // message breaks what an index needs.
    std::optional<MergeIndex> nextIndex(MergeIndex &&index, const QList<ImMessagePtr> &merged)
    {
        // Outdated entries all leave before a new one enters: a replacement can have the identity
        // of the message it replaces, and `add()` would refuse it as a duplicate.
        for (auto it = m_replaced.cbegin(); it != m_replaced.cend(); ++it)
            index.remove(*it.key());
        for (auto it = m_replaced.cbegin(); it != m_replaced.cend(); ++it) {
            if (*it && !index.add(**it))
                return std::nullopt;
        }
        for (const auto &entry : m_appended) {
            if (entry && !index.add(*entry))
                return std::nullopt;
        }
        // Set last, because until here the old list keeps alive the messages that the keys of
        // `m_replaced` point to.
        index.list = merged;
        return std::move(index);
    }

private:
    struct Slot
    {
        const ImMessage *indexed = nullptr; // else the queued entry
        std::size_t queued = 0;
        bool gone = false;
    };

    bool recallIndexed(const QSet<QString> &recalled)
    {
        for (const QString &id : recalled) {
            // In the full merge an empty id matches messages without a provider id. `byProviderId`
            // does not hold those, so this case is left to the full merge.
            if (id.isEmpty())
                return false;
            QList<const ImMessage *> hits = m_index.byProviderId.values(id);
            // The id may match by identity alone, such as the trimmed form of a provider id with
            // spaces around it.
            if (const ImMessage *byIdentity = m_index.byIdentity.value(id))
                hits.append(byIdentity);
            for (const ImMessage *hit : hits) {
                const ImMessagePtr current = currentOf(hit);
                const ImMessagePtr withdrawn = asRecalled(current);
                // A message that is already recalled stays out of `m_replaced`, so a recall
                // without effect does not force the list to be copied.
                if (withdrawn != current)
                    m_replaced.insert(hit, withdrawn);
            }
        }
        return true;
    }

    ImMessagePtr currentOf(const ImMessage *indexed) const
    {
        const auto replaced = m_replaced.constFind(indexed);
        if (replaced != m_replaced.constEnd())
            return *replaced ? **replaced : ImMessagePtr();
        return sharedOf(indexed);
    }

    ImMessagePtr sharedOf(const ImMessage *indexed) const
    {
        // The search lands on the first message with an equal send key, and the loop then walks
        // through the ties until the pointer itself matches.
        const auto at = std::lower_bound(
            m_index.list.cbegin(), m_index.list.cend(), indexed,
            [](const ImMessagePtr &a, const ImMessage *b) { return imMessageSentBefore(*a, *b); });
        for (auto it = at; it != m_index.list.cend(); ++it) {
            if (it->get() == indexed)
                return *it;
        }
        return {};
    }

    std::optional<Slot> find(const QString &identity) const
    {
        // The changes of this merge take precedence: a gone slot hides a message that the index
        // still lists.
        const auto overlaid = m_slots.constFind(identity);
        if (overlaid != m_slots.constEnd()) {
            if (overlaid->gone)
                return std::nullopt;
            return *overlaid;
        }
        if (const ImMessage *indexed = m_index.byIdentity.value(identity))
            return Slot{indexed};
        return std::nullopt;
    }

    ImMessagePtr at(const Slot &slot) const
    {
        return slot.indexed ? currentOf(slot.indexed) : *m_appended[slot.queued];
    }

    std::optional<ImMessagePtr> take(const QString &identity)
    {
        const std::optional<Slot> slot = find(identity);
        if (!slot)
            return std::nullopt;
        ImMessagePtr taken = at(*slot);
        if (slot->indexed)
            m_replaced.insert(slot->indexed, std::nullopt);
        else
            m_appended[slot->queued].reset();
        // The index is not edited during the run, so this mark hides the identity. A later `put()`
        // then queues a new entry, just as `IdentityMap` appends one after a take.
        m_slots.insert(identity, Slot{nullptr, 0, true});
        return taken;
    }

    void put(const QString &identity, ImMessagePtr message)
    {
        const std::optional<Slot> slot = find(identity);
        if (slot && slot->indexed) {
            m_replaced.insert(slot->indexed, std::move(message));
        } else if (slot) {
            m_appended[slot->queued] = std::move(message);
        } else {
            m_slots.insert(identity, Slot{nullptr, m_appended.size(), false});
            m_appended.push_back(std::move(message));
        }
    }

    std::optional<QString> identityOfKey(const QString &key) const
    {
        const auto overlaid = m_identityByKey.constFind(key);
        if (overlaid != m_identityByKey.constEnd())
            return *overlaid;
        const auto indexed = m_index.identityByProviderKey.constFind(key);
        if (indexed != m_index.identityByProviderKey.constEnd())
            return *indexed;
        return std::nullopt;
    }

    void absorb(ImMessagePtr message, const QSet<QString> &recalled)
    {
        QString identity = imMessageIdentity(*message);
        if (!message->providerMessageId.isEmpty()) {
            const QString key = providerKeyOf(*message);
            if (const std::optional<QString> earlier = identityOfKey(key)) {
                if (std::optional<ImMessagePtr> previous = take(*earlier)) {
                    message = combine(*previous, message);
                    // The combined message may have gained a capture notice from the other copy,
                    // which gives it a different identity.
                    identity = imMessageIdentity(*message);
                }
            }
            m_identityByKey.insert(key, identity);
        }
        // Done before the rank check, so a message on the recall list competes as a recalled one.
        if (recalled.contains(identity) || recalled.contains(message->providerMessageId))
            message = asRecalled(message);
        if (const std::optional<Slot> held = find(identity)) {
            // Reached, for example, when the ids "7" and "7 " give one identity but two provider
            // keys. A held recalled message stays against a normal one; at equal rank the newcomer
            // replaces it.
            if (rank(at(*held)->visibility) > rank(message->visibility))
                return;
        }
        put(identity, std::move(message));
    }

    std::optional<QList<ImMessagePtr>> layOut() const
    {
        QList<ImMessagePtr> kept;
        std::vector<qsizetype> changed;
        if (m_replaced.isEmpty()) {
            // Shares the indexed buffer, so if nothing is queued either, the caller gets the very
            // same list back and it still matches the index.
            kept = m_index.list;
        } else {
            kept.reserve(m_index.list.size());
            for (const ImMessagePtr &message : m_index.list) {
                const auto replaced = m_replaced.constFind(message.get());
                if (replaced == m_replaced.constEnd()) {
                    kept.append(message);
                } else if (*replaced) {
                    changed.push_back(kept.size());
                    kept.append(**replaced);
                }
            }
        }
        // A replacement may carry another send time, and its place is right only while it is in
        // order with both neighbours. With times 10, 20, 30, changing the middle one to 25 passes;
        // changing it to 35 fails and leaves the sorting to the full merge.
        for (const qsizetype i : changed) {
            if ((i > 0 && sentBefore(kept[i], kept[i - 1])) ||
                (i + 1 < kept.size() && sentBefore(kept[i + 1], kept[i])))
                return std::nullopt;
        }

        std::vector<ImMessagePtr> queued;
        for (const auto &entry : m_appended) {
            if (entry)
                queued.push_back(*entry);
        }
        if (queued.empty())
            return kept;
        // Stable, so queued messages with equal keys keep the order in which they were queued.
        std::stable_sort(queued.begin(), queued.end(), sentBefore);

        QList<ImMessagePtr> merged;
        merged.reserve(kept.size() + qsizetype(queued.size()));
        // The queue is sorted, so each search starts where the last one ended. Kept times 10, 20,
        // 20, 30 with 20 and 25 queued give 10, 20, 20, 20, 25, 30, the queued 20 being the last
        // of the three.
        auto from = kept.cbegin();
        for (const ImMessagePtr &message : queued) {
            // After every kept message of an equal key: those came first.
            const auto to = std::upper_bound(from, kept.cend(), message, sentBefore);
            merged.append(QList<ImMessagePtr>(from, to));
            merged.append(message);
            from = to;
        }
        merged.append(QList<ImMessagePtr>(from, kept.cend()));
        return merged;
    }

    const MergeIndex &m_index;
    // Changes to indexed messages: a replacement, or no value for one taken out. A message without
    // an entry is unchanged.
    QHash<const ImMessage *, std::optional<ImMessagePtr>> m_replaced;
    QHash<QString, Slot> m_slots;
    QHash<QString, QString> m_identityByKey;
    // Entries are emptied but not erased, since the slots refer to them by position.
    std::vector<std::optional<ImMessagePtr>> m_appended;
};
} // namespace

bool imMessageSentBefore(const ImMessage &a, const ImMessage &b)
{
    const qint64 ta = timeKey(a);
    const qint64 tb = timeKey(b);
    if (ta != tb)
        return ta < tb;
    if (a.sequence.has_value() != b.sequence.has_value())
        return a.sequence.has_value();
    // Here both messages have a sequence or neither has. With neither they count as equal, and a
    // stable sort leaves them in their order.
    return a.sequence && *a.sequence < *b.sequence;
}

QList<ImMessagePtr> mergeImMessages(const QList<ImMessagePtr> &existing,
                                    const QList<ImMessagePtr> &incoming,
                                    const QSet<QString> &recalledMessageIds)
{
    IdentityMap byIdentity;
    QHash<QString, QString> identityByProviderKey;
    const auto absorb = [&](ImMessagePtr message) {
        QString identity = imMessageIdentity(*message);
        if (!message->providerMessageId.isEmpty()) {
            const QString providerKey = providerKeyOf(*message);
            const auto earlier = identityByProviderKey.constFind(providerKey);
            if (earlier != identityByProviderKey.constEnd()) {
                if (auto previous = byIdentity.take(*earlier)) {
                    message = combine(*previous, message);
                    identity = imMessageIdentity(*message);
                }
            }
            // Noted even if the message is turned away below: the key then leads to the held
            // message of the same identity, and a further copy combines with that one.
            identityByProviderKey.insert(providerKey, identity);
        }
        if (recalledMessageIds.contains(identity) ||
            recalledMessageIds.contains(message->providerMessageId))
            message = asRecalled(message);
        const ImMessagePtr *held = byIdentity.find(identity);
        if (held && rank((*held)->visibility) > rank(message->visibility))
            return;
        byIdentity.put(identity, std::move(message));
    };
    for (const ImMessagePtr &message : existing)
        absorb(message);
    for (const ImMessagePtr &message : incoming)
        absorb(message);

    QList<ImMessagePtr> merged = byIdentity.values();
    // Stability keeps messages of equal time and sequence in the order of the map, which
    // `layOut()` has to reproduce.
    std::stable_sort(merged.begin(), merged.end(), sentBefore);
    return merged;
}

struct ImMessageMerger::Index
{
    // No value when the last result was short or could not be indexed; the next merge then takes
    // the full way.
    std::optional<MergeIndex> last;
};

ImMessageMerger::ImMessageMerger()
    : m_index(std::make_unique<Index>())
{}

// Defined here because the `unique_ptr` needs the complete `Index` to delete it.
ImMessageMerger::~ImMessageMerger() = default;

QList<ImMessagePtr> ImMessageMerger::merge(const QList<ImMessagePtr> &existing,
                                           const QList<ImMessagePtr> &incoming,
                                           const QSet<QString> &recalledMessageIds)
{
    std::optional<MergeIndex> &last = m_index->last;
    if (last && existing.size() >= kIndexedSize && last->holds(existing)) {
        IndexedMerge merge(*last);
        if (std::optional<QList<ImMessagePtr>> merged = merge.run(incoming, recalledMessageIds)) {
            // `merge` refers to `*last`, which `nextIndex()` updates in place and finally moves
            // out, so `merge` must not be used after this. If no index comes back, the merged list
            // still stands and only the next merge costs more.
            last = merge.nextIndex(std::move(*last), *merged);
            ++m_cheapMerges;
            return *merged;
        }
    }
    QList<ImMessagePtr> merged = mergeImMessages(existing, incoming, recalledMessageIds);
    // The index shares its buffer with the returned list, which is how that list is recognised
    // when the caller passes it back unmodified.
    last = merged.size() >= kIndexedSize ? indexOf(merged) : std::nullopt;
    return merged;
}

QList<ImMessagePtr> ImMessageMerger::recall(const QList<ImMessagePtr> &messages,
                                            const QString &messageId)
{
    const QString id = messageId.trimmed();
    if (id.isEmpty())
        return messages;
    // Goes through `merge()` with nothing incoming, so a recall in an indexed list can take the
    // cheap way and the index follows the change.
    return merge(messages, {}, QSet<QString>{id});
}

QList<ImMessagePtr> recallImMessage(const QList<ImMessagePtr> &messages, const QString &messageId)
{
    const QString id = messageId.trimmed();
    if (id.isEmpty())
        return messages;
    // As a full merge, this also sorts the list and folds duplicates, even when no message has the
    // id.
    return mergeImMessages(messages, {}, QSet<QString>{id});
}

} // namespace orvat

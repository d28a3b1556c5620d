/*
 * Keeps the conversation list ordered and free of blank targets. Merging and removing both build a
 * fresh list and end in the sort, so their results follow one order whatever order the input had.
 * Entries are matched by key value, and the inputs are left untouched.
 */
#include "im_conversation_list.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace orvat {

namespace {
QDateTime orderTimeOf(const ImConversation &c)
{
    if (c.orderedAt)
        return *c.orderedAt;
    // An entry with neither time gets the earliest date, which puts it after dated entries of the
    // same pinned state.
    if (c.updatedAt)
        return *c.updatedAt;
    // Year 0 of the proleptic calendar, which Qt numbers -1.
    static const QDateTime yearZero(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC);
    return yearZero;
}
} // namespace

QList<ImConversation> sortImConversations(const QList<ImConversation> &conversations)
{
    QList<ImConversation> sorted;
    sorted.reserve(conversations.size());
    for (const ImConversation &c : conversations) {
        if (c.key.isValid())
            sorted.append(c);
    }
    // Stability matters for entries with equal times: without it they could swap places from one
    // sort to the next.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ImConversation &a, const ImConversation &b) {
                         if (a.pinned != b.pinned)
                             return a.pinned;
                         return orderTimeOf(a) > orderTimeOf(b);
                     });
    return sorted;
}

QList<ImConversation> mergeImConversations(const QList<ImConversation> &existing,
                                           const QList<ImConversation> &incoming)
{
    QList<ImConversation> merged;
    QHash<QString, qsizetype> indexByKey;
    // Called for existing entries first and incoming ones second, so the last entry of a key wins.
    // It replaces the whole record but takes the earlier one's position, which then decides ties
    // in the sort.
    const auto absorb = [&](const ImConversation &c) {
        if (!c.key.isValid())
            return;
        const QString key = c.key.value();
        const auto it = indexByKey.constFind(key);
        if (it != indexByKey.constEnd()) {
            merged[*it] = c;
            return;
        }
        indexByKey.insert(key, merged.size());
        merged.append(c);
    };
    for (const ImConversation &c : existing)
        absorb(c);
    for (const ImConversation &c : incoming)
        absorb(c);
    return sortImConversations(merged);
}

QList<ImConversation> removeImConversations(const QList<ImConversation> &conversations,
                                            const QList<ImConversationKey> &keys)
{
    QSet<QString> removed;
    for (const ImConversationKey &key : keys) {
        if (key.isValid())
            removed.insert(key.value());
    }
    QList<ImConversation> kept;
    for (const ImConversation &c : conversations) {
        if (!removed.contains(c.key.value()))
            kept.append(c);
    }
    return sortImConversations(kept);
}

} // namespace orvat

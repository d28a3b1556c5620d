/*
 * Answers a query with row positions rather than rows, so the caller has to look them up in the
 * same list, in the same order, that the search was built from.
 */
#include "share_recipient_search.h"

namespace orvat {

ShareRecipientSearch::ShareRecipientSearch(const QList<ChatShareRecipient> &recipients)
{
    m_haystacks.reserve(recipients.size());
    for (const ChatShareRecipient &recipient : recipients)
        m_haystacks.append(
            (recipient.title + QLatin1Char(' ') + recipient.searchText).toCaseFolded());
}

QList<int> ShareRecipientSearch::matches(const QString &query) const
{
    // Folded like the stored texts, since contains() compares case by default.
    const QString needle = query.trimmed().toCaseFolded();
    QList<int> found;
    found.reserve(m_haystacks.size());
    for (int i = 0; i < m_haystacks.size(); ++i) {
        if (needle.isEmpty() || m_haystacks[i].contains(needle))
            found.append(i);
    }
    return found;
}

} // namespace orvat

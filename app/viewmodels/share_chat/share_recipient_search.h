#pragma once

#include "app/models/share/chat_share_recipient.h"

#include <QList>
#include <QString>

namespace orvat {

// The search over one list of recipients: a row matches when its title and
// search text, joined by a space, contain the trimmed query, ignoring case.
// The folded texts are made once per list, so a keystroke only scans them.
class ShareRecipientSearch
{
public:
    ShareRecipientSearch() = default;
    explicit ShareRecipientSearch(const QList<ChatShareRecipient> &recipients);

    // Positions in the list, in its order; all of them for a blank query.
    QList<int> matches(const QString &query) const;
    int size() const { return int(m_haystacks.size()); }

private:
    QList<QString> m_haystacks;
};

} // namespace orvat

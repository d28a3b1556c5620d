/*
 * Clears the kept token, sparing a newer one set meanwhile.
 */
#include "pending_share_link.h"

namespace orvat {

void PendingShareLink::clear(const QString &token)
{
    if (m_token == token)
        m_token.reset();
}

} // namespace orvat

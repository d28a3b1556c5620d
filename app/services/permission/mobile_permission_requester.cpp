/*
 * Lets a replaced host detach late without clearing its successor.
 */
#include "mobile_permission_requester.h"

namespace orvat {

void MobilePermissionRequester::detach(Host host)
{
    if (m_host == host)
        m_host = nullptr;
}

} // namespace orvat

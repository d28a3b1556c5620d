/*
 * Supplies a do-nothing refresh and the badge text: 99 gives "99", 100 gives "99+".
 */
#include "message_tab_sources.h"

namespace orvat {

MessageCenterRefresh noMessageCenterRefresh(Ref &)
{
    return [] {};
}

QString messageBadgeLabel(int count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace orvat

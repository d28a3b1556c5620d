/*
 * Builds the messages refresh callbacks, leaving both at their do-nothing defaults.
 */
#include "messages_offline_refresh.h"

namespace orvat {

MessagesOfflineRefresh makeMessagesOfflineRefresh(Ref &)
{
    return {};
}

} // namespace orvat

/*
 * Reads the members of a read receipt, one key per getter. Private and group receipts share this
 * class, so callers must expect the members of the other kind to be absent.
 */
#include "v2tim_message_receipt.h"

#include "model_keys.h"

namespace orvat {

namespace k = imkeys::receipt;

std::optional<QString> V2TimMessageReceipt::msgID() const
{
    return stringMember(k::msgId);
}
std::optional<QString> V2TimMessageReceipt::userID() const
{
    return stringMember(k::userId);
}
std::optional<QString> V2TimMessageReceipt::groupID() const
{
    return stringMember(k::groupId);
}
std::optional<qint64> V2TimMessageReceipt::timestamp() const
{
    return intMember(k::timestamp);
}
// Read separately from unreadCount(); neither is derived from the other.
std::optional<qint64> V2TimMessageReceipt::readCount() const
{
    return intMember(k::readCount);
}
std::optional<qint64> V2TimMessageReceipt::unreadCount() const
{
    return intMember(k::unreadCount);
}
// A stored flag, not worked out from the timestamp or the counts.
std::optional<bool> V2TimMessageReceipt::isPeerRead() const
{
    return boolMember(k::isPeerRead);
}

} // namespace orvat

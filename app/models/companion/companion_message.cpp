/*
 * Decodes one service message from JSON, field by field.
 */
#include "companion_message.h"

#include "companion_json.h"

namespace orvat {

CompanionMessage CompanionMessage::fromJson(const Json &object)
{
    CompanionMessage m;
    m.id = companionId(object);
    m.text = companionTextAt(object, "text");
    m.senderName = companionTextAt(object, "sender_name");
    // value_or evaluates its argument first, so `sender_id` is read even when `sender_user_id` is
    // given.
    m.senderId = companionOptionalText(object, "sender_user_id")
                     .value_or(companionTextAt(object, "sender_id"));
    m.createdAt = companionDateAt(object, "created_at");
    return m;
}

} // namespace orvat

/*
 * Copies what a reply needs to know of the message it answers, so the reference holds its own
 * values rather than a link to the message.
 */
#include "im_reply_reference.h"

#include "im_message.h"

namespace orvat {

ImReplyReference ImReplyReference::fromMessage(const ImMessage &message)
{
    ImReplyReference reference;
    // A blank id becomes empty, which makes `isUsable()` false.
    reference.providerMessageId = message.providerMessageId.trimmed();
    reference.sequence = message.sequence;
    reference.random = message.random;
    reference.senderImUserId = message.senderImUserId;
    reference.senderName = message.senderName;
    reference.messageKind = message.kind;
    reference.sentAt = message.sentAt;
    reference.preview = message.text.trimmed();
    return reference;
}

} // namespace orvat

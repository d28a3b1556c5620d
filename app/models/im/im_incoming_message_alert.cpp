/*
 * Decides whether a message may alert the user; every condition must hold, so system-like kinds
 * and recalled messages stay silent.
 */
#include "im_incoming_message_alert.h"

namespace orvat {

bool isIncomingMessageSoundCandidate(const ImMessage &message)
{
    return !message.mine && !message.conversationKey.targetId.trimmed().isEmpty() &&
           !message.providerMessageId.trimmed().isEmpty() &&
           message.visibility == ImMessageVisibility::normal && message.isOrdinaryRecallableKind();
}

} // namespace orvat

/*
 * Passes sent share messages on to one session's listeners until its provider is disposed.
 */
#include "in_app_share_sent_messages.h"

#include "app/session/session_store.h"

namespace orvat {

void InAppShareSentMessages::add(const ImMessagePtr &message)
{
    // Someone may still hold this object after the session changed, so a late message stops here.
    if (m_closed || !message || message->delivery != ImMessageDeliveryState::sent)
        return;
    m_messages.add(message);
}

void InAppShareSentMessages::close()
{
    m_closed = true;
}

std::shared_ptr<InAppShareSentMessages> makeInAppShareSentMessages(Ref &ref)
{
    ref.watch(sessionIdentityProvider);
    auto messages = std::make_shared<InAppShareSentMessages>();
    ref.onDispose([messages] { messages->close(); });
    return messages;
}

} // namespace orvat

#pragma once

#include "app/models/im/im_message.h"
#include "framework/async/stream.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

// The share messages this app has just sent into chats, so an open chat shows
// them before the IM service echoes them. One per session identity: a
// message added after the session changed reaches nobody.
class InAppShareSentMessages
{
public:
    // Broadcast; listeners see only what is added after they listen.
    Stream<ImMessagePtr> messages() const { return m_messages.stream(); }
    // Only sent messages go out.
    void add(const ImMessagePtr &message);
    void close();

private:
    StreamController<ImMessagePtr> m_messages;
    bool m_closed = false;
};

std::shared_ptr<InAppShareSentMessages> makeInAppShareSentMessages(Ref &ref);
inline const Provider<std::shared_ptr<InAppShareSentMessages>>
    inAppShareSentMessagesProvider(makeInAppShareSentMessages);

} // namespace orvat

/*
 * Installs a method or stream handler when constructed and removes it when destroyed, so a plug-in
 * that holds a binding as a member cannot leave its handler behind.
 */
#include "channel_binding.h"

namespace orvat {

ChannelBinding::ChannelBinding(BinaryMessenger *messenger, QString channel,
                               BinaryMessenger::MethodHandler handler)
    : m_messenger(messenger)
    , m_channel(std::move(channel))
    , m_kind(Kind::Method)
{
    // Uses m_channel because the parameter has already been moved from.
    m_messenger->setMethodHandler(m_channel, std::move(handler));
}

ChannelBinding::ChannelBinding(BinaryMessenger *messenger, QString channel, StreamHandler handler)
    : m_messenger(messenger)
    , m_channel(std::move(channel))
    , m_kind(Kind::Stream)
{
    m_messenger->setStreamHandler(m_channel, std::move(handler));
}

ChannelBinding::~ChannelBinding()
{
    // The weak pointer is null once the messenger is gone, and then there is nothing to unregister
    // from.
    if (!m_messenger)
        return;
    if (m_kind == Kind::Method)
        m_messenger->setMethodHandler(m_channel, nullptr);
    else
        m_messenger->setStreamHandler(m_channel, {});
}

} // namespace orvat

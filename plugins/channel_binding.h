#pragma once

#include "engine/binary_messenger.h"

#include <QPointer>

namespace orvat {

// A plug-in's handler on one channel, installed for the life of this object.
class ChannelBinding
{
public:
    ChannelBinding(BinaryMessenger *messenger, QString channel,
                   BinaryMessenger::MethodHandler handler);
    ChannelBinding(BinaryMessenger *messenger, QString channel, StreamHandler handler);
    ~ChannelBinding();

    ChannelBinding(const ChannelBinding &) = delete;
    ChannelBinding &operator=(const ChannelBinding &) = delete;

    BinaryMessenger *messenger() const { return m_messenger; }

private:
    enum class Kind { Method, Stream };

    QPointer<BinaryMessenger> m_messenger;
    QString m_channel;
    Kind m_kind;
};

} // namespace orvat

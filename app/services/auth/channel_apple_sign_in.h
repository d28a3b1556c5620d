#pragma once

#include "apple_sign_in.h"
#include "framework/plugins/plugin_channel.h"

namespace orvat {

class BinaryMessenger;

// Sign in with Apple through its plug-in, which on this desktop answers that
// it is unavailable: the device counts as not supported.
class ChannelAppleSignIn final : public AppleSignIn
{
public:
    explicit ChannelAppleSignIn(BinaryMessenger *messenger);

    QCoro::Task<AppleIdCredential> getCredential(QString nonce, QString state) override;

private:
    PluginChannel m_channel;
};

} // namespace orvat

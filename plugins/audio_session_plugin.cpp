/*
 * Answers one method channel without keeping any state: each call gets its reply before the
 * handler returns.
 */
#include "audio_session_plugin.h"

#include "engine/platform_channels.h"
#include "engine/plugin_registrar.h"

namespace orvat {

void AudioSessionPlugin::registerWithRegistrar(PluginRegistrar *registrar)
{
    registrar->addPlugin(new AudioSessionPlugin(registrar->messenger()));
}

// The handler captures this object. m_channel is a member, so it is destroyed with the plug-in and
// takes the handler off the channel.
AudioSessionPlugin::AudioSessionPlugin(BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_channel(messenger, QString::fromLatin1(channels::kAudioSession),
                [this](const MethodCall &call, MethodReply reply) { handle(call, reply); })
{}

void AudioSessionPlugin::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == QLatin1String("configure"))
        reply.success();
    else
        reply.notImplemented();
}

} // namespace orvat

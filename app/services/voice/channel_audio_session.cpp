/*
 * Opens the audio session channel for each call, sends it a fixed playback preset and finishes
 * normally when the plug-in is missing.
 */
#include "channel_audio_session.h"

#include "engine/platform_channels.h"
#include "framework/plugins/platform_exception.h"
#include "framework/plugins/plugin_channel.h"

#include <QVariantMap>

namespace orvat {

namespace {

// Takes the channel by value, so the coroutine keeps its own copy and no longer needs the
// ChannelAudioSession once started.
QCoro::Task<> configureOn(PluginChannel channel)
{
    const QVariantMap preset{{QStringLiteral("category"), QStringLiteral("playback")},
                             {QStringLiteral("mode"), QStringLiteral("default")},
                             {QStringLiteral("contentType"), QStringLiteral("music")},
                             {QStringLiteral("usage"), QStringLiteral("media")},
                             {QStringLiteral("focus"), QStringLiteral("gain")}};
    // Only a missing plug-in is swallowed; another failure of the call reaches whoever awaits
    // configureForMusic().
    try {
        QCoro::Task<QVariant> call = channel.call(QStringLiteral("configure"), preset);
        co_await std::move(call);
    } catch (const PluginUnavailableException &) {
        // No audio session to set up on this desktop.
    }
}

} // namespace

ChannelAudioSession::ChannelAudioSession(BinaryMessenger *messenger)
    : m_messenger(messenger)
{}

QCoro::Task<> ChannelAudioSession::configureForMusic()
{
    return configureOn(PluginChannel(m_messenger, QString::fromLatin1(channels::kAudioSession)));
}

} // namespace orvat

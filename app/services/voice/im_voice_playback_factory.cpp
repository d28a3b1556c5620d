/*
 * Builds the voice playback controller from a Qt player factory, an audio session on the messenger
 * and the message sound guard, and disposes it together with the provider's Ref.
 */
#include "im_voice_playback_factory.h"

#include "app/core/platform/platform_providers.h"
#include "channel_audio_session.h"
#include "qt_voice_audio_player.h"

namespace orvat {

std::shared_ptr<ImVoicePlaybackController>
createImVoicePlaybackController(BinaryMessenger *messenger,
                                std::shared_ptr<ImMessageSoundAudioGuard> audio)
{
    // Players must be made with make_shared, because QtVoiceAudioPlayer::setSource() calls
    // shared_from_this().
    return ImVoicePlaybackController::create([] { return std::make_shared<QtVoiceAudioPlayer>(); },
                                             std::make_shared<ChannelAudioSession>(messenger),
                                             std::move(audio));
}

std::shared_ptr<ImVoicePlaybackController> makeImVoicePlaybackController(Ref &ref)
{
    auto controller = createImVoicePlaybackController(ref.read(engineMessengerProvider),
                                                      ref.read(imMessageSoundAudioGuardProvider));
    // The callback keeps its own shared pointer, so the controller still exists when the Ref is
    // disposed.
    ref.onDispose([controller] { controller->dispose(); });
    return controller;
}

} // namespace orvat

/*
 * Builds the voice playback controller from a callback that makes a new player per call and one
 * audio session on `messenger`.
 */
#include "im_voice_playback_factory.h"

#include "channel_audio_session.h"
#include "qt_voice_audio_player.h"

namespace orvat {

std::shared_ptr<ImVoicePlaybackController> createImVoicePlaybackController(BinaryMessenger *messenger)
{
    return ImVoicePlaybackController::create(
        [] { return std::make_shared<QtVoiceAudioPlayer>(); },
        std::make_shared<ChannelAudioSession>(messenger));
}

} // namespace orvat

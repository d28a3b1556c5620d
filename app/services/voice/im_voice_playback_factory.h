#pragma once

#include "framework/state/provider.h"
#include "im_voice_playback_controller.h"

#include <memory>

namespace orvat {

class BinaryMessenger;

// The playback controller of this client: QMediaPlayer with QAudioOutput,
// after the audio session plug-in is set up for music, holding `audio` while
// a voice message sounds.
std::shared_ptr<ImVoicePlaybackController>
createImVoicePlaybackController(BinaryMessenger *messenger,
                                std::shared_ptr<ImMessageSoundAudioGuard> audio);

// The conversation page's voice playback: one controller while a page
// watches it, disposed (player released) when the last one leaves.
std::shared_ptr<ImVoicePlaybackController> makeImVoicePlaybackController(Ref &ref);
inline const Provider<std::shared_ptr<ImVoicePlaybackController>>
    imVoicePlaybackControllerProvider(makeImVoicePlaybackController, AutoDispose);

} // namespace orvat

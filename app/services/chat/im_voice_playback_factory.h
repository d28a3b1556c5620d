#pragma once

#include "im_voice_playback_controller.h"

#include <memory>

namespace orvat {

class BinaryMessenger;

// The playback controller of this client: QMediaPlayer with QAudioOutput,
// after the audio session plug-in is set up for music.
std::shared_ptr<ImVoicePlaybackController> createImVoicePlaybackController(BinaryMessenger *messenger);

} // namespace orvat

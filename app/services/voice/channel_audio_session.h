#pragma once

#include "im_voice_audio_player.h"

namespace orvat {

class BinaryMessenger;

// The audio session plug-in: "configure" with the music playback preset. The
// desktop has nothing to configure; without the plug-in nothing is done.
class ChannelAudioSession final : public ImVoiceAudioSession
{
public:
    explicit ChannelAudioSession(BinaryMessenger *messenger);
    QCoro::Task<> configureForMusic() override;

private:
    BinaryMessenger *m_messenger;
};

} // namespace orvat

#pragma once

#include "app/services/voice/im_message_sound_audio_guard.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class AlertSound;

// Plays the message alert.
class ImMessageSoundPlayer
{
public:
    virtual ~ImMessageSoundPlayer() = default;
    virtual QCoro::Task<> play() = 0;
    // Silences the current alert.
    virtual void stop() = 0;
    virtual void dispose() = 0;
};

// The alert of this desktop: the system alert sound. It gives way to voice
// messages: it keeps quiet while the audio guard has a lease out, and stops
// when one is taken.
class PlatformImMessageSoundPlayer final : public ImMessageSoundPlayer
{
public:
    PlatformImMessageSoundPlayer(std::shared_ptr<ImMessageSoundAudioGuard> guard,
                                 std::shared_ptr<AlertSound> alert);
    ~PlatformImMessageSoundPlayer() override;

    QCoro::Task<> play() override;
    void stop() override;
    void dispose() override;

    quint64 playGeneration() const { return m_generation; }

private:
    std::shared_ptr<ImMessageSoundAudioGuard> m_guard;
    std::shared_ptr<AlertSound> m_alert;
    bool m_disposed = false;
    quint64 m_generation = 0;
};

// The app's alert player, disposed with the provider.
std::shared_ptr<ImMessageSoundPlayer> makeImMessageSoundPlayer(Ref &ref);
inline const Provider<std::shared_ptr<ImMessageSoundPlayer>>
    imMessageSoundPlayerProvider(makeImMessageSoundPlayer);

} // namespace orvat

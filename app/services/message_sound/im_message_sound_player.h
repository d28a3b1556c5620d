#pragma once

#include "framework/plugins/plugin_channel.h"
#include "framework/state/provider.h"
#include "im_message_sound_audio_guard.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

class SystemAlertSound;

// Plays the message alert.
class ImMessageSoundPlayer
{
public:
    virtual ~ImMessageSoundPlayer() = default;
    virtual QCoro::Task<> play() = 0;
    // Ends what the current alert is doing.
    virtual void stop() = 0;
    virtual void dispose() = 0;
};

// The alert of this desktop: the system alert sound. The application's own
// message sound channel is held for platforms with a native sound and never
// called here.
class PlatformImMessageSoundPlayer final : public ImMessageSoundPlayer
{
public:
    PlatformImMessageSoundPlayer(BinaryMessenger *messenger,
                                 std::shared_ptr<ImMessageSoundAudioGuard> guard);
    ~PlatformImMessageSoundPlayer() override;

    QCoro::Task<> play() override;
    void stop() override;
    void dispose() override;

    quint64 playGeneration() const { return m_generation; }

private:
    PluginChannel m_channel;
    std::shared_ptr<ImMessageSoundAudioGuard> m_guard;
    std::optional<ImMessageSoundAudioLease> m_lease;
    std::unique_ptr<SystemAlertSound> m_alert;
    bool m_disposed = false;
    quint64 m_generation = 0;
};

// The app's alert player, disposed with the provider.
std::shared_ptr<ImMessageSoundPlayer> makeImMessageSoundPlayer(Ref &ref);
inline const Provider<std::shared_ptr<ImMessageSoundPlayer>>
    imMessageSoundPlayerProvider(makeImMessageSoundPlayer);

} // namespace orvat

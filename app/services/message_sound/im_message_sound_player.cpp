#include "im_message_sound_player.h"

#include "app/core/platform/platform_providers.h"
#include "engine/platform_channels.h"
#include "system_alert_sound.h"

namespace orvat {

PlatformImMessageSoundPlayer::PlatformImMessageSoundPlayer(
    BinaryMessenger *messenger, std::shared_ptr<ImMessageSoundAudioGuard> guard)
    : m_channel(messenger, QString::fromLatin1(channels::kMessageSound))
    , m_guard(std::move(guard))
    , m_alert(std::make_unique<SystemAlertSound>())
{}

PlatformImMessageSoundPlayer::~PlatformImMessageSoundPlayer() = default;

QCoro::Task<> PlatformImMessageSoundPlayer::play()
{
    if (!m_disposed) {
        ++m_generation;
        m_alert->play();
    }
    co_return;
}

void PlatformImMessageSoundPlayer::stop()
{
    if (!m_disposed)
        ++m_generation;
}

void PlatformImMessageSoundPlayer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_lease) {
        m_lease->release();
        m_lease.reset();
    }
    ++m_generation;
}

std::shared_ptr<ImMessageSoundPlayer> makeImMessageSoundPlayer(Ref &ref)
{
    auto player = std::make_shared<PlatformImMessageSoundPlayer>(
        ref.read(engineMessengerProvider), ref.read(imMessageSoundAudioGuardProvider));
    ref.onDispose([player] {
        try {
            player->dispose();
        } catch (...) {
        }
    });
    return player;
}

} // namespace orvat

/*
 * Plays and silences the message alert while giving way to voice audio. The player registers a
 * stop callback with the audio guard when built and looks at the guard's leases before playing,
 * which covers a voice message that starts after the alert as well as one already running. Once
 * disposed, play and stop do nothing.
 */
#include "im_message_sound_player.h"

#include "system_alert_sound.h"

namespace orvat {

namespace {

QCoro::Task<> silence(std::weak_ptr<AlertSound> alert)
{
    if (const auto sound = alert.lock())
        sound->stop();
    co_return;
}

} // namespace

PlatformImMessageSoundPlayer::PlatformImMessageSoundPlayer(
    std::shared_ptr<ImMessageSoundAudioGuard> guard, std::shared_ptr<AlertSound> alert)
    : m_guard(std::move(guard))
    , m_alert(std::move(alert))
{
    // The callback holds the sound weakly and does not refer to the player, so it neither keeps
    // the sound alive nor breaks when the player is gone.
    m_guard->addInterruption(
        [alert = std::weak_ptr<AlertSound>(m_alert)] { return silence(alert); });
}

PlatformImMessageSoundPlayer::~PlatformImMessageSoundPlayer() = default;

QCoro::Task<> PlatformImMessageSoundPlayer::play()
{
    if (m_disposed)
        co_return;
    // Counted before the lease check, so an attempt that stays quiet moves the generation too.
    ++m_generation;
    // A voice message has the audio.
    if (m_guard->activeLeases() > 0)
        co_return;
    m_alert->play();
}

void PlatformImMessageSoundPlayer::stop()
{
    if (m_disposed)
        return;
    ++m_generation;
    m_alert->stop();
}

void PlatformImMessageSoundPlayer::dispose()
{
    if (m_disposed)
        return;
    // Set before stopping, so the player stays disposed even if the stop throws.
    m_disposed = true;
    m_alert->stop();
    ++m_generation;
}

std::shared_ptr<ImMessageSoundPlayer> makeImMessageSoundPlayer(Ref &ref)
{
    auto player = std::make_shared<PlatformImMessageSoundPlayer>(
        ref.read(imMessageSoundAudioGuardProvider), std::make_shared<SystemAlertSound>());
    ref.onDispose([player] {
        try {
            player->dispose();
        } catch (...) {
            // Teardown: a throw here has nowhere to go.
        }
    });
    return player;
}

} // namespace orvat

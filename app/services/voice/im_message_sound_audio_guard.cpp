/*
 * Counts audio leases in a shared integer and awaits the registered interruptions one after
 * another before handing a lease out.
 */
#include "im_message_sound_audio_guard.h"

namespace orvat {

ImMessageSoundAudioLease::ImMessageSoundAudioLease(std::function<void()> release)
    : m_release(std::make_shared<std::function<void()>>(std::move(release)))
{}

void ImMessageSoundAudioLease::release() const
{
    // Emptied before it runs, so a second release() through another copy cannot lower the count
    // twice.
    if (*m_release)
        std::exchange(*m_release, {})();
}

QCoro::Task<ImMessageSoundAudioLease> ImMessageSoundAudioGuard::acquire()
{
    return acquireFor(m_active, m_interruptions);
}

QCoro::Task<ImMessageSoundAudioLease>
ImMessageSoundAudioGuard::acquireFor(std::shared_ptr<int> active,
                                     std::vector<Interruption> callbacks)
{
    // Counted before the first wait, so activeLeases() already includes this hold while the
    // callbacks run.
    ++*active;
    ImMessageSoundAudioLease lease([active] { --*active; });
    for (const Interruption &callback : callbacks) {
        try {
            co_await callback();
        } catch (...) {
            // A party that fails to yield the audio does not block the lease.
        }
    }
    co_return lease;
}

} // namespace orvat

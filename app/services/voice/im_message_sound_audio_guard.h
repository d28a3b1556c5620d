#pragma once

#include "framework/state/provider.h"

#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

namespace orvat {

// One hold on the app's audio. Copies share the hold; release() gives it back
// once, later calls do nothing.
class ImMessageSoundAudioLease
{
public:
    explicit ImMessageSoundAudioLease(std::function<void()> release);
    void release() const;

private:
    std::shared_ptr<std::function<void()>> m_release;
};

// Who holds the app's audio output: voice playback takes a lease while a voice
// message loads, plays or is paused, and the message alert registers to be
// stopped when someone takes it and keeps quiet while a lease is held, so the
// two never sound together.
class ImMessageSoundAudioGuard
{
public:
    using Interruption = std::function<QCoro::Task<>()>;

    // A new lease, after every interruption callback ran (failures ignored).
    QCoro::Task<ImMessageSoundAudioLease> acquire();
    int activeLeases() const { return *m_active; }
    void addInterruption(Interruption callback) { m_interruptions.push_back(std::move(callback)); }

private:
    static QCoro::Task<ImMessageSoundAudioLease> acquireFor(std::shared_ptr<int> active,
                                                            std::vector<Interruption> callbacks);

    std::shared_ptr<int> m_active = std::make_shared<int>(0);
    std::vector<Interruption> m_interruptions;
};

// The app's one audio guard.
inline const Provider<std::shared_ptr<ImMessageSoundAudioGuard>> imMessageSoundAudioGuardProvider(
    [](Ref &) { return std::make_shared<ImMessageSoundAudioGuard>(); });

} // namespace orvat

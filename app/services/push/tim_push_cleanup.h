#pragma once

#include "framework/async/shared_task.h"
#include "framework/state/provider.h"

#include <memory>

namespace orvat {

class TimPushClient;

// Removes this device's push registration when an account leaves: at
// sign-out and before the next IM login. One clean-up runs at a time (a
// second caller joins it), and once one succeeded later calls complete at
// once, until a new sign-in starts a new generation that may register again.
// A clean-up still running when that happens does not count for it.
class TimPushCleanup : public std::enable_shared_from_this<TimPushCleanup>
{
public:
    explicit TimPushCleanup(std::shared_ptr<TimPushClient> client);

    // Fails as the client's unregistration does (TimPushCleanupDeferred while
    // no IM identity is known here); a failed one is tried again next time.
    QCoro::Task<> clean();
    // A new session began: a new generation, not cleaned yet.
    void renew();

    bool isCleaned() const { return m_cleaned; }
    bool isRunning() const { return m_running.isRunning(); }
    quint64 generation() const { return m_generation; }

private:
    static QCoro::Task<> unregister(std::weak_ptr<TimPushCleanup> weak,
                                    std::shared_ptr<TimPushClient> client, quint64 generation);

    std::shared_ptr<TimPushClient> m_client;
    SingleFlight<void> m_running;
    bool m_cleaned = false;
    quint64 m_generation = 0;
};

// Made with the push client; renewed by every sign-in of an account.
std::shared_ptr<TimPushCleanup> makeTimPushCleanup(Ref &ref);
inline const Provider<std::shared_ptr<TimPushCleanup>> timPushCleanupProvider(makeTimPushCleanup);

} // namespace orvat

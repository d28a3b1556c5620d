#pragma once

#include "app/core/diagnostics/message_alert_diagnostics.h"
#include "app/models/im/im_event.h"
#include "app/session/session_state.h"
#include "framework/async/stream.h"
#include "framework/state/provider.h"

#include <QSet>
#include <QString>
#include <deque>
#include <optional>

namespace orvat {

class ImMessageSoundPlayer;

// Plays the alert sound, once per message, for each incoming message while
// the application is in the foreground and the settings allow it. Its state
// is true while it runs. Every session change starts it afresh (and forgets
// which messages alerted); a change of the sound switch, the foreground or
// the IM connection interrupts the checks under way and stops the sound.
class ImMessageSoundCoordinator : public Notifier<bool>
{
public:
    // How many message keys it remembers to alert only once.
    static constexpr int kRememberedKeys = 512;

    int rememberedKeys() const { return int(m_order.size()); }

protected:
    bool build() override;

private:
    struct Check
    {
        Ref ref;
        quint64 generation = 0;
        SessionIdentity identity;
        quint64 interruption = 0;
        qint64 diagnosticEpoch = 0;
    };

    void onEvent(const ImEvent &event, const Ref &ref, quint64 generation,
                 const SessionIdentity &identity);
    // Remembers the key; false when it was known already.
    bool remember(const QString &key);
    // The build, the session and the settings allow playing now; a refusal
    // for a settings reason is recorded.
    bool canPlay(const Ref &ref, quint64 generation, const SessionIdentity &identity,
                 qint64 diagnosticEpoch);
    bool stillValid(const Check &check);
    void record(const Ref &ref, MessageAlertResult result, qint64 epoch) const;
    static QCoro::Task<> play(NotifierLifetime alive, ImMessageSoundCoordinator *self, Check check,
                              ImMessagePtr message);

    std::deque<QString> m_order;
    QSet<QString> m_keys;
    quint64 m_generation = 0;
    quint64 m_interruption = 0;
    // Monotonic time before which a failed quiet-hours load is not retried.
    std::optional<std::chrono::nanoseconds> m_retryAfter;
    StreamSubscription m_events;
};

inline const NotifierProvider<ImMessageSoundCoordinator> imMessageSoundCoordinatorProvider;

} // namespace orvat

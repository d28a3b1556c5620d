#pragma once

#include "app/session/session_state.h"
#include "framework/async/clock.h"
#include "framework/state/provider.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvat {

// A companion location the user asked for before it could be shown (signed
// out, onboarding, or the companion status unreadable), offered again for
// 30 minutes to the session it was kept for, or to whoever signs in when it
// was kept while signed out.
class PendingCompanionDestination
{
public:
    static constexpr std::chrono::minutes lifetime{30};

    explicit PendingCompanionDestination(std::shared_ptr<Clock> clock);

    // Keeps `location` ("/companion" or below, with its query) for `owner`
    // (none: for whoever signs in). Any other location is ignored, and so is
    // one with an empty, "." or ".." segment, as given or decoded: it would
    // name a companion path only until resolved.
    void remember(const QString &location, std::optional<SessionIdentity> owner);
    // The kept location when it is fresh and kept for `current` or for no
    // one; otherwise it is forgotten and nothing is returned.
    std::optional<QString> peek(const SessionIdentity &current);
    void clear();

private:
    struct Entry
    {
        QString location;
        std::optional<SessionIdentity> owner;
        std::chrono::nanoseconds keptAt;
    };

    std::shared_ptr<Clock> m_clock;
    std::optional<Entry> m_entry;
};

std::shared_ptr<PendingCompanionDestination> makePendingCompanionDestination(Ref &ref);
// One holder for the whole run, across sign-ins.
inline const Provider<std::shared_ptr<PendingCompanionDestination>>
    pendingCompanionDestinationProvider(makePendingCompanionDestination);

} // namespace orvat

#pragma once

#include "framework/async/clock.h"
#include "framework/state/provider.h"

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace orvat {

// A companion location the user asked for before it could be shown (signed
// out, onboarding, or the companion status unreadable), offered again for
// 30 minutes to the account it was kept for.
class PendingCompanionDestination
{
public:
    static constexpr std::chrono::minutes lifetime{30};

    explicit PendingCompanionDestination(std::shared_ptr<Clock> clock);

    // Keeps `location` ("/companion" or below, with its query) for `userId`
    // (empty: for whoever signs in); any other location is ignored.
    void remember(const QString &location, const QString &userId);
    // The kept location when it is fresh and kept for `userId` or for no one;
    // otherwise it is forgotten and nothing is returned.
    std::optional<QString> peek(const QString &userId);
    void clear();

private:
    struct Entry
    {
        QString location;
        QString userId;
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

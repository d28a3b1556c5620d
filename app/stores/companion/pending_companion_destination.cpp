#include "pending_companion_destination.h"

#include "app/core/platform/platform_providers.h"
#include "framework/routing/route_location.h"

namespace orvat {

PendingCompanionDestination::PendingCompanionDestination(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
{}

void PendingCompanionDestination::remember(const QString &location, const QString &userId)
{
    const auto parsed = RouteLocation::parse(location);
    if (!parsed)
        return;
    const QString path = parsed->path();
    if (path != QLatin1String("/companion") && !path.startsWith(QLatin1String("/companion/")))
        return;
    m_entry = Entry{parsed->uri(), userId.trimmed(), m_clock->monotonic()};
}

std::optional<QString> PendingCompanionDestination::peek(const QString &userId)
{
    if (!m_entry)
        return std::nullopt;
    const bool fresh = m_clock->monotonic() - m_entry->keptAt <= lifetime;
    const bool forUser = m_entry->userId.isEmpty() || m_entry->userId == userId.trimmed();
    if (!fresh || !forUser) {
        m_entry.reset();
        return std::nullopt;
    }
    return m_entry->location;
}

void PendingCompanionDestination::clear()
{
    m_entry.reset();
}

std::shared_ptr<PendingCompanionDestination> makePendingCompanionDestination(Ref &ref)
{
    return std::make_shared<PendingCompanionDestination>(ref.read(clockProvider));
}

} // namespace orvat

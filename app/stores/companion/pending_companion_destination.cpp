/*
 * Holds at most one companion location until it can be shown. Remembering checks the path and
 * stamps the entry with its owner and time; peeking checks both and leaves a valid entry in place,
 * so it can be read again until cleared, replaced or expired.
 */
#include "pending_companion_destination.h"

#include "app/core/platform/platform_providers.h"
#include "framework/routing/route_location.h"

#include <algorithm>

namespace orvat {

PendingCompanionDestination::PendingCompanionDestination(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
{}

namespace {

bool isDotOrEmpty(const QString &segment)
{
    return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
}

// A decoded segment may hide further segments behind an encoded "/".
bool hasDotSegment(const RouteLocation &location)
{
    for (const QString &raw : location.rawSegments()) {
        if (isDotOrEmpty(raw))
            return true;
    }
    // "a%2F..%2Fb" is one raw segment but decodes to "a/../b", so each decoded segment is split
    // again.
    for (const QString &decoded : location.segments()) {
        const QStringList pieces = decoded.split(QLatin1Char('/'));
        if (std::any_of(pieces.begin(), pieces.end(), isDotOrEmpty))
            return true;
    }
    return false;
}

} // namespace

void PendingCompanionDestination::remember(const QString &location,
                                           std::optional<SessionIdentity> owner)
{
    const auto parsed = RouteLocation::parse(location);
    if (!parsed || hasDotSegment(*parsed))
        return;
    const QString path = parsed->path();
    // The slash in the prefix keeps out paths such as "/companionship".
    if (path != QLatin1String("/companion") && !path.startsWith(QLatin1String("/companion/")))
        return;
    // Replaces any earlier entry. Monotonic time keeps changes to the system clock from altering
    // its age.
    m_entry = Entry{parsed->uri(), std::move(owner), m_clock->monotonic()};
}

std::optional<QString> PendingCompanionDestination::peek(const SessionIdentity &current)
{
    if (!m_entry)
        return std::nullopt;
    const bool fresh = m_clock->monotonic() - m_entry->keptAt <= lifetime;
    const bool forUser = !m_entry->owner || *m_entry->owner == current;
    // A peek by another user drops the entry for good, even for its owner.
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
    // Read, not watched, so a change of the clock provider does not rebuild the holder and lose
    // its entry.
    return std::make_shared<PendingCompanionDestination>(ref.read(clockProvider));
}

} // namespace orvat

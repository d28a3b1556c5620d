/*
 * Turns refresh requests into growing revision numbers per tab and remembers which revision came
 * from the background.
 */
#include "primary_tab_refresh.h"

#include "app/core/platform/platform_providers.h"

namespace orvat {

namespace {
constexpr std::chrono::milliseconds foregroundSpacing{500};

bool acceptsRequests(int tab)
{
    return tab == 0 || tab == 1 || tab == 2 || tab == 4;
}
} // namespace

void PrimaryTabRefresh::requestRefresh(int tab, RefreshOrigin origin)
{
    if (!acceptsRequests(tab) || isDisposed())
        return;
    const auto now = ref().read(clockProvider)->monotonic();
    const auto last = m_lastRequest.constFind(tab);
    // Background requests always pass but still set the time, so a tap 200 ms after one is
    // ignored.
    if (origin == RefreshOrigin::Foreground && last != m_lastRequest.cend() &&
        now - *last < foregroundSpacing)
        return;
    m_lastRequest.insert(tab, now);
    PrimaryTabRevisions revisions = state();
    const qint64 revision = revisions.value(tab, 0) + 1;
    // Noted before setState, so a page reacting to the new revision already gets the right answer
    // from isBackground. Only the tab's latest revision can count as background.
    if (origin == RefreshOrigin::Background)
        m_backgroundRevision.insert(tab, revision);
    else
        m_backgroundRevision.remove(tab);
    revisions.insert(tab, revision);
    setState(std::move(revisions));
}

bool PrimaryTabRefresh::isBackground(int tab, qint64 revision) const
{
    const auto it = m_backgroundRevision.constFind(tab);
    return it != m_backgroundRevision.cend() && *it == revision;
}

} // namespace orvat

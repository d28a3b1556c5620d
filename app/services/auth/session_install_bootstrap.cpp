/*
 * Asks the install marker whether the stored session may be loaded at all. The work runs in a free
 * coroutine with its own references to both stores, so it does not rely on the bootstrap object.
 */
#include "session_install_bootstrap.h"

namespace orvat {

namespace {
QCoro::Task<std::optional<AuthTokenSnapshot>>
restoreFrom(std::shared_ptr<SecureSessionPersistence> persistence,
            std::shared_ptr<InstallMarkerStore> marker)
{
    const bool installed = co_await marker->wasInstalled();
    if (installed) {
        const std::optional<AuthTokenSnapshot> restored = co_await persistence->load();
        co_return restored;
    }
    // Clearing comes before marking: if it fails, the marker stays unset and the next start clears
    // again instead of loading the old session.
    co_await persistence->clear();
    co_await marker->markInstalled();
    co_return std::nullopt;
}
} // namespace

SessionInstallBootstrap::SessionInstallBootstrap(
    std::shared_ptr<SecureSessionPersistence> persistence,
    std::shared_ptr<InstallMarkerStore> marker)
    : m_persistence(std::move(persistence))
    , m_marker(std::move(marker))
{}

QCoro::Task<std::optional<AuthTokenSnapshot>> SessionInstallBootstrap::restore()
{
    return restoreFrom(m_persistence, m_marker);
}

} // namespace orvat

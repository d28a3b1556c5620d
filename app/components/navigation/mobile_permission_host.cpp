/*
 * Keeps a permission requester attached to this widget and manages the lease of the current route.
 * update() takes new values and, when they invalidate the binding, raises the generation and
 * closes the lease before attaching again. The destructor does the same closing work but detaches.
 */
#include "mobile_permission_host.h"

#include "app/services/permission/mobile_permission_requester.h"

#include <QVBoxLayout>

namespace orvat {

struct MobilePermissionHost::Lease
{
    std::function<void()> release;
    bool closed = false;

    void close()
    {
        if (closed)
            return;
        // Set before the callback runs, so a nested close() returns early and `release` cannot run
        // twice.
        closed = true;
        if (release)
            release();
    }
};

MobilePermissionHost::MobilePermissionHost(std::shared_ptr<MobilePermissionRequester> requester,
                                           QObject *navigator, SessionIdentity identity,
                                           bool enabled, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_requester(std::move(requester))
    , m_navigator(navigator)
    , m_identity(std::move(identity))
    , m_enabled(enabled)
    , m_child(child)
{
    setObjectName(QStringLiteral("mobile-permission-host"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    m_requester->attach(this);
}

MobilePermissionHost::~MobilePermissionHost()
{
    ++m_generation;
    m_requester->detach(this);
    closeLease();
}

void MobilePermissionHost::update(QObject *navigator, SessionIdentity identity, bool enabled)
{
    // Compared before the members are overwritten. A disabled update always counts as
    // invalidating, even when repeated; going from disabled to enabled with the same identity and
    // navigator does not.
    const bool invalidated = identity != m_identity || !enabled || navigator != m_navigator;
    m_navigator = navigator;
    m_identity = std::move(identity);
    m_enabled = enabled;
    if (invalidated) {
        ++m_generation;
        closeLease();
    }
    m_requester->attach(this);
}

void MobilePermissionHost::openRouteLease(std::function<void()> release)
{
    closeLease();
    m_lease = std::make_unique<Lease>(Lease{std::move(release)});
}

void MobilePermissionHost::closeLease()
{
    if (!m_lease)
        return;
    // The lease leaves m_lease before its callback runs, so hasOpenLease() is already false inside
    // it, and a lease opened by the callback is not lost.
    auto lease = std::move(m_lease);
    lease->close();
}

} // namespace orvat

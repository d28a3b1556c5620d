#pragma once

#include "app/session/session_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace orvat {

class MobilePermissionRequester;

// Binds the app's one permission requester to the current navigator and
// session: a new account, a sign-out under way or another navigator ends the
// binding and closes the open route lease, so no permission prompt outlives
// the screen or the account it was for. Shows its child unchanged.
class MobilePermissionHost : public QWidget
{
    Q_OBJECT
public:
    // The host takes `child`.
    MobilePermissionHost(std::shared_ptr<MobilePermissionRequester> requester, QObject *navigator,
                         SessionIdentity identity, bool enabled, QWidget *child,
                         QWidget *parent = nullptr);
    ~MobilePermissionHost() override;

    QWidget *child() const { return m_child; }
    QObject *navigator() const { return m_navigator; }
    const SessionIdentity &identity() const { return m_identity; }
    bool bindingEnabled() const { return m_enabled; }
    // Changes with every invalidated binding.
    quint64 generation() const { return m_generation; }

    // The root builder's new values.
    void update(QObject *navigator, SessionIdentity identity, bool enabled);

    // Opens the current route's lease (closing the one before); `release`
    // runs once when it closes.
    void openRouteLease(std::function<void()> release);
    bool hasOpenLease() const { return static_cast<bool>(m_lease); }

private:
    struct Lease;
    void closeLease();

    std::shared_ptr<MobilePermissionRequester> m_requester;
    QPointer<QObject> m_navigator;
    SessionIdentity m_identity;
    bool m_enabled;
    QPointer<QWidget> m_child;
    quint64 m_generation = 0;
    std::unique_ptr<Lease> m_lease;
};

} // namespace orvat

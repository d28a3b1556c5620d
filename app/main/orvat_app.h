#pragma once

#include "framework/routing/router.h"
#include "framework/routing/router_view.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace orvat {

class AppRouter;
class EnvironmentBadgeHost;
class KeyboardDismissRegion;
class MobilePermissionHost;
class OrvatToastHost;
class SessionKickedOutNotice;

// The root of the signed-in application: starts the app-wide services, then
// shows the router of the session inside the wrappers every routed page
// gets, outermost first: the kicked-out notice, the environment badge, the
// permission host and the keyboard dismiss region. A new router (another
// session identity) replaces the pages; the wrappers stay, and so do the
// toasts, shown over all of it.
class OrvatApp : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit OrvatApp(QWidget *parent = nullptr);
    ~OrvatApp() override;

    RouterView *routerView() const { return m_view; }
    std::shared_ptr<AppRouter> appRouter() const { return m_router; }
    SessionKickedOutNotice *kickedOutNotice() const { return m_notice; }
    EnvironmentBadgeHost *badgeHost() const { return m_badge; }
    MobilePermissionHost *permissionHost() const { return m_permissions; }
    KeyboardDismissRegion *keyboardRegion() const { return m_keyboard; }
    OrvatToastHost *toastHost() const { return m_toasts; }

protected:
    void rebuild() override;

private:
    void buildWrappers();
    void mount(std::shared_ptr<AppRouter> router);

    std::shared_ptr<AppRouter> m_router;
    QPointer<RouterView> m_view;
    SessionKickedOutNotice *m_notice = nullptr;
    EnvironmentBadgeHost *m_badge = nullptr;
    MobilePermissionHost *m_permissions = nullptr;
    KeyboardDismissRegion *m_keyboard = nullptr;
    OrvatToastHost *m_toasts = nullptr;
    // The app-wide services; their changes do not rebuild the wrappers.
    std::vector<ProviderSubscription> m_services;
};

} // namespace orvat

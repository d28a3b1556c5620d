/*
 * Builds the widget tree around the routed pages and keeps it in step with the session. Every
 * rebuild watches the router, the identity and the termination barrier, then makes the wrappers if
 * needed, swaps the pages if the router is another one, and updates the permission host. That
 * order matters, because mounting uses the wrappers and the permission host needs the navigator of
 * the router just mounted.
 */
#include "orvat_app.h"

#include "app/components/auth/session_kicked_out_notice.h"
#include "app/components/common/overlay/orvat_toast_host.h"
#include "app/components/common/overlay/orvat_toast_message.h"
#include "app/components/diagnostics/environment_badge_host.h"
#include "app/components/friend/user_display_name_scope.h"
#include "app/components/navigation/keyboard_dismiss_region.h"
#include "app/components/navigation/mobile_permission_host.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_layout.h"
#include "app/routes/router_ref.h"
#include "app/services/permission/mobile_permission_requester.h"
#include "app/session/session_store.h"
#include "app_wide_services.h"
#include "framework/routing/navigator_stack.h"
#include "framework/routing/router.h"
#include "framework/routing/router_view.h"

#include <QVBoxLayout>

namespace orvat {

OrvatApp::OrvatApp(QWidget *parent)
    : ConsumerWidget(parent)
{
    setObjectName(QStringLiteral("orvat-app"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

OrvatApp::~OrvatApp() = default;

void OrvatApp::rebuild()
{
    // Subscribed on the first rebuild and kept in a member; later rebuilds find the list filled
    // and do not subscribe again.
    if (m_services.empty())
        m_services = listenAppWideServices(container());
    const std::shared_ptr<AppRouter> router = watch(routerRefProvider);
    const SessionIdentity identity = watch(sessionIdentityProvider);
    const bool terminating = watch(sessionTerminationBarrierProvider);
    // The outermost wrapper stands for the whole set: once it exists, the others do too.
    if (!m_notice)
        buildWrappers();
    // Compared by pointer, so a rebuild caused by the identity or the barrier alone leaves the
    // pages and their state untouched. With no router at first, both are null and the empty box
    // stays.
    if (router != m_router)
        mount(router);
    QObject *navigator =
        m_router && m_router->router() ? m_router->router()->rootNavigator() : nullptr;
    // Runs on every rebuild, also without a new router, so that a changed identity or a started
    // termination reaches the host. The navigator is null while no router is mounted.
    m_permissions->update(navigator, identity, !terminating);
}

void OrvatApp::buildWrappers()
{
    // Each is made inside this scope, then handed to the one around it. An
    // empty box stands for the pages until the router is mounted.
    m_keyboard = new KeyboardDismissRegion(new QWidget, this);
    // These values are just a start: they are read, not watched, and the same rebuild replaces
    // them through update().
    m_permissions = new MobilePermissionHost(read(mobilePermissionRequesterProvider), nullptr,
                                             read(sessionIdentityProvider), true, m_keyboard, this);
    m_badge = new EnvironmentBadgeHost(m_permissions, this);
    m_names = new UserDisplayNameScope(m_badge, this);
    m_notice = new SessionKickedOutNotice(m_names, this);
    // The notice alone joins the layout, as it contains the other wrappers. The toast host is a
    // direct child of this widget and stays outside the layout.
    layout()->addWidget(m_notice);
    // Toasts outlive the pages: a sign-out's rebuild does not take them down.
    m_toasts = new OrvatToastHost(this);
}

void OrvatApp::mount(std::shared_ptr<AppRouter> router)
{
    m_router = std::move(router);
    Router *current = m_router ? m_router->router() : nullptr;
    // Without a router, the view pointer, the pages and the badge's navigator are all reset
    // together, so none of them refers to the former view.
    if (!current) {
        m_view = nullptr;
        m_keyboard->setChild(new QWidget);
        m_badge->setRootNavigator(nullptr);
        return;
    }
    auto *view = new RouterView(current, m_keyboard);
    view->setContentColumn(OrvatLayout::contentColumnWidth, OrvatLayout::windowBackdrop,
                           OrvatColors::outline);
    m_view = view;
    m_keyboard->setChild(view);
    m_badge->setRootNavigator(view);
    view->setFocus(Qt::OtherFocusReason);
}

} // namespace orvat

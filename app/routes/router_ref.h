#pragma once

#include "app/session/session_state.h"
#include "framework/state/provider.h"

#include <QPointer>
#include <memory>

namespace orvat {

class Router;

// The app's router for one session identity. Signing in, signing out,
// switching account or a new session generation builds a new one whose first
// location follows the session; changes of the session store, the intro
// guide or the companion switches only re-run the redirect.
class AppRouter
{
public:
    struct Instance;

    explicit AppRouter(std::shared_ptr<Instance> instance);
    ~AppRouter();

    Router *router() const;
    const SessionIdentity &identity() const;
    // False once the provider dropped this router.
    bool isAlive() const;
    // Re-runs the redirect for the current location, unless the session has
    // moved to another identity (a new router is on its way then).
    void refreshCurrentRouter() const;

private:
    std::shared_ptr<Instance> m_instance;
};

std::shared_ptr<AppRouter> makeAppRouter(Ref &ref);
inline const Provider<std::shared_ptr<AppRouter>> routerRefProvider(makeAppRouter);

} // namespace orvat

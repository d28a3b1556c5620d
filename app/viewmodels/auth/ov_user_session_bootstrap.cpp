#include "ov_user_session_bootstrap.h"

#include "app/managers/ov_user_manager_provider.h"
#include "app/services/auth/auth_repository_providers.h"
#include "app/session/session_store.h"

#include <optional>

namespace orvat {

namespace {
// A session goes on only while nothing replaced it: still signed in, the
// same generation, no sign-out under way, and no other account's id.
bool stillFor(const SessionState &now, const SessionState &started, bool terminating,
              const OVUser &user)
{
    if (terminating || !now.isAuthenticated() || now.generation != started.generation)
        return false;
    const QString knownId = now.userId ? now.userId->trimmed() : QString();
    return knownId.isEmpty() || knownId == user.id().trimmed();
}
} // namespace

QCoro::Task<bool> bootstrapOVUserSession(Ref ref)
{
    const SessionState started = ref.read(sessionStoreProvider);
    if (!started.isAuthenticated())
        co_return false;
    const std::shared_ptr<OVUserManager> users = ref.read(ovUserManagerProvider);
    if (users->currentUser())
        co_return false;

    std::optional<OVUser> user;
    try {
        auto loading = ref.read(authRepositoryProvider)->loadCurrentUser();
        user = co_await std::move(loading);
    } catch (...) {
        co_return false;
    }
    if (!ref.mounted())
        co_return false;
    const SessionState now = ref.read(sessionStoreProvider);
    if (!stillFor(now, started, ref.read(sessionTerminationBarrierProvider), *user))
        co_return false;

    // An id that was not known yet counts as a new identity: the generation
    // rises, as for any other change of the signed-in user id.
    ref.read(sessionStoreProvider.notifier())
        .setSession(*now.accessToken, *now.refreshToken,
                    now.nextStep.value_or(AuthTokenSnapshot::defaultNextStep()), user->id());
    try {
        co_await users->cacheLoginUser(*user);
    } catch (...) {
        // The session stands; the user is loaded again at the next start.
    }
    co_return true;
}

} // namespace orvat

/*
 * Passes each form to the repository and turns a signed-in answer into a stored session and then a
 * cached user. The public methods are thin: those that act on the answer hand shared_from_this()
 * to a static coroutine in AuthViewModelSteps, so the view model must be owned by a shared_ptr, as
 * both factories at the end ensure. The sign-in paths meet in accept, which alone writes to the
 * session store and the user cache. The store is held by plain pointer, so its lifetime token is
 * tested there before each use.
 */
#include "auth_view_model.h"

#include "app/managers/ov_user_manager_provider.h"
#include "app/services/auth/auth_repository_providers.h"
#include "app/services/session/session_termination_coordinator.h"

namespace orvat {

// The coroutines are static and take their arguments by value: each frame owns its copies and a
// share of the view model, so a page may drop its own pointer while a request still runs.
struct AuthViewModelSteps
{
    using Self = std::shared_ptr<AuthViewModel>;

    // `afterSignOut`: the request was made while a sign-out was still ending,
    // so it is the user's next session and waits for that end; one that a
    // sign-out overtook is refused by the store.
    static QCoro::Task<> accept(Self self, AuthSessionResult result, bool afterSignOut)
    {
        // The user id comes from the same answer as the tokens, so the stored session and the user
        // cached below belong to one account.
        const AuthTokenSnapshot snapshot{result.accessToken, result.refreshToken, result.nextStep,
                                         result.user.id()};
        if (!self->m_storeAlive)
            co_return;
        // The store can go away during this wait, so the token is tested a second time before
        // acceptSession.
        if (afterSignOut) {
            co_await self->m_store->terminationFinished();
            if (!self->m_storeAlive)
                co_return;
        }
        // The session goes first and its refusal ends the step. Caching the user before that could
        // leave a current user whose session was never stored.
        const bool accepted = co_await self->m_store->acceptSession(snapshot);
        if (!accepted)
            co_return;
        try {
            co_await self->m_users->cacheLoginUser(result.user);
        } catch (...) {
            // The session stands; the bootstrap loads the user at the next start.
        }
    }

    // An empty result means that accept has run, not that the store took the session: accept
    // returns quietly on a refusal too.
    static QCoro::Task<std::optional<ProviderLoginResult>>
    login(Self self, QString phone, QString credential, Agreement agreement, LoginCredential kind)
    {
        // Read before the request is awaited, because the flag describes the moment of asking. If
        // a sign-out starts while the answer is on its way, this stays false, accept does not
        // wait, and the store gets to refuse the overtaken session. Read afterwards, it would pass
        // for a sign-in made during the sign-out.
        const bool afterSignOut = self->m_store->isTerminating();
        if (kind == LoginCredential::SmsCode) {
            ProviderLoginResult result =
                co_await self->m_repository->smsLogin(phone, credential, agreement);
            // No session means a further step is pending; the page needs the whole result to go
            // on, and nothing is stored.
            if (!result.session)
                co_return result;
            co_await accept(self, *result.session, afterSignOut);
            co_return std::nullopt;
        }
        AuthSessionResult session =
            co_await self->m_repository->passwordLogin(phone, credential, agreement);
        co_await accept(self, std::move(session), afterSignOut);
        co_return std::nullopt;
    }

    // Unlike login, this returns the result in both cases, so the caller tells a finished sign-in
    // from a pending step by result.session. The session is therefore copied into accept, not
    // moved out.
    static QCoro::Task<ProviderLoginResult> providerLogin(Self self, QString provider,
                                                          QString credential, Agreement agreement)
    {
        const bool afterSignOut = self->m_store->isTerminating();
        ProviderLoginResult result =
            co_await self->m_repository->providerLogin(provider, credential, agreement);
        if (result.session)
            co_await accept(self, *result.session, afterSignOut);
        co_return result;
    }

    // Common end of registration, password set-up and phone binding, whose answers always carry a
    // session. An error of the pending task leaves through co_await before anything is stored.
    static QCoro::Task<> acceptFrom(Self self, QCoro::Task<AuthSessionResult> pending)
    {
        const bool afterSignOut = self->m_store->isTerminating();
        AuthSessionResult session = co_await std::move(pending);
        co_await accept(self, std::move(session), afterSignOut);
    }

    // The order matters: if the repository throws, the session is left as it was, and only a
    // password that was really changed signs out.
    static QCoro::Task<> changePassword(Self self, QString newPassword, QString oldPassword)
    {
        co_await self->m_repository->changePassword(newPassword, oldPassword);
        co_await self->m_clearSession();
    }
};

// The store is not owned. Its lifetime token is taken here, while the reference is certainly
// valid, and later tells whether the pointer may still be used.
AuthViewModel::AuthViewModel(ClearSession clearSession, SessionStore &store,
                             std::shared_ptr<AuthRepository> repository,
                             std::shared_ptr<OVUserManager> users)
    : m_clearSession(std::move(clearSession))
    , m_store(&store)
    , m_storeAlive(store.lifetime())
    , m_repository(std::move(repository))
    , m_users(std::move(users))
{}

QCoro::Task<> AuthViewModel::sendLoginSms(QString phone)
{
    return m_repository->sendLoginSms(std::move(phone));
}

// This and the next two methods share sendSms and differ only in the string that names the form;
// sign-in codes have a repository call of their own.
QCoro::Task<> AuthViewModel::sendRegisterSms(QString phone)
{
    return m_repository->sendSms(std::move(phone), QStringLiteral("sign_up"));
}

QCoro::Task<> AuthViewModel::sendResetPasswordSms(QString phone)
{
    return m_repository->sendSms(std::move(phone), QStringLiteral("password_reset"));
}

QCoro::Task<> AuthViewModel::sendProviderBindingSms(QString phone)
{
    return m_repository->sendSms(std::move(phone), QStringLiteral("provider_phone_binding"));
}

QCoro::Task<std::optional<ProviderLoginResult>>
AuthViewModel::login(QString phone, QString credential, Agreement agreement, LoginCredential kind)
{
    return AuthViewModelSteps::login(shared_from_this(), std::move(phone), std::move(credential),
                                     agreement, kind);
}

QCoro::Task<ProviderLoginResult> AuthViewModel::providerLogin(QString provider, QString credential,
                                                              Agreement agreement)
{
    return AuthViewModelSteps::providerLogin(shared_from_this(), std::move(provider),
                                             std::move(credential), agreement);
}

QCoro::Task<> AuthViewModel::registerAccount(QString phone, QString code, QString password,
                                             Agreement agreement)
{
    return AuthViewModelSteps::acceptFrom(
        shared_from_this(), m_repository->registerAccount(std::move(phone), std::move(code),
                                                          std::move(password), agreement));
}

QCoro::Task<> AuthViewModel::setupPassword(QString token, QString password)
{
    return AuthViewModelSteps::acceptFrom(
        shared_from_this(), m_repository->setupPassword(std::move(token), std::move(password)));
}

QCoro::Task<> AuthViewModel::bindProviderPhone(QString phone, QString password, QString code,
                                               QString stateToken)
{
    return AuthViewModelSteps::acceptFrom(
        shared_from_this(),
        m_repository->bindProviderPhone(std::move(phone), std::move(password), std::move(code),
                                        std::move(stateToken)));
}

QCoro::Task<> AuthViewModel::resetPasswordBySms(QString phone, QString code, QString newPassword)
{
    return m_repository->resetPasswordBySms(std::move(phone), std::move(code),
                                            std::move(newPassword));
}

QCoro::Task<> AuthViewModel::changePassword(QString newPassword, QString oldPassword)
{
    return AuthViewModelSteps::changePassword(shared_from_this(), std::move(newPassword),
                                              std::move(oldPassword));
}

QCoro::Task<> AuthViewModel::clearSession()
{
    return m_clearSession();
}

// Passes false, so a sign-out still under way is not waited for: the answer is already here, and
// the store decides whether to take it.
QCoro::Task<> AuthViewModel::acceptSession(AuthSessionResult result)
{
    return AuthViewModelSteps::accept(shared_from_this(), std::move(result), false);
}

namespace {

// The service has ended the session already (a changed password ends them
// all), so nothing is sent and memory is cleared at once.
QCoro::Task<> terminateConfirmed(ProviderContainer *container)
{
    auto terminating = container->read(sessionTerminationCoordinatorProvider.notifier())
                           .terminate(/*clearImmediately=*/true, /*serverAlreadyConfirmed=*/true);
    co_await std::move(terminating);
}

std::shared_ptr<AuthViewModel> viewModelFor(Ref &ref, std::shared_ptr<AuthRepository> repository)
{
    // The container outlives every view model and every call still running
    // on one, where a Ref would end with this build.
    ProviderContainer *container = &ref.container();
    return std::make_shared<AuthViewModel>([container] { return terminateConfirmed(container); },
                                           ref.read(sessionStoreProvider.notifier()),
                                           std::move(repository), ref.watch(ovUserManagerProvider));
}

} // namespace

std::shared_ptr<AuthViewModel> makeAuthViewModel(Ref &ref)
{
    return viewModelFor(ref, ref.watch(authRepositoryProvider));
}

// Wired like makeAuthViewModel except for the repository provider; both share the session store
// and the user manager.
std::shared_ptr<AuthViewModel> makeCurrentPageLoginAuthViewModel(Ref &ref)
{
    return viewModelFor(ref, ref.watch(currentPageLoginAuthRepositoryProvider));
}

} // namespace orvat

#pragma once

#include "app/api/auth/agreement.h"
#include "app/api/auth/auth_repository.h"
#include "app/managers/ov_user_manager.h"
#include "app/session/session_store.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvat {

// What the sign-in form sends as the credential.
enum class LoginCredential { SmsCode, Password };

// Between the sign-in, registration and password pages and the rest of the
// app: each form goes to the repository, a signed-in answer becomes the
// session and the current user, and a changed password signs out. Failures
// of the repository (ApiException, AuthStateError, the legal runtime's
// errors) reach the page unchanged, as errors of the returned task.
class AuthViewModel : public std::enable_shared_from_this<AuthViewModel>
{
public:
    // Ends the session for good: the service has ended it already.
    using ClearSession = std::function<QCoro::Task<>()>;

    AuthViewModel(ClearSession clearSession, SessionStore &store,
                  std::shared_ptr<AuthRepository> repository, std::shared_ptr<OVUserManager> users);

    QCoro::Task<> sendLoginSms(QString phone);
    QCoro::Task<> sendRegisterSms(QString phone);
    QCoro::Task<> sendResetPasswordSms(QString phone);
    QCoro::Task<> sendProviderBindingSms(QString phone);

    // Signs in by SMS code or password. Nothing once a session is stored; an
    // SMS sign-in that stops at a pending step returns it.
    QCoro::Task<std::optional<ProviderLoginResult>>
    login(QString phone, QString credential, Agreement agreement, LoginCredential kind);
    QCoro::Task<ProviderLoginResult> providerLogin(QString provider, QString credential,
                                                   Agreement agreement);
    QCoro::Task<> registerAccount(QString phone, QString code, QString password,
                                  Agreement agreement);
    QCoro::Task<> setupPassword(QString token, QString password);
    QCoro::Task<> bindProviderPhone(QString phone, QString password, QString code,
                                    QString stateToken);
    // The session is not touched.
    QCoro::Task<> resetPasswordBySms(QString phone, QString code, QString newPassword);
    // The service ends every session of the account: this one is cleared.
    QCoro::Task<> changePassword(QString newPassword, QString oldPassword);
    QCoro::Task<> clearSession();

    // A signed-in answer becomes the session, then the current user. A
    // session refused by the store (a sign-out or newer sign-in overtook it)
    // changes nothing; a current user that cannot be stored is loaded again
    // at the next start.
    QCoro::Task<> acceptSession(AuthSessionResult result);

    const std::shared_ptr<AuthRepository> &repository() const { return m_repository; }

private:
    friend struct AuthViewModelSteps;

    ClearSession m_clearSession;
    SessionStore *m_store;
    NotifierLifetime m_storeAlive;
    std::shared_ptr<AuthRepository> m_repository;
    std::shared_ptr<OVUserManager> m_users;
};

// The registration, forgotten password, password change and phone-binding
// SMS forms.
std::shared_ptr<AuthViewModel> makeAuthViewModel(Ref &ref);
inline const Provider<std::shared_ptr<AuthViewModel>> authViewModelProvider(makeAuthViewModel);

// The sign-in page, the password set-up page and the phone-binding submit.
std::shared_ptr<AuthViewModel> makeCurrentPageLoginAuthViewModel(Ref &ref);
inline const Provider<std::shared_ptr<AuthViewModel>>
    currentPageLoginAuthViewModelProvider(makeCurrentPageLoginAuthViewModel);

} // namespace orvat

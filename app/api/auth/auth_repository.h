#pragma once

#include "agreement.h"
#include "app/api/client/network_client.h"
#include "app/models/user/ov_user.h"
#include "auth_legal_binding.h"
#include "auth_session_result.h"
#include "provider_login_result.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Which forms a repository serves. The sign-in page (and the password set-up
// and phone-binding submits that follow it) signs in anonymously with the
// fields posted flat; every other form binds its request to the legal
// release in force and posts it to the "/api/v2" address.
enum class AuthLoginMode { Account, CurrentPage };

// The REST surface of sign-in and account credentials. Every call fails with
// the client's ApiException, or with AuthStateError (or the legal runtime's
// error) before anything is sent. Request bodies carry credentials and are
// never logged.
class AuthRepository
{
public:
    AuthRepository(std::shared_ptr<NetworkClient> client,
                   std::shared_ptr<const AuthLegalBinding> legal, AuthLoginMode mode);

    AuthLoginMode mode() const { return m_context.mode; }

    // POST /auth/sms-codes. Scenes: "sign_in", "sign_up", "password_reset",
    // "provider_phone_binding".
    QCoro::Task<> sendSms(QString phone, QString scene);
    QCoro::Task<> sendLoginSms(QString phone);

    // POST /auth/sessions.
    QCoro::Task<ProviderLoginResult> smsLogin(QString phone, QString code, Agreement agreement);
    QCoro::Task<AuthSessionResult> passwordLogin(QString phone, QString password,
                                                 Agreement agreement);
    // `credential` is the provider's credential as JSON text.
    QCoro::Task<ProviderLoginResult> providerLogin(QString provider, QString credential,
                                                   Agreement agreement);

    // POST /auth/registrations, always legal-bound.
    QCoro::Task<AuthSessionResult> registerAccount(QString phone, QString code, QString password,
                                                   Agreement agreement);
    // POST /auth/password-setups.
    QCoro::Task<AuthSessionResult> setupPassword(QString token, QString password);
    // POST /auth/provider-phone-bindings.
    QCoro::Task<AuthSessionResult> bindProviderPhone(QString phone, QString password, QString code,
                                                     QString stateToken);
    // POST /auth/password-resets.
    QCoro::Task<> resetPasswordBySms(QString phone, QString code, QString newPassword);
    // PUT /me/password.
    QCoro::Task<> changePassword(QString newPassword, QString oldPassword);
    // POST /me/auth-providers.
    QCoro::Task<> bindCurrentUserProvider(QString provider, QString credential);
    // GET /me, as the current user.
    QCoro::Task<OVUser> loadCurrentUser();

    struct Context
    {
        std::shared_ptr<NetworkClient> client;
        std::shared_ptr<const AuthLegalBinding> legal;
        AuthLoginMode mode = AuthLoginMode::Account;
    };

private:
    Context m_context;
};

} // namespace orvat

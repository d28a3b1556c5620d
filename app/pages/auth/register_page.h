#pragma once

#include "app/models/legal/legal_document_type.h"
#include "app/pages/auth/auth_consent.h"
#include "app/utils/action_guard.h"
#include "framework/state/provider_container.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace orvat {

class AuthAgreement;
class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class AuthTextLink;
class PasswordVisibilityButton;
class SmsCodeButton;

// Creates an account from a mainland phone number, an SMS code and a
// password. After success it does not navigate: the new session is stored
// and the router opens onboarding. Like the sign-in page it drops results
// that arrive after the agreement changed, a document was opened or the page
// left, and refuses to send once a newer agreement release is in force than
// the one the box was ticked for.
class RegisterPage : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~RegisterPage() override;

    void registerAccount();
    void sendSms();
    void setAgreement(bool value);
    void readAgreement(LegalDocumentType type);

    bool isAgreed() const { return m_consent.agreed(); }
    bool isSubmitting() const { return m_submitting; }
    int interaction() const { return m_consent.interaction(); }

    AuthScaffold *scaffold() const { return m_scaffold; }
    AuthLineField *phoneField() const { return m_phone; }
    AuthLineField *codeField() const { return m_code; }
    AuthLineField *passwordField() const { return m_password; }
    AuthLineField *confirmationField() const { return m_confirmation; }
    SmsCodeButton *smsButton() const { return m_smsButton; }
    AuthPrimaryButton *submitButton() const { return m_submit; }
    AuthAgreement *agreement() const { return m_agreement; }
    AuthTextLink *loginLink() const { return m_loginLink; }

private:
    friend struct RegisterPageFlows;

    void showRegisteredPhoneDialog(const QString &message);
    void setSubmitting(bool value);
    void setSendingSms(bool value);

    ProviderContainer *m_container;
    AuthConsent m_consent;
    ProviderSubscription m_consentPreparation;
    AuthScaffold *m_scaffold;
    AuthLineField *m_phone;
    AuthLineField *m_code;
    AuthLineField *m_password;
    AuthLineField *m_confirmation;
    SmsCodeButton *m_smsButton;
    PasswordVisibilityButton *m_passwordEye;
    PasswordVisibilityButton *m_confirmationEye;
    AuthAgreement *m_agreement;
    AuthPrimaryButton *m_submit;
    AuthTextLink *m_loginLink;

    bool m_submitting = false;
    bool m_sendingSms = false;

    std::shared_ptr<Clock> m_clock;
    ActionGuard m_smsGuard;
};

} // namespace orvat

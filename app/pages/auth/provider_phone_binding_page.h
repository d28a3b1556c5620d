#pragma once

#include "app/api/auth/auth_route_args.h"
#include "app/utils/action_guard.h"
#include "framework/state/provider_container.h"

#include <QWidget>
#include <memory>

class QPushButton;

namespace orvat {

class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class SmsCodeButton;

// Completes an outside-provider sign-in whose credential is not linked to an
// account yet: the user binds a mainland phone number by SMS code and sets a
// password, which creates the account and signs it in. The state token is
// checked on the device before a code is requested and before binding; once
// it has expired the user goes back and authorizes again.
class ProviderPhoneBindingPage : public QWidget
{
    Q_OBJECT
public:
    ProviderPhoneBindingPage(ProviderContainer &container, ProviderPhoneBindingArgs args,
                             QWidget *parent = nullptr);
    ~ProviderPhoneBindingPage() override;

    void sendSms();
    void submit();
    void goBack();

    const ProviderPhoneBindingArgs &args() const { return m_args; }
    bool isSubmitting() const { return m_submitting; }
    bool stateTokenExpired() const;

    AuthScaffold *scaffold() const { return m_scaffold; }
    AuthLineField *phoneField() const { return m_phone; }
    AuthLineField *codeField() const { return m_code; }
    AuthLineField *passwordField() const { return m_password; }
    AuthLineField *confirmationField() const { return m_confirmation; }
    SmsCodeButton *smsButton() const { return m_smsButton; }
    AuthPrimaryButton *submitButton() const { return m_submit; }
    QPushButton *backButton() const { return m_back; }

private:
    friend struct ProviderPhoneBindingPageFlows;

    void showRegisteredPhoneDialog();
    void setSubmitting(bool value);
    void setSendingSms(bool value);
    void showToast(const QString &text);

    ProviderContainer *m_container;
    ProviderPhoneBindingArgs m_args;
    std::shared_ptr<Clock> m_clock;
    AuthScaffold *m_scaffold;
    AuthLineField *m_phone;
    AuthLineField *m_code;
    AuthLineField *m_password;
    AuthLineField *m_confirmation;
    SmsCodeButton *m_smsButton;
    AuthPrimaryButton *m_submit;
    QPushButton *m_back;
    bool m_submitting = false;
    bool m_sendingSms = false;
    ActionGuard m_smsGuard;
};

} // namespace orvat

#pragma once

#include "app/utils/action_guard.h"
#include "framework/state/provider_container.h"

#include <QWidget>
#include <memory>

namespace orvat {

class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class AuthTextLink;
class PasswordVisibilityButton;
class SmsCodeButton;

// A signed-out user sets a new password with an SMS code. Opened from the
// sign-in page once it has prepared the account consent; shows no agreement
// line. On success it tells the user to sign in again and returns to the
// sign-in page; no session is created.
class FindPasswordPage : public QWidget
{
    Q_OBJECT
public:
    explicit FindPasswordPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~FindPasswordPage() override;

    void sendSms();
    void submit();

    bool isSubmitting() const { return m_submitting; }
    bool isSendingSms() const { return m_sendingSms; }

    AuthScaffold *scaffold() const { return m_scaffold; }
    AuthLineField *phoneField() const { return m_phone; }
    AuthLineField *codeField() const { return m_code; }
    AuthLineField *newPasswordField() const { return m_newPassword; }
    AuthLineField *confirmationField() const { return m_confirmation; }
    SmsCodeButton *smsButton() const { return m_smsButton; }
    AuthPrimaryButton *submitButton() const { return m_submit; }
    AuthTextLink *loginLink() const { return m_loginLink; }

private:
    friend struct FindPasswordPageFlows;

    void setSubmitting(bool value);
    void setSendingSms(bool value);
    void showToast(const QString &text);

    ProviderContainer *m_container;
    ProviderSubscription m_consentPreparation;
    AuthScaffold *m_scaffold;
    AuthLineField *m_phone;
    AuthLineField *m_code;
    AuthLineField *m_newPassword;
    AuthLineField *m_confirmation;
    SmsCodeButton *m_smsButton;
    PasswordVisibilityButton *m_newEye;
    PasswordVisibilityButton *m_confirmationEye;
    AuthPrimaryButton *m_submit;
    AuthTextLink *m_loginLink;
    bool m_submitting = false;
    bool m_sendingSms = false;
    std::shared_ptr<Clock> m_clock;
    ActionGuard m_smsGuard;
};

} // namespace orvat

#pragma once

#include "app/api/auth/auth_route_args.h"
#include "framework/state/provider_container.h"

#include <QWidget>
#include <memory>

namespace orvat {

class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class Clock;

// After an SMS sign-in that asks for a password: the account's first
// password, set with the one-time set-up token. On success the session is
// stored and the router moves on; an expired token sends nothing.
class PasswordSetupPage : public QWidget
{
    Q_OBJECT
public:
    PasswordSetupPage(ProviderContainer &container, PasswordSetupArgs args,
                      QWidget *parent = nullptr);
    ~PasswordSetupPage() override;

    void submit();

    const PasswordSetupArgs &args() const { return m_args; }
    bool isSubmitting() const { return m_submitting; }
    AuthScaffold *scaffold() const { return m_scaffold; }
    AuthLineField *passwordField() const { return m_password; }
    AuthLineField *confirmationField() const { return m_confirmation; }
    AuthPrimaryButton *submitButton() const { return m_submit; }

private:
    friend struct PasswordSetupPageFlows;

    void setSubmitting(bool value);

    ProviderContainer *m_container;
    PasswordSetupArgs m_args;
    std::shared_ptr<Clock> m_clock;
    AuthScaffold *m_scaffold;
    AuthLineField *m_password;
    AuthLineField *m_confirmation;
    AuthPrimaryButton *m_submit;
    bool m_submitting = false;
};

} // namespace orvat

#pragma once

#include "framework/state/provider_container.h"

#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class QPushButton;

namespace orvat {

class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class PasswordVisibilityButton;

// A signed-in user changes the password with the current one. The service
// ends every session of the account, so on success the user signs in again.
class ResetPasswordPage : public QWidget
{
    Q_OBJECT
public:
    explicit ResetPasswordPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ResetPasswordPage() override;

    void submit();

    bool isSubmitting() const { return m_submitting; }
    AuthScaffold *scaffold() const { return m_scaffold; }
    // 0: current, 1: new, 2: confirmation.
    AuthLineField *field(int index) const { return m_fields.at(index); }
    PasswordVisibilityButton *visibilityButton(int index) const { return m_eyes.at(index); }
    QPushButton *backToLoginButton() const { return m_backToLogin; }
    AuthPrimaryButton *submitButton() const { return m_submit; }

private:
    friend struct ResetPasswordPageFlows;

    // What the page saw of a change it submitted while the page still stood.
    struct Submission
    {
        std::optional<bool> currentAtSessionEnd;
    };

    AuthLineField *makeField(int index, const QString &hint, const QString &key);
    void setSubmitting(bool value);

    ProviderContainer *m_container;
    ProviderSubscription m_sessionEnding;
    std::shared_ptr<Submission> m_submission;
    AuthScaffold *m_scaffold;
    QPushButton *m_backToLogin;
    std::array<AuthLineField *, 3> m_fields{};
    std::array<PasswordVisibilityButton *, 3> m_eyes{};
    AuthPrimaryButton *m_submit;
    bool m_submitting = false;
};

} // namespace orvat

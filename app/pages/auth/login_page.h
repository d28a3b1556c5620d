#pragma once

#include "app/models/legal/legal_document_type.h"
#include "app/pages/auth/auth_consent.h"
#include "app/services/auth/third_party_auth_service.h"
#include "app/utils/action_guard.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QPushButton;
class QStackedWidget;

namespace orvat {

class ApiException;
class AuthAgreement;
class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class AuthTextLink;
class OrvatToastMessage;
class PasswordVisibilityButton;
class ProviderContainer;
class SmsCodeButton;
struct SessionTerminationResult;

// Where a signed-out user signs in: a mainland phone number with a password
// (the page opens in this mode) or an SMS code, and outside providers where
// the platform offers any (none on this desktop). After a sign-in it does not
// navigate: the session is stored and the router moves on. It navigates only
// to the password set-up after an SMS sign-in that asks for one, to the phone
// binding after an outside sign-in, and to the forgotten-password,
// registration and legal pages.
//
// Every action first returns when the page is busy, and drops results that
// arrive after the user changed the agreement, opened a document or left.
class LoginPage : public QWidget
{
    Q_OBJECT
public:
    enum class ProviderPhase { Preparing, Authorizing, Exchanging };

    explicit LoginPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~LoginPage() override;

    // The actions, as the controls run them.
    void login();
    void sendSms();
    void providerLogin(const QString &provider);
    void findPassword();
    void setAgreement(bool value);
    void readAgreement(LegalDocumentType type);
    void openFeedback();
    void toggleMode();
    void openRegistration();

    bool isSmsMode() const { return m_smsMode; }
    bool isAgreed() const { return m_consent.agreed(); }
    bool isBusy() const;
    int interaction() const { return m_consent.interaction(); }
    const std::optional<QString> &failureDetail() const { return m_failureDetail; }
    bool showsFeedbackLink() const { return m_feedbackLink; }
    std::optional<ProviderPhase> providerPhase() const { return m_phase; }
    // The providers whose buttons show, in the order apple, weixin, douyin.
    QStringList offeredProviders() const;

    AuthScaffold *scaffold() const { return m_scaffold; }
    AuthLineField *phoneField() const { return m_phone; }
    AuthLineField *credentialField() const { return m_credential; }
    SmsCodeButton *smsButton() const { return m_smsButton; }
    PasswordVisibilityButton *visibilityButton() const { return m_visibility; }
    QPushButton *modeToggle() const { return m_modeToggle; }
    QPushButton *forgotPasswordButton() const { return m_forgot; }
    QPushButton *feedbackButton() const { return m_feedback; }
    AuthPrimaryButton *loginButton() const { return m_loginButton; }
    AuthTextLink *registerLink() const { return m_registerLink; }
    AuthAgreement *agreement() const { return m_agreement; }
    QWidget *providerRow() const { return m_providerRow; }

    // The labelled trace id of a failure, or "未提供".
    static QString traceIdText(const std::optional<QString> &traceId);

private:
    friend struct LoginPageFlows;

    void rebuild();
    void refreshControls();
    void refreshProviders();
    void setSubmitting(bool value);
    void setSendingSms(bool value);
    void setPreparingFindPassword(bool value);
    void setPasswordVisible(bool visible);
    void applyMode();

    bool prepareAuthentication(int interaction);
    void showLoginApiError(const ApiException &error, int interaction, const QString &stage);
    void showToast(const QString &text);

    void cancelPendingProviderAuthorization();
    void resetAttempt();
    void setAuthorisingToast(bool shown);
    void onLifecycle(int state);
    void scheduleLogoutNotice(const std::optional<SessionTerminationResult> &lastResult);

    ProviderContainer *m_container;
    ProviderWatcher m_watcher;
    AuthConsent m_consent;
    ProviderSubscription m_consentPreparation;

    AuthScaffold *m_scaffold;
    QPushButton *m_feedback;
    AuthLineField *m_phone;
    AuthLineField *m_credential;
    QStackedWidget *m_trailing;
    SmsCodeButton *m_smsButton;
    PasswordVisibilityButton *m_visibility;
    QPushButton *m_modeToggle;
    QPushButton *m_forgot;
    AuthPrimaryButton *m_loginButton;
    AuthTextLink *m_registerLink;
    QWidget *m_providerRow;
    AuthAgreement *m_agreement;
    QPointer<OrvatToastMessage> m_authorisingToastWidget;

    bool m_smsMode = false;
    bool m_passwordVisible = false;
    bool m_submitting = false;
    bool m_sendingSms = false;
    bool m_preparingFindPassword = false;

    quint64 m_attemptCounter = 0;
    std::optional<quint64> m_attemptToken;
    std::optional<QString> m_activeProvider;
    std::optional<ProviderPhase> m_phase;
    std::optional<ThirdPartyAuthorization> m_pendingAuthorization;
    bool m_returnedToApp = false;
    bool m_authorisingToast = false;

    std::optional<QString> m_failureDetail;
    bool m_feedbackLink = false;
    bool m_logoutNoticeScheduled = false;
    QStringList m_shownProviders;

    std::shared_ptr<Clock> m_clock;
    ActionGuard m_smsGuard;
};

} // namespace orvat

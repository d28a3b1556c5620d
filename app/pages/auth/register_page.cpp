/*
 * Builds the registration form and runs its two requests, sending an SMS code and creating the
 * account. Both begin in a page method that refuses while a request is running, when the agreement
 * release is not current or when the input is bad, then notes the interaction number and spawns a
 * coroutine from RegisterPageFlows. After its await the coroutine tests that the page still
 * exists, and then that the interaction is still current, before it shows a message. m_submitting
 * and m_sendingSms lock the two requests against each other, so each flow has to clear its own
 * flag when it ends on a living page.
 */
#include "register_page.h"

#include "app/components/auth/auth_agreement.h"
#include "app/components/auth/auth_fields.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/auth/auth_text_link.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/auth/sms_code_button.h"
#include "app/components/common/image/sorvane_wordmark.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/pages/legal/legal_document_page.h"
#include "app/services/legal/authentication_consent_preparation.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "app/utils/input_validators.h"
#include "app/viewmodels/auth/auth_view_model.h"
#include "auth_page_support.h"
#include "framework/async/spawn.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
const QString kTag = QStringLiteral("orvat.auth");
} // namespace

// The coroutines are static and take the page as a QPointer, because the page can be destroyed
// while one is suspended. Input is passed by value, so later edits in the fields do not change a
// request already under way.
struct RegisterPageFlows
{
    static QCoro::Task<> sendSms(QPointer<RegisterPage> page, QString phone, int interaction)
    {
        if (!page)
            co_return;
        page->setSendingSms(true);
        // The page is tested again after prepare, in case it went away during that call. The
        // interaction is compared last, so a consent that changed in the meantime stops the
        // request before it goes out.
        if (page->m_consent.prepare(interaction, QStringLiteral("prepare_register")) && page &&
            page->m_consent.actionCurrent(interaction)) {
            const auto viewModel = page->m_container->read(authViewModelProvider);
            std::exception_ptr failure;
            try {
                co_await viewModel->sendRegisterSms(phone);
            } catch (...) {
                // The exception is stored rather than handled here, so that the tests for a living
                // page and a current interaction come before any message.
                failure = std::current_exception();
            }
            if (!page)
                co_return;
            if (!failure) {
                // The countdown starts even when the interaction is stale, since the request
                // succeeded and the wait before the next one applies regardless. Just the toast is
                // dropped in that case.
                page->m_smsButton->startCountdown();
                if (page->m_consent.actionCurrent(interaction))
                    OrvatToast::show(page, QStringLiteral("验证码已发送，请注意查收"));
            } else if (page->m_consent.actionCurrent(interaction)) {
                try {
                    // Rethrowing sorts the stored failure by type. An ApiException with code 40006
                    // opens the dialog that offers the sign-in page, other ApiExceptions show
                    // their own message as a toast, and anything else goes to the shared failure
                    // display.
                    std::rethrow_exception(failure);
                } catch (const ApiException &error) {
                    if (error.code() == 40006)
                        page->showRegisteredPhoneDialog(error.message());
                    else
                        OrvatToast::show(page, error.message());
                } catch (...) {
                    AuthPage::showFailure(page, *page->m_container,
                                          QStringLiteral("send_register_sms"), failure);
                }
            }
        }
        // Also reached when consent was refused or the request failed. Without it m_sendingSms
        // would stay true and block both sending and registering.
        if (page)
            page->setSendingSms(false);
    }

    // Has no branch for success beyond ending the loading state. A failure that belongs to an
    // older interaction is dropped silently, but the submitting flag is cleared either way so that
    // the form can be used again.
    static QCoro::Task<> registerAccount(QPointer<RegisterPage> page, int interaction,
                                         QString phone, QString code, QString password)
    {
        const auto viewModel = page->m_container->read(authViewModelProvider);
        std::exception_ptr failure;
        try {
            co_await viewModel->registerAccount(phone, code, password, Agreement::Ticked);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (failure && page->m_consent.actionCurrent(interaction))
            AuthPage::showFailure(page, *page->m_container, QStringLiteral("register"), failure);
        page->setSubmitting(false);
    }

    static QCoro::Task<std::any> registeredPhoneDialog(QPointer<RegisterPage> page, QString message)
    {
        auto *dialog = new OrvatAlertDialog;
        dialog->setObjectName(QStringLiteral("register-phone-conflict"));
        dialog->setContentText(message);
        dialog->addAction(QStringLiteral("取消"), false);
        dialog->addAction(QStringLiteral("去登录"), true);
        const QWidget *context = page.data();
        const std::any answer = co_await showOrvatDialog(context, dialog);
        // The pointer form of any_cast gives null instead of throwing when the answer holds no
        // bool, so a dialog closed without choosing an action counts as not going to the sign-in
        // page.
        const bool *toLogin = std::any_cast<bool>(&answer);
        if (page && toLogin && *toLogin)
            AuthPage::go(page, AppRoutes::login);
        co_return answer;
    }
};

// m_smsGuard is built from *m_clock, so m_clock has to stay declared before it in the class:
// members are initialized in declaration order, not in the order of this list.
RegisterPage::RegisterPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_consent(*this, container)
    , m_clock(container.read(clockProvider))
    , m_smsGuard(*m_clock)
{
    setObjectName(QStringLiteral("register_page"));
    // The callback ignores what it receives. What matters is the subscription itself, which a
    // member holds for as long as the page lives.
    m_consentPreparation =
        container.listen(authenticationConsentPreparationProvider, [](const auto &...) {});

    AuthScaffoldOptions options;
    options.title = QStringLiteral("注册账号");
    options.topSpacing = 56;
    options.headingGap = 40;
    m_scaffold = new AuthScaffold(options);
    m_scaffold->setHeading(QStringLiteral("加入 "), new SorvaneWordmark(78));

    m_phone = makePhoneField(
        {QStringLiteral("register-phone-field"), QStringLiteral("register-phone-underline")});
    // The button and m_smsGuard share one clock, so the countdown and the guard measure the same
    // time.
    m_smsButton = new SmsCodeButton(m_clock);
    connect(m_smsButton, &QPushButton::clicked, this, &RegisterPage::sendSms);
    m_code = makeCodeField(
        QStringLiteral("验证码"), m_smsButton,
        {QStringLiteral("register-code-field"), QStringLiteral("register-code-underline")});
    m_passwordEye = new PasswordVisibilityButton(QStringLiteral("register-password-visibility"));
    m_password = makePasswordField(
        QStringLiteral("设置密码（8-64位，字母+数字）"), m_passwordEye,
        {QStringLiteral("register-password-field"), QStringLiteral("register-password-underline")});
    m_confirmationEye = new PasswordVisibilityButton(QStringLiteral("register-confirm-visibility"));
    m_confirmation = makePasswordField(
        QStringLiteral("再次输入密码"), m_confirmationEye,
        {QStringLiteral("register-confirm-field"), QStringLiteral("register-confirm-underline")});

    m_agreement = new AuthAgreement(AuthStyle::headingGrey, AuthStyle::headingGrey);
    // The agreement widget reports a requested change and setAgreement passes it to m_consent,
    // which makes the consent object the one place that holds the ticked state read by isAgreed.
    m_consent.bind(m_agreement);
    connect(m_agreement, &AuthAgreement::changeRequested, this, &RegisterPage::setAgreement);
    connect(m_agreement, &AuthAgreement::userAgreementRequested, this,
            [this] { readAgreement(LegalDocumentType::userPolicy); });
    connect(m_agreement, &AuthAgreement::privacyPolicyRequested, this,
            [this] { readAgreement(LegalDocumentType::privacyAgreement); });

    m_submit = new AuthPrimaryButton(QStringLiteral("创建账号"));
    m_submit->setObjectName(QStringLiteral("register-submit"));
    connect(m_submit, &AuthPrimaryButton::activated, this, &RegisterPage::registerAccount);

    m_loginLink = new AuthTextLink(QStringLiteral("已有账号？ "), QStringLiteral("登录"));
    m_loginLink->setObjectName(QStringLiteral("register-login"));
    connect(m_loginLink, &QAbstractButton::clicked, this,
            [this] { AuthPage::go(this, AppRoutes::login); });

    m_scaffold->addChild(m_phone);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_code);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_password);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_confirmation);
    m_scaffold->addSpacing(24);
    m_scaffold->addChild(m_agreement);
    m_scaffold->addSpacing(24);
    m_scaffold->addChild(m_submit);
    m_scaffold->setFooter(m_loginLink);

    // Submitting from any of the four fields runs the same method as the button, so a half-filled
    // form can arrive there and is turned away by its checks.
    for (AuthLineField *field : {m_phone, m_code, m_password, m_confirmation})
        connect(field, &AuthLineField::submitted, this, &RegisterPage::registerAccount);

    // Keyboard focus follows the visual order, with the code button and each visibility button
    // directly after the field they belong to.
    AuthPage::chainTabOrder({m_phone->editor(), m_code->editor(), m_smsButton, m_password->editor(),
                             m_passwordEye, m_confirmation->editor(), m_confirmationEye,
                             m_agreement->toggle(), m_agreement->textLabel(), m_submit,
                             m_loginLink});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

RegisterPage::~RegisterPage() = default;

void RegisterPage::setAgreement(bool value)
{
    m_consent.set(value);
}

// The consent is touched before the document opens, so that a request begun earlier no longer
// counts as current and its late result does not appear over the document.
void RegisterPage::readAgreement(LegalDocumentType type)
{
    m_consent.touch();
    showLegalDocument(this, type, LegalDocumentReadScope::authentication);
}

// The countdown, the two running flags and the agreement release are checked before the phone
// number, so a press that cannot send anything does not complain about the input.
void RegisterPage::sendSms()
{
    if (m_smsButton->remaining() > 0 || m_submitting || m_sendingSms ||
        !m_consent.requireCurrentRelease())
        return;
    const QString phone = m_phone->text().trimmed();
    if (!InputValidators::isMobile(phone)) {
        OrvatToast::show(this, QStringLiteral("请输入正确的手机号"));
        return;
    }
    const int interaction = m_consent.interaction();
    QPointer<RegisterPage> self(this);
    // The guard receives a function that creates the coroutine, not a started one, so nothing is
    // sent unless the guard calls it.
    spawn(m_smsGuard.run([self, phone, interaction] {
        return RegisterPageFlows::sendSms(self, phone, interaction);
    }),
          kTag);
}

void RegisterPage::registerAccount()
{
    if (m_submitting || m_sendingSms || !m_consent.requireCurrentRelease())
        return;
    const QString phone = m_phone->text().trimmed();
    const QString code = m_code->text().trimmed();
    // Unlike phone and code, the passwords are not trimmed: a space at either end belongs to what
    // the user typed and takes part in the comparison.
    const QString password = m_password->text();
    const QString confirmation = m_confirmation->text();
    QString refusal;
    // The first rule that fails gives the message, and the later ones are not tested. With
    // abc12345 and abc12346 as the two passwords, a valid phone and a valid code, the last
    // comparison is the one that refuses.
    if (!InputValidators::isMobile(phone))
        refusal = QStringLiteral("请输入正确的手机号");
    else if (!InputValidators::isSmsCode(code))
        refusal = QStringLiteral("请输入6位验证码");
    else if (!InputValidators::isPassword(password))
        refusal = QStringLiteral("密码至少8位，且必须包含字母和数字");
    else if (password != confirmation)
        refusal = QStringLiteral("两次输入的密码不一致");
    if (!refusal.isEmpty()) {
        OrvatToast::show(this, refusal);
        return;
    }
    const int interaction = m_consent.interaction();
    // Set before prepare so that a second activation during that call is refused at the top. Each
    // exit from here on must clear it: the refusal below does so itself, and otherwise the
    // coroutine does.
    setSubmitting(true);
    if (!m_consent.prepare(interaction, QStringLiteral("prepare_register")) ||
        !m_consent.actionCurrent(interaction)) {
        setSubmitting(false);
        return;
    }
    spawn(RegisterPageFlows::registerAccount(this, interaction, phone, code, password), kTag);
}

// A dialog for a page that is no longer the current route would cover whatever replaced it, so the
// conflict is then dropped.
void RegisterPage::showRegisteredPhoneDialog(const QString &message)
{
    if (!AuthPage::isRouteCurrent(this))
        return;
    QPointer<RegisterPage> self(this);
    AuthPage::openModal(
        this, [self, message] { return RegisterPageFlows::registeredPhoneDialog(self, message); });
}

// Flag and button state change together here. Setting m_submitting directly would leave the button
// showing the wrong state.
void RegisterPage::setSubmitting(bool value)
{
    m_submitting = value;
    m_submit->setLoading(value);
}

void RegisterPage::setSendingSms(bool value)
{
    m_sendingSms = value;
    m_smsButton->setSending(value);
}

} // namespace orvat

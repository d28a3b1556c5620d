/*
 * Builds the password reset form and runs its two requests, sending an SMS code and submitting the
 * new password. The public slots check the input and the busy flags synchronously, then spawn a
 * coroutine from FindPasswordPageFlows. After its request each coroutine checks the weak page
 * pointer before it touches a widget. The two flags exclude each other's work: neither request
 * starts while the other is running.
 */
#include "find_password_page.h"

#include "app/components/auth/auth_fields.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/auth/auth_text_link.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/auth/sms_code_button.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/services/legal/authentication_consent_preparation.h"
#include "app/utils/input_validators.h"
#include "app/viewmodels/auth/auth_view_model.h"
#include "auth_page_support.h"
#include "framework/async/spawn.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

namespace {
const QString kTag = QStringLiteral("orvat.auth");
} // namespace

struct FindPasswordPageFlows
{
    static QCoro::Task<> sendSms(QPointer<FindPasswordPage> page)
    {
        if (!page)
            co_return;
        // Set before the first await, so a second press or a submit finds the page busy while the
        // request is on its way.
        page->setSendingSms(true);
        // The number as it reads now, not when the button was pressed.
        const QString phone = page->m_phone->text().trimmed();
        const auto viewModel = page->m_container->read(authViewModelProvider);
        std::exception_ptr failure;
        try {
            co_await viewModel->sendResetPasswordSms(phone);
        } catch (...) {
            failure = std::current_exception();
        }
        // The page can be closed during the request. The failure was carried out of the catch
        // block so that this one check covers both outcomes.
        if (!page)
            co_return;
        // The countdown starts only after a successful send. After a failure the user can ask for
        // another code at once.
        if (failure)
            AuthPage::showFailure(page, *page->m_container, QStringLiteral("send_reset_sms"),
                                  failure);
        else
            page->m_smsButton->startCountdown();
        page->setSendingSms(false);
    }

    // The three values are taken by value and live in the coroutine, so edits made in the fields
    // while the request runs do not change what is sent.
    static QCoro::Task<> submit(QPointer<FindPasswordPage> page, QString phone, QString code,
                                QString password)
    {
        const auto viewModel = page->m_container->read(authViewModelProvider);
        std::exception_ptr failure;
        try {
            co_await viewModel->resetPasswordBySms(phone, code, password);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        // Cleared before the outcome is examined, so the form is usable again after a failure.
        page->setSubmitting(false);
        if (failure) {
            AuthPage::showFailure(page, *page->m_container, QStringLiteral("reset_password"),
                                  failure);
            co_return;
        }
        page->showToast(QStringLiteral("密码修改成功，请重新登录"));
        AuthPage::go(page, AppRoutes::login);
    }
};

// m_clock has to be initialised before m_smsGuard, which is built from a reference to it. The
// member order in the class ensures this, and also destroys the guard before the page gives up its
// share of the clock.
FindPasswordPage::FindPasswordPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_clock(container.read(clockProvider))
    , m_smsGuard(*m_clock)
{
    setObjectName(QStringLiteral("find_password_page"));
    // Keeps the consent the sign-in page prepared while this page shows.
    m_consentPreparation =
        container.listen(authenticationConsentPreparationProvider, [](const auto &...) {});

    AuthScaffoldOptions options;
    options.title = QStringLiteral("找回密码");
    options.topSpacing = 56;
    options.headingGap = 26;
    options.titleStyle = {34, 700, Qt::black, -0.68, 1.12};
    options.headingStyle = {17, 400, AuthStyle::headingGrey, 0, 1.35};
    m_scaffold = new AuthScaffold(options);
    m_scaffold->setHeading(QStringLiteral("输入注册手机号，我们将发送验证码"));

    m_phone = makePhoneField({QStringLiteral("find-password-phone-field"),
                              QStringLiteral("find-password-phone-underline")});
    m_smsButton = new SmsCodeButton(m_clock);
    connect(m_smsButton, &QPushButton::clicked, this, &FindPasswordPage::sendSms);
    m_code = makeCodeField(QStringLiteral("短信验证码"), m_smsButton,
                           {QStringLiteral("find-password-code-field"),
                            QStringLiteral("find-password-code-underline")});
    m_newEye = new PasswordVisibilityButton(QStringLiteral("find-password-new-visibility"));
    m_newPassword = makePasswordField(
        QStringLiteral("输入新密码"), m_newEye,
        {QStringLiteral("find-password-new-field"), QStringLiteral("find-password-new-underline")});
    m_confirmationEye =
        new PasswordVisibilityButton(QStringLiteral("find-password-confirm-visibility"));
    m_confirmation = makePasswordField(QStringLiteral("确认新密码"), m_confirmationEye,
                                       {QStringLiteral("find-password-confirm-field"),
                                        QStringLiteral("find-password-confirm-underline")});

    m_submit = new AuthPrimaryButton(QStringLiteral("修改密码"));
    m_submit->setObjectName(QStringLiteral("find-password-submit"));
    connect(m_submit, &AuthPrimaryButton::activated, this, &FindPasswordPage::submit);

    m_loginLink = new AuthTextLink(QStringLiteral("记起密码了？ "), QStringLiteral("返回登录"));
    m_loginLink->setObjectName(QStringLiteral("find-password-login"));
    connect(m_loginLink, &QAbstractButton::clicked, this,
            [this] { AuthPage::go(this, AppRoutes::login); });

    m_scaffold->addChild(m_phone);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_code);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_newPassword);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_confirmation);
    m_scaffold->addSpacing(36);
    m_scaffold->addChild(m_submit);
    m_scaffold->setFooter(m_loginLink);

    // Submitting from a field goes through the same checks as the button, so an incomplete form
    // gets a toast and no request.
    for (AuthLineField *field : {m_phone, m_code, m_newPassword, m_confirmation})
        connect(field, &AuthLineField::submitted, this, &FindPasswordPage::submit);

    // Each trailing button follows the editor it belongs to. A field added to the form needs its
    // place here as well as in the scaffold.
    AuthPage::chainTabOrder({m_phone->editor(), m_code->editor(), m_smsButton,
                             m_newPassword->editor(), m_newEye, m_confirmation->editor(),
                             m_confirmationEye, m_submit, m_loginLink});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

FindPasswordPage::~FindPasswordPage() = default;

void FindPasswordPage::sendSms()
{
    // A running countdown, a reset in progress or an unfinished send makes the press do nothing,
    // without a toast.
    if (m_smsButton->remaining() > 0 || m_submitting || m_sendingSms)
        return;
    if (!InputValidators::isMobile(m_phone->text().trimmed())) {
        showToast(QStringLiteral("请输入正确的手机号"));
        return;
    }
    // The weak pointer lets the flow notice that the page has gone by the time it starts.
    QPointer<FindPasswordPage> self(this);
    spawn(m_smsGuard.run([self] { return FindPasswordPageFlows::sendSms(self); }), kTag);
}

void FindPasswordPage::submit()
{
    if (m_submitting || m_sendingSms)
        return;
    const QString phone = m_phone->text().trimmed();
    // Phone and code are trimmed, but the password is taken exactly as typed, so leading and
    // trailing spaces are part of it.
    const QString code = m_code->text().trimmed();
    const QString password = m_newPassword->text();
    QString refusal;
    // The first failed check decides the toast. With a malformed phone number and two different
    // passwords, only the phone message appears.
    if (!InputValidators::isMobile(phone))
        refusal = QStringLiteral("请输入正确的手机号");
    else if (!InputValidators::isSmsCode(code))
        refusal = QStringLiteral("请输入6位验证码");
    else if (!InputValidators::isPassword(password))
        refusal = QStringLiteral("密码至少8位，且必须包含字母和数字");
    else if (password != m_confirmation->text())
        refusal = QStringLiteral("两次密码不一致");
    if (!refusal.isEmpty()) {
        showToast(refusal);
        return;
    }
    // Raised before the coroutine is spawned, so a second submit stops at the check at the top.
    setSubmitting(true);
    spawn(FindPasswordPageFlows::submit(this, phone, code, password), kTag);
}

void FindPasswordPage::setSubmitting(bool value)
{
    m_submitting = value;
    m_submit->setLoading(value);
}

void FindPasswordPage::setSendingSms(bool value)
{
    // Besides driving the button, this flag makes submit refuse to run until the send has
    // finished.
    m_sendingSms = value;
    m_smsButton->setSending(value);
}

void FindPasswordPage::showToast(const QString &text)
{
    OrvatToast::show(this, text);
}

} // namespace orvat

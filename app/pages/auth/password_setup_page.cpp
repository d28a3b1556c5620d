/*
 * Collects a password and its confirmation, checks both locally, and sends the password with the
 * set-up token to the auth view model. A submit from the button or from either field takes the
 * same path: busy check, expiry, password rule, match, then a spawned coroutine that does the
 * call. The submitting flag goes up before the spawn and comes down when the call ends, so one
 * attempt runs at a time. The page does no navigation itself; after a success it only leaves the
 * loading state.
 */
#include "password_setup_page.h"

#include "app/components/auth/auth_fields.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
#include "app/utils/input_validators.h"
#include "app/viewmodels/auth/auth_view_model.h"
#include "auth_page_support.h"
#include "framework/async/spawn.h"

#include <QVBoxLayout>

namespace orvat {

struct PasswordSetupPageFlows
{
    // The page is held weakly because it can be destroyed while the call is pending. View model,
    // token and password are locals or parameters, so the call needs nothing from the page until
    // it ends.
    static QCoro::Task<> submit(QPointer<PasswordSetupPage> page, QString password)
    {
        const auto viewModel = page->m_container->read(currentPageLoginAuthViewModelProvider);
        const QString token = page->m_args.passwordSetupToken;
        std::exception_ptr failure;
        try {
            co_await viewModel->setupPassword(token, password);
        } catch (...) {
            failure = std::current_exception();
        }
        // Both outcomes pass this check before the page is touched, which is why the exception is
        // stored first and handled below.
        if (!page)
            co_return;
        page->setSubmitting(false);
        if (!failure)
            co_return;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            // Code 40004 replaces the exception's own message with a fixed text that sends the
            // user back to sign in.
            OrvatToast::show(page, error.code() == 40004
                                       ? QStringLiteral("登录暂时无法完成，请返回登录后重试")
                                       : error.message());
        } catch (...) {
            AuthPage::logFailure(page->m_container->read(loggerProvider),
                                 QStringLiteral("setup_password"), failure);
            OrvatToast::show(page, AuthPage::genericFailureText());
        }
    }
};

PasswordSetupPage::PasswordSetupPage(ProviderContainer &container, PasswordSetupArgs args,
                                     QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_args(std::move(args))
    , m_clock(container.read(clockProvider))
{
    setObjectName(QStringLiteral("password_setup_page"));
    AuthScaffoldOptions options;
    options.title = QStringLiteral("设置密码");
    m_scaffold = new AuthScaffold(options);
    m_scaffold->setHeading(QStringLiteral("设置密码，完成账号注册"));
    m_password = makePasswordField(QStringLiteral("输入新密码"), nullptr,
                                   {QStringLiteral("password-setup-new-field"), {}});
    m_confirmation = makePasswordField(QStringLiteral("确认新密码"), nullptr,
                                       {QStringLiteral("password-setup-confirm-field"), {}});
    m_submit = new AuthPrimaryButton(QStringLiteral("完成注册"));
    m_submit->setObjectName(QStringLiteral("password-setup-submit"));
    connect(m_submit, &AuthPrimaryButton::activated, this, &PasswordSetupPage::submit);
    connect(m_password, &AuthLineField::submitted, this, &PasswordSetupPage::submit);
    connect(m_confirmation, &AuthLineField::submitted, this, &PasswordSetupPage::submit);

    m_scaffold->addChild(m_password);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_confirmation);
    m_scaffold->addSpacing(36);
    m_scaffold->addChild(m_submit);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The scaffold was created without a parent; adding it to the page's layout makes the page its
    // owner.
    layout->addWidget(m_scaffold);
}

PasswordSetupPage::~PasswordSetupPage() = default;

void PasswordSetupPage::submit()
{
    if (m_submitting)
        return;
    // Without an expiry the check is skipped. The comparison is strict: a token expiring at
    // 10:00:00 still passes at exactly 10:00:00.
    if (m_args.expiresAt && *m_args.expiresAt < m_clock->nowUtc()) {
        OrvatToast::show(this, QStringLiteral("验证状态已过期，请返回重新获取验证码"));
        return;
    }
    // Taken untrimmed, so leading or trailing spaces count as part of the password.
    const QString password = m_password->text();
    if (!InputValidators::isPassword(password)) {
        OrvatToast::show(this, QStringLiteral("密码至少8位，且必须包含字母和数字"));
        return;
    }
    if (password != m_confirmation->text()) {
        OrvatToast::show(this, QStringLiteral("两次输入的密码不一致"));
        return;
    }
    setSubmitting(true);
    spawn(PasswordSetupPageFlows::submit(this, password), QStringLiteral("orvat.auth"));
}

void PasswordSetupPage::setSubmitting(bool value)
{
    m_submitting = value;
    m_submit->setLoading(value);
}

} // namespace orvat

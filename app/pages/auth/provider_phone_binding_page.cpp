/*
 * Binds a phone number and a first password to an outside sign-in, identified by the state token
 * in the page's arguments. The user requests an SMS code, fills in the four fields and submits;
 * each of the two actions checks its input on the page and then spawns a coroutine that calls a
 * view model. The sending and submitting flags tie the actions together and drive the look of the
 * controls. Failures end in a toast, except that a number which already has an account opens a
 * dialog offering the login route. Results that arrive after the page is destroyed are dropped.
 */
#include "provider_phone_binding_page.h"

#include "app/components/auth/auth_fields.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/auth/auth_text_link.h"
#include "app/components/auth/sms_code_button.h"
#include "app/components/common/overlay/orvat_alert_dialog.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/core/platform/platform_providers.h"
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

// Shared by both actions, so an expired token reads the same whether it stops a code request or a
// submit.
QString expiredText()
{
    return QStringLiteral("授权状态已过期，请返回重新授权");
}

} // namespace

struct ProviderPhoneBindingPageFlows
{
    // Runs under the SMS guard, started by the page's sendSms once the input has passed. A success
    // starts the countdown; a failure starts none, so the countdown does not hold back another
    // try.
    static QCoro::Task<> sendSms(QPointer<ProviderPhoneBindingPage> page)
    {
        if (!page)
            co_return;
        // Raised here and not in the caller, so the button shows sending only when the guard has
        // really started this flow.
        page->setSendingSms(true);
        const QString phone = page->m_phone->text().trimmed();
        const auto viewModel = page->m_container->read(authViewModelProvider);
        std::exception_ptr failure;
        try {
            co_await viewModel->sendProviderBindingSms(phone);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        if (!failure) {
            page->m_smsButton->startCountdown();
        } else if (AuthPage::isRouteCurrent(page)) {
            AuthPage::showFailure(page, *page->m_container, QStringLiteral("send_binding_sms"),
                                  failure);
        }
        // Lowered after the countdown has started, and on failure too, even when nothing was
        // shown. Without it every later request would stop at the busy check.
        page->setSendingSms(false);
    }

    // The field values are passed in as validated by the page's submit, so edits made during the
    // call do not change what is sent. The caller has already raised the submitting flag.
    static QCoro::Task<> submit(QPointer<ProviderPhoneBindingPage> page, QString phone,
                                QString password, QString code)
    {
        const auto viewModel = page->m_container->read(currentPageLoginAuthViewModelProvider);
        const QString stateToken = page->m_args.stateToken;
        std::exception_ptr failure;
        try {
            co_await viewModel->bindProviderPhone(phone, password, code, stateToken);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!page)
            co_return;
        // Comes before the route check so that the button and the back link recover even when the
        // failure itself is not reported.
        page->setSubmitting(false);
        if (!failure || !AuthPage::isRouteCurrent(page))
            co_return;
        try {
            std::rethrow_exception(failure);
        } catch (const ApiException &error) {
            // Code 40906 opens the dialog, because the user has to choose between another number
            // and signing in. Code 40004 gets a fixed text, and other codes show the exception's
            // own message.
            if (error.code() == 40906)
                page->showRegisteredPhoneDialog();
            else if (error.code() == 40004)
                page->showToast(QStringLiteral("登录暂时无法完成，请返回登录后重试"));
            else
                page->showToast(error.message());
        } catch (...) {
            AuthPage::showFailure(page, *page->m_container, QStringLiteral("bind_provider_phone"),
                                  failure);
        }
    }

    // Waits for the user's choice and navigates only on true, the value of the login button.
    // Choosing to change the number leaves the page and its fields as they are.
    static QCoro::Task<std::any> registeredPhoneDialog(QPointer<ProviderPhoneBindingPage> page)
    {
        auto *dialog = new OrvatAlertDialog(
            QStringLiteral("该手机号已有账号"),
            QStringLiteral("请更换未注册手机号继续绑定；如需为该账号绑定三方身份，请先登录后在账号"
                           "与安全中操作。"));
        dialog->setObjectName(QStringLiteral("provider-phone-conflict"));
        dialog->addAction(QStringLiteral("更换手机号"), false)
            ->setObjectName(QStringLiteral("provider-phone-conflict-change"));
        dialog->addAction(QStringLiteral("去登录"), true)
            ->setObjectName(QStringLiteral("provider-phone-conflict-login"));
        const QWidget *context = page.data();
        const std::any answer = co_await showOrvatDialog(context, dialog);
        // The pointer form of any_cast gives null instead of throwing when the answer holds no
        // bool, so such an answer counts as staying here. The page is checked again because it may
        // have gone while the dialog was open.
        const bool *toLogin = std::any_cast<bool>(&answer);
        if (page && toLogin && *toLogin)
            AuthPage::go(page, AppRoutes::login);
        co_return answer;
    }
};

// The SMS guard is built from the clock that m_clock points to, so m_clock must stay declared
// before m_smsGuard in the class.
ProviderPhoneBindingPage::ProviderPhoneBindingPage(ProviderContainer &container,
                                                   ProviderPhoneBindingArgs args, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_args(std::move(args))
    , m_clock(container.read(clockProvider))
    , m_smsGuard(*m_clock)
{
    setObjectName(QStringLiteral("provider_phone_binding_page"));
    AuthScaffoldOptions options;
    options.title = QStringLiteral("绑定手机号");
    m_scaffold = new AuthScaffold(options);
    m_scaffold->setHeading(QStringLiteral("绑定手机号并设置密码，完成账号注册"));

    m_phone = makePhoneField({QStringLiteral("provider-binding-phone-field"), {}});
    m_smsButton = new SmsCodeButton(m_clock);
    connect(m_smsButton, &QPushButton::clicked, this, &ProviderPhoneBindingPage::sendSms);
    // The send button sits inside the code field, so it is not added to the scaffold separately.
    m_code = makeCodeField(QStringLiteral("验证码"), m_smsButton,
                           {QStringLiteral("provider-binding-code-field"), {}});
    m_password = makePasswordField(QStringLiteral("输入新密码"), nullptr,
                                   {QStringLiteral("provider-binding-new-field"), {}});
    m_confirmation = makePasswordField(QStringLiteral("确认新密码"), nullptr,
                                       {QStringLiteral("provider-binding-confirm-field"), {}});
    m_submit = new AuthPrimaryButton(QStringLiteral("完成注册"));
    m_submit->setObjectName(QStringLiteral("provider-binding-submit"));
    connect(m_submit, &AuthPrimaryButton::activated, this, &ProviderPhoneBindingPage::submit);
    m_back = makeAuthTextButton(QStringLiteral("返回其他登录方式"),
                                QStringLiteral("provider-binding-back"));
    connect(m_back, &QPushButton::clicked, this, &ProviderPhoneBindingPage::goBack);

    m_scaffold->addChild(m_phone);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_code);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_password);
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(m_confirmation);
    m_scaffold->addSpacing(36);
    m_scaffold->addChild(m_submit);
    m_scaffold->setFooter(m_back);

    for (AuthLineField *field : {m_phone, m_code, m_password, m_confirmation})
        connect(field, &AuthLineField::submitted, this, &ProviderPhoneBindingPage::submit);

    // Follows the visual order, with the send button between the code and the password. Keep it in
    // step when a control is added or moved.
    AuthPage::chainTabOrder({m_phone->editor(), m_code->editor(), m_smsButton, m_password->editor(),
                             m_confirmation->editor(), m_submit, m_back});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

ProviderPhoneBindingPage::~ProviderPhoneBindingPage() = default;

// True only when an expiry is present and already past; arguments without one never count as
// expired here.
bool ProviderPhoneBindingPage::stateTokenExpired() const
{
    return m_args.expiresAt && *m_args.expiresAt < m_clock->nowUtc();
}

void ProviderPhoneBindingPage::sendSms()
{
    // A request is refused during the countdown, during a submit and while another request is
    // pending. Submit looks only at its own flag, so it can run while a code is being sent.
    if (m_smsButton->remaining() > 0 || m_submitting || m_sendingSms)
        return;
    if (stateTokenExpired()) {
        showToast(expiredText());
        return;
    }
    if (!InputValidators::isMobile(m_phone->text().trimmed())) {
        showToast(QStringLiteral("请输入正确的手机号"));
        return;
    }
    // The guard receives a function that creates the task, not a running task. The weak pointer
    // lets the flow notice that the page has gone before it starts.
    QPointer<ProviderPhoneBindingPage> self(this);
    spawn(m_smsGuard.run([self] { return ProviderPhoneBindingPageFlows::sendSms(self); }), kTag);
}

void ProviderPhoneBindingPage::submit()
{
    if (m_submitting)
        return;
    // Phone and code lose surrounding spaces, which pasting often adds; the password is kept
    // exactly as typed.
    const QString phone = m_phone->text().trimmed();
    const QString code = m_code->text().trimmed();
    const QString password = m_password->text();
    // Holds the first rule that fails, in field order with the expiry last, so one toast appears
    // per attempt. A bad phone number together with differing passwords reports only the phone
    // number.
    QString refusal;
    if (!InputValidators::isMobile(phone))
        refusal = QStringLiteral("请输入正确的手机号");
    else if (!InputValidators::isSmsCode(code))
        refusal = QStringLiteral("请输入6位验证码");
    else if (!InputValidators::isPassword(password))
        refusal = QStringLiteral("密码至少8位，且必须包含字母和数字");
    else if (password != m_confirmation->text())
        refusal = QStringLiteral("两次输入的密码不一致");
    else if (stateTokenExpired())
        refusal = expiredText();
    if (!refusal.isEmpty()) {
        showToast(refusal);
        return;
    }
    setSubmitting(true);
    spawn(ProviderPhoneBindingPageFlows::submit(this, phone, password, code), kTag);
}

void ProviderPhoneBindingPage::goBack()
{
    // The back link is disabled during a submit, but goBack can also be called directly, so the
    // flag is checked here as well.
    if (m_submitting)
        return;
    AuthPage::pop(this);
}

void ProviderPhoneBindingPage::showRegisteredPhoneDialog()
{
    if (!AuthPage::isRouteCurrent(this))
        return;
    // The modal's flow may outlive the page, so it gets a weak pointer instead of this.
    QPointer<ProviderPhoneBindingPage> self(this);
    AuthPage::openModal(
        this, [self] { return ProviderPhoneBindingPageFlows::registeredPhoneDialog(self); });
}

// Keeps the flag, the loading button and the back link in step; change them through here and not
// one by one.
void ProviderPhoneBindingPage::setSubmitting(bool value)
{
    m_submitting = value;
    m_submit->setLoading(value);
    m_back->setEnabled(!value);
}

void ProviderPhoneBindingPage::setSendingSms(bool value)
{
    m_sendingSms = value;
    m_smsButton->setSending(value);
}

void ProviderPhoneBindingPage::showToast(const QString &text)
{
    OrvatToast::show(this, text);
}

} // namespace orvat

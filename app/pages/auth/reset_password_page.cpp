/*
 * Builds the form for changing the password and sends the change. submit checks the three fields
 * and spawns a coroutine, which may finish after the page is gone because a successful change ends
 * the session. For that reason the coroutine and the page share a Submission: the listener on the
 * session barrier writes into it whether the page was on screen, and the coroutine reads it once
 * the request returns. That record decides whether the outcome is shown at all.
 */
#include "reset_password_page.h"

#include "app/components/auth/auth_fields.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/auth_primary_button.h"
#include "app/components/auth/auth_scaffold.h"
#include "app/components/auth/auth_text.h"
#include "app/components/auth/auth_text_link.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/common/overlay/orvat_toast.h"
#include "app/constants/routes/app_routes.h"
#include "app/core/errors/api_exception.h"
#include "app/session/session_store.h"
#include "app/utils/input_validators.h"
#include "app/viewmodels/auth/auth_view_model.h"
#include "auth_page_support.h"
#include "framework/async/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvat {

struct ResetPasswordPageFlows
{
    static QCoro::Task<> submit(QPointer<ResetPasswordPage> page, QString newPassword,
                                QString currentPassword)
    {
        const auto viewModel = page->m_container->read(authViewModelProvider);
        // An accepted change ends the session, and the router of the session
        // takes this page with it before the change returns: the window's
        // presenter, which outlives the pages, shows the toast.
        const QPointer<OrvatToastPresenter> presenter = OrvatToastPresenter::of(page);
        // Shared ownership keeps the record readable after the page and its m_submission are
        // destroyed.
        const auto submission = std::make_shared<ResetPasswordPage::Submission>();
        page->m_submission = submission;
        std::exception_ptr failure;
        try {
            co_await viewModel->changePassword(newPassword, currentPassword);
        } catch (...) {
            failure = std::current_exception();
        }
        if (page) {
            // Detaching the record keeps a later end of the session from being written into a
            // change that has already finished.
            page->m_submission.reset();
            page->setSubmitting(false);
        }
        // Current as the session ended, or now when it has not (yet).
        const bool current =
            submission->currentAtSessionEnd.value_or(page && AuthPage::isRouteCurrent(page));
        // If the session ended with the page on screen, the record holds true and the toast still
        // appears though the page may be gone. If nothing was recorded, a living page on the
        // current route is required. The null test on the page is needed even when a record
        // exists, since the argument of value_or is evaluated in any case.
        if (!current)
            co_return;
        if (!failure) {
            if (presenter)
                presenter->show(QStringLiteral("密码修改成功，请重新登录"));
            if (page)
                AuthPage::go(page, AppRoutes::login);
            co_return;
        }
        if (page)
            AuthPage::showFailure(page, *page->m_container, QStringLiteral("change_password"),
                                  failure);
    }
};

ResetPasswordPage::ResetPasswordPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
{
    setObjectName(QStringLiteral("reset_password_page"));
    // The session ends as soon as the service accepted the change: whether
    // this page was the one on screen then decides the success toast.
    m_sessionEnding = container.listen(sessionTerminationBarrierProvider, [this](bool raised) {
        // The negation tests whether a value was recorded, not whether that value is true. The
        // first raise therefore wins, and a recorded false is not overwritten by a later one.
        if (raised && m_submission && !m_submission->currentAtSessionEnd)
            m_submission->currentAtSessionEnd = AuthPage::isRouteCurrent(this);
    });
    AuthScaffoldOptions options;
    options.title = QStringLiteral("设置新密码");
    m_scaffold = new AuthScaffold(options);
    m_scaffold->setHeading(QStringLiteral("请输入新密码"));

    m_backToLogin = makeAuthTextButton(QStringLiteral("返回登录"),
                                       QStringLiteral("reset-password-back-to-login"));
    connect(m_backToLogin, &QPushButton::clicked, this,
            [this] { AuthPage::go(this, AppRoutes::login); });
    auto *backRow = new QWidget;
    auto *backLayout = new QHBoxLayout(backRow);
    backLayout->setContentsMargins(0, 0, 0, 0);
    backLayout->addWidget(m_backToLogin);
    backLayout->addStretch(1);

    // The three calls fill m_fields and m_eyes, so they must come before the layout loop and the
    // tab order below, which read both arrays. The indexes are the ones submit relies on: current,
    // new, confirmation.
    makeField(0, QStringLiteral("当前密码"), QStringLiteral("reset-password-current-field"));
    makeField(1, QStringLiteral("新密码"), QStringLiteral("reset-password-new-field"));
    makeField(2, QStringLiteral("确认新密码"), QStringLiteral("reset-password-confirm-field"));
    QLabel *hint = makeAuthLabel(QStringLiteral("密码需至少8位，包含字母和数字"),
                                 {13, 400, AuthStyle::headingGrey, 0, 1.4}, AuthLabelWrap::Wrap);
    hint->setObjectName(QStringLiteral("reset-password-hint"));

    m_submit = new AuthPrimaryButton(QStringLiteral("确认修改"));
    m_submit->setObjectName(QStringLiteral("reset-password-submit"));
    connect(m_submit, &AuthPrimaryButton::activated, this, &ResetPasswordPage::submit);

    m_scaffold->addChild(backRow);
    m_scaffold->addSpacing(8);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            m_scaffold->addSpacing(12);
        m_scaffold->addChild(m_fields.at(i));
    }
    m_scaffold->addSpacing(12);
    m_scaffold->addChild(hint);
    m_scaffold->addSpacing(32);
    m_scaffold->addChild(m_submit);

    AuthPage::chainTabOrder({m_backToLogin, m_fields.at(0)->editor(), m_eyes.at(0),
                             m_fields.at(1)->editor(), m_eyes.at(1), m_fields.at(2)->editor(),
                             m_eyes.at(2), m_submit});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
}

ResetPasswordPage::~ResetPasswordPage() = default;

// Creates one password field with its visibility button and stores both under the same index. The
// button's name is derived from the field's key: reset-password-new-field gives
// reset-password-new-field-visibility. An index outside 0 to 2 makes at() throw.
AuthLineField *ResetPasswordPage::makeField(int index, const QString &hint, const QString &key)
{
    auto *eye = new PasswordVisibilityButton(key + QStringLiteral("-visibility"));
    AuthLineField *field = makePasswordField(hint, eye, {key, {}});
    connect(field, &AuthLineField::submitted, this, &ResetPasswordPage::submit);
    m_fields.at(index) = field;
    m_eyes.at(index) = eye;
    return field;
}

// The current password just has to be non-empty, as its correctness is not checked on the page.
// The comparison with the new one comes last: entering abc12345 in all three fields passes the
// earlier rules and is refused there. None of the texts is trimmed.
void ResetPasswordPage::submit()
{
    if (m_submitting)
        return;
    const QString current = m_fields[0]->text();
    const QString next = m_fields[1]->text();
    QString refusal;
    if (current.isEmpty())
        refusal = QStringLiteral("请输入当前密码");
    else if (!InputValidators::isPassword(next))
        refusal = QStringLiteral("新密码至少8位，且必须包含字母和数字");
    else if (next != m_fields[2]->text())
        refusal = QStringLiteral("两次输入的新密码不一致");
    else if (next == current)
        refusal = QStringLiteral("新密码不能与当前密码相同");
    if (!refusal.isEmpty()) {
        OrvatToast::show(this, refusal);
        return;
    }
    // Raised before the coroutine is spawned, so that pressing Enter again in a field finds it set
    // and does not send a second change.
    setSubmitting(true);
    spawn(ResetPasswordPageFlows::submit(this, next, current), QStringLiteral("orvat.auth"));
}

void ResetPasswordPage::setSubmitting(bool value)
{
    m_submitting = value;
    m_submit->setLoading(value);
}

} // namespace orvat

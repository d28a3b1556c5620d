/*
 * Asks for the password, an optional reason and consent, and has the service cancel the account.
 * showCancelAccountSheet puts the form in a bottom sheet; the confirm button or the password field
 * leads through submit to send, a static coroutine that may outlast the form. A failure is shown
 * in the form, which stays open for another try. On success the form closes its sheet with true
 * and then calls onCancelled, by which the opener carries on.
 */
#include "cancel_account_sheet.h"

#include "app/api/mine/mine_repository_provider.h"
#include "app/components/account_security/account_busy_button.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/common/input/orvat_input_field.h"
#include "app/components/common/overlay/orvat_overlay_surface.h"
#include "app/components/common/overlay/text_input_bottom_sheet.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/errors/api_exception.h"
#include "app/pages/legal/account_termination_agreement_page.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace orvat {

namespace {

const QString kWarning = QStringLiteral(
    "注销成功后，您发布的帖子将不再向其他用户展示；已发布评论正文仍会保留，评论作者及被回复作者"
    "的昵称和头像将显示为“已注销用户”。账号和登录会话立即失效。");

// A red triangle with an exclamation mark.
class WarningMark final : public QWidget
{
public:
    WarningMark()
    {
        setFixedSize(22, 22);
        setAccessibleName(QStringLiteral("警告"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // In the 22 by 22 widget this box runs from 1 to 21 across and from 2 to 21 down, so it is
        // 19 high. The stroke below then goes from about 9.2 to 14.5, and the dot sits near 18.
        const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -1);
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top());
        triangle.lineTo(box.right(), box.bottom());
        triangle.lineTo(box.left(), box.bottom());
        triangle.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(OrvatColors::destructive);
        painter.drawPath(triangle);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        const qreal x = box.center().x();
        painter.drawLine(QPointF(x, box.top() + box.height() * 0.38),
                         QPointF(x, box.top() + box.height() * 0.66));
        painter.drawPoint(QPointF(x, box.top() + box.height() * 0.84));
    }
};

} // namespace

CancelAccountForm::CancelAccountForm(ProviderContainer &container,
                                     std::function<void()> onCancelled, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
    , m_onCancelled(std::move(onCancelled))
{
    setObjectName(QStringLiteral("cancel-account-sheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(new WarningMark);
    QLabel *title = orvatTextLabel(QStringLiteral("注销账号"), OrvatTextStyles::titleMedium);
    title->setObjectName(QStringLiteral("cancel-account-title"));
    heading->addWidget(title, 1);
    column->addLayout(heading);
    QLabel *warning = orvatTextLabel(kWarning, OrvatTextStyles::bodyMedium);
    warning->setObjectName(QStringLiteral("cancel-account-warning"));
    column->addWidget(warning);

    auto *eye = new PasswordVisibilityButton(QStringLiteral("cancel-account-password-visibility"));
    AuthLineFieldOptions passwordOptions;
    passwordOptions.hint = QStringLiteral("登录密码");
    passwordOptions.trailing = eye;
    passwordOptions.masked = true;
    passwordOptions.underlined = true;
    passwordOptions.fieldKey = QStringLiteral("cancel-account-password");
    m_password = new AuthLineField(passwordOptions);
    m_password->editor()->setAccessibleName(QStringLiteral("登录密码"));
    // One handler sets both the eye and the mask, so they cannot disagree. m_password is the
    // context object, so the connection ends with the field.
    connect(eye, &PasswordVisibilityButton::toggleRequested, m_password, [this, eye](bool shown) {
        eye->setShown(shown);
        m_password->setMasked(!shown);
    });
    // submit tests the agreement itself, because this way in does not pass through the confirm
    // button.
    connect(m_password, &AuthLineField::submitted, this, &CancelAccountForm::submit);
    column->addWidget(m_password);

    m_reason = new QPlainTextEdit;
    m_reason->setObjectName(QStringLiteral("cancel-account-reason"));
    // Otherwise Tab would be typed into the reason, and the keyboard could not move on to the
    // agreement with it.
    m_reason->setTabChangesFocus(true);
    m_reason->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *reasonBox =
        new OrvatInputField(m_reason, orvatInputDecoration(QStringLiteral("注销原因（选填）")));
    const int lineHeight = QFontMetrics(m_reason->font()).lineSpacing();
    // Room for three lines: with a line spacing of 20 this gives 60 + 24 + 4 = 88 pixels.
    reasonBox->setFixedHeight(3 * lineHeight + 2 * 12 + 4);
    connect(m_reason, &QPlainTextEdit::textChanged, this, &CancelAccountForm::reasonEdited);
    column->addWidget(reasonBox);

    auto *agreementRow = new QHBoxLayout;
    agreementRow->setSpacing(4);
    m_agreement = new QCheckBox(QStringLiteral("我已阅读并同意"));
    m_agreement->setObjectName(QStringLiteral("cancel-account-agreement"));
    m_agreement->setFont(OrvatTextStyles::bodySmall.font());
    // The visible text ends before the title, which stands on the link, so the full sentence is
    // given here for screen readers.
    m_agreement->setAccessibleName(QStringLiteral("我已阅读并同意《账号注销协议》"));
    m_link = new QPushButton(QStringLiteral("《账号注销协议》"));
    m_link->setObjectName(QStringLiteral("cancel-account-agreement-link"));
    OrvatTheme::applyButtonVariant(m_link, OrvatButtonVariant::Text);
    m_link->setFont(OrvatTextStyles::bodySmall.font());
    m_link->setCursor(Qt::PointingHandCursor);
    connect(m_link, &QPushButton::clicked, this, [this] { showAccountTerminationAgreement(this); });
    connect(m_agreement, &QCheckBox::toggled, this, [this] { refresh(); });
    agreementRow->addWidget(m_agreement);
    agreementRow->addWidget(m_link);
    agreementRow->addStretch(1);
    column->addLayout(agreementRow);

    m_error = orvatTextLabel(QString(), OrvatTextStyle{13, 500, OrvatColors::error});
    m_error->setObjectName(QStringLiteral("cancel-account-error"));
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    m_cancel->setObjectName(QStringLiteral("cancel-account-cancel"));
    OrvatTheme::applyButtonVariant(m_cancel, OrvatButtonVariant::Outlined);
    m_cancel->setMinimumHeight(44);
    connect(m_cancel, &QPushButton::clicked, this, [this] { popOverlay(this); });
    m_confirm = new AccountBusyButton(QStringLiteral("确认注销"), OrvatButtonVariant::Filled);
    m_confirm->setObjectName(QStringLiteral("cancel-account-confirm"));
    connect(m_confirm, &QPushButton::clicked, this, &CancelAccountForm::submit);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_confirm, 1);
    column->addLayout(buttons);
    // The box starts unchecked, so this first call disables the confirm button.
    refresh();
}

// The children are still alive in this body, since QWidget deletes them afterwards, so the typed
// password can be cleared from its editor however the form was closed.
CancelAccountForm::~CancelAccountForm()
{
    m_password->editor()->setText(QString());
}

void CancelAccountForm::refresh()
{
    m_confirm->setActionEnabled(m_agreement->isChecked());
}

// Counts UTF-16 units, as QString and QTextCursor both do. A text three units over the limit loses
// its last three; that removal emits textChanged again, and the nested call returns at once
// because the size now equals the limit.
void CancelAccountForm::reasonEdited()
{
    const QString text = m_reason->toPlainText();
    if (text.size() <= reasonMaxCharacters)
        return;
    // Past the limit: what does not fit is dropped from the end.
    QTextCursor cursor(m_reason->document());
    cursor.setPosition(reasonMaxCharacters);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void CancelAccountForm::submit()
{
    // m_submitting stops a second request while one is running, from the field as well as from the
    // button.
    if (m_submitting || !m_agreement->isChecked())
        return;
    // Taken as typed; only the reason is trimmed, as spaces can belong to a password.
    const QString password = m_password->text();
    if (password.isEmpty()) {
        setError(QStringLiteral("请输入登录密码"));
        return;
    }
    // Set before the task is spawned: it starts at once, and if it finished without suspending, a
    // later call would leave the form busy.
    setSubmitting(true);
    setError(QString());
    spawn(send(QPointer<CancelAccountForm>(this), m_container, password,
               m_reason->toPlainText().trimmed(), m_onCancelled),
          QStringLiteral("mine.cancel_account"));
}

// Static, with every argument copied into the coroutine's frame, so the request and its follow-up
// go on when the sheet has been closed in the meantime. The form itself is reached only through
// self, tested after the await.
QCoro::Task<> CancelAccountForm::send(QPointer<CancelAccountForm> self,
                                      ProviderContainer *container, QString password,
                                      QString reason, std::function<void()> onCancelled)
{
    QString failure;
    try {
        const std::shared_ptr<MineAccountRepository> repository =
            container->read(mineAccountRepositoryProvider);
        auto cancelling = repository->cancelAccount(password, reason);
        co_await std::move(cancelling);
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("注销申请失败，请稍后重试");
    }
    if (self)
        self->setSubmitting(false);
    if (!failure.isEmpty()) {
        if (self)
            self->setError(failure);
        co_return;
    }
    if (self) {
        self->m_password->editor()->setText(QString());
        popOverlay(self, true);
    }
    // Called whether or not the form still exists, since the service has cancelled the account
    // either way. This is the coroutine's own copy; m_onCancelled may have been destroyed with the
    // form.
    if (onCancelled)
        onCancelled();
}

void CancelAccountForm::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setAccessibleName(text);
    m_error->setVisible(!text.isEmpty());
}

void CancelAccountForm::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_confirm->setBusy(submitting);
}

// Completes with true only when the sheet was closed with a true bool; an answer holding no bool
// gives false.
QCoro::Task<bool> showCancelAccountSheet(QWidget *context, ProviderContainer *container,
                                         std::function<void()> onCancelled)
{
    TextInputSheetBuilder builder = [container, onCancelled](QWidget *sheet,
                                                             OrvatTextController *) {
        return new CancelAccountForm(*container, onCancelled, sheet);
    };
    auto showing = showTextInputBottomSheet(context, std::move(builder), OrvatColors::surface);
    const std::any answer = co_await std::move(showing);
    const bool *cancelled = std::any_cast<bool>(&answer);
    co_return cancelled &&*cancelled;
}

} // namespace orvat

/*
 * Three masked password fields are checked locally and then sent to the account repository as a
 * password change. The submit button and a field's submitted signal both lead to submit(), which
 * validates, marks the page busy and spawns the static coroutine send(). The page may be destroyed
 * while that request runs, so the coroutine works on its own copies and looks at the page again
 * only through a QPointer. Success empties the fields and closes the page with true; a failure
 * leaves the input in place and shows a message.
 */
#include "change_password_page.h"

#include "app/api/mine/mine_repository_provider.h"
#include "app/components/account_security/account_busy_button.h"
#include "app/components/auth/auth_line_field.h"
#include "app/components/auth/password_visibility_button.h"
#include "app/components/common/text/orvat_text_label.h"
#include "app/components/mine/mine_detail_scaffold.h"
#include "app/components/mine/mine_section_card.h"
#include "app/components/navigation/pushed_page_route.h"
#include "app/constants/orvat_colors.h"
#include "app/constants/orvat_text_styles.h"
#include "app/core/errors/api_exception.h"
#include "app/viewmodels/account_security/account_security_rules.h"
#include "framework/async/spawn.h"
#include "framework/state/provider_container.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvat {

ChangePasswordPage::ChangePasswordPage(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(&container)
{
    setObjectName(QStringLiteral("change-password-page"));
    // The last argument is the field's slot in m_eyes. The tab order below and eye() count on 0
    // for the current password, 1 for the new one and 2 for its confirmation.
    m_current =
        makeField(QStringLiteral("请输入原密码"), QStringLiteral("change-password-current"), 0);
    m_new = makeField(QStringLiteral("请输入新密码"), QStringLiteral("change-password-new"), 1);
    m_confirm =
        makeField(QStringLiteral("请再次输入新密码"), QStringLiteral("change-password-confirm"), 2);

    auto *card = new MineSectionCard;
    card->setObjectName(QStringLiteral("change-password-card"));
    const QList<std::pair<QString, AuthLineField *>> fields{
        {QStringLiteral("原密码"), m_current},
        {QStringLiteral("新密码"), m_new},
        {QStringLiteral("确认密码"), m_confirm},
    };
    for (const auto &[title, field] : fields) {
        QLabel *label = orvatTextLabel(title, OrvatTextStyle{14, 600, OrvatColors::text});
        label->setBuddy(field->editor());
        field->editor()->setAccessibleName(title);
        card->addChild(label);
        card->addChild(field);
    }

    QLabel *hint = orvatTextLabel(QStringLiteral("密码长度为8到64位，需包含字母和数字"),
                                  OrvatTextStyles::bodySmall);
    hint->setObjectName(QStringLiteral("change-password-hint"));
    m_error = orvatTextLabel(QString(), OrvatTextStyle{13, 500, OrvatColors::error});
    m_error->setObjectName(QStringLiteral("change-password-error"));
    m_error->setAccessibleName(QString());
    // A hidden widget takes no room in the column, so the form has no gap until setError() shows a
    // text.
    m_error->hide();
    m_submit = new AccountBusyButton(QStringLiteral("确认修改"), OrvatButtonVariant::Filled);
    m_submit->setObjectName(QStringLiteral("change-password-submit"));
    connect(m_submit, &QPushButton::clicked, this, &ChangePasswordPage::submit);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    column->addWidget(card);
    column->addWidget(hint);
    column->addWidget(m_error);
    column->addSpacing(8);
    column->addWidget(m_submit);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(body);

    m_scaffold = new MineDetailScaffold(QStringLiteral("修改密码"), scroll);
    // Going back empties the fields at once instead of leaving that to the destructor.
    connect(m_scaffold, &MineDetailScaffold::backRequested, this,
            &ChangePasswordPage::clearPasswords);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);
    // Qt needs both widgets of a pair in the same window, so the chain is set after everything has
    // been placed under this page. Each pair starts where the last one ended: field, its eye, next
    // field, and finally the submit button.
    setTabOrder(m_current->editor(), m_eyes.at(0));
    setTabOrder(m_eyes.at(0), m_new->editor());
    setTabOrder(m_new->editor(), m_eyes.at(1));
    setTabOrder(m_eyes.at(1), m_confirm->editor());
    setTabOrder(m_confirm->editor(), m_eyes.at(2));
    setTabOrder(m_eyes.at(2), m_submit);
}

ChangePasswordPage::~ChangePasswordPage()
{
    // The fields are child widgets, which QWidget's destructor deletes after this body, so they
    // can still be used here.
    clearPasswords();
}

PasswordVisibilityButton *ChangePasswordPage::eye(int index) const
{
    // value() gives null for an index out of range, where at() would assert.
    return m_eyes.value(index);
}

AuthLineField *ChangePasswordPage::makeField(const QString &hint, const QString &key, int index)
{
    auto *eye = new PasswordVisibilityButton(key + QStringLiteral("-visibility"));
    AuthLineFieldOptions options;
    options.hint = hint;
    options.trailing = eye;
    options.masked = true;
    // No cut at 64: a longer paste must be refused, not shortened unseen.
    options.underlined = true;
    options.fieldKey = key;
    auto *field = new AuthLineField(options);
    // The eye only asks for a change; its own state and the field's mask are switched together
    // here so that they cannot disagree. The field is the context object, so the connection ends
    // with it.
    connect(eye, &PasswordVisibilityButton::toggleRequested, field, [eye, field](bool shown) {
        eye->setShown(shown);
        field->setMasked(!shown);
    });
    connect(field, &AuthLineField::submitted, this, &ChangePasswordPage::submit);
    // Grows the list to fit the slot: index 0 on an empty list makes its size 1. A slot skipped
    // that way would hold null.
    if (m_eyes.size() <= index)
        m_eyes.resize(index + 1);
    m_eyes[index] = eye;
    return field;
}

QString ChangePasswordPage::formError(const QString &current, const QString &next,
                                      const QString &confirm)
{
    // The first failed check decides the message. Two equal entries that break the password rule
    // get the rule's message, because the comparison comes last.
    if (current.isEmpty())
        return QStringLiteral("请输入当前密码");
    if (!isValidNewPassword(next))
        return QStringLiteral("新密码需为 8–64 位，并至少包含字母和数字");
    if (confirm != next)
        return QStringLiteral("两次输入的新密码不一致");
    return {};
}

void ChangePasswordPage::submit()
{
    // A submitted signal from a field arrives here without the button, so the flag is what stops a
    // second request while one is running.
    if (m_submitting)
        return;
    const QString current = m_current->text();
    const QString next = m_new->text();
    const QString error = formError(current, next, m_confirm->text());
    if (!error.isEmpty()) {
        setError(error);
        return;
    }
    setError(QString());
    setSubmitting(true);
    spawn(send(QPointer<ChangePasswordPage>(this), m_container, current, next),
          QStringLiteral("mine.change_password"));
}

// The parameters are taken by value because a coroutine keeps them in its frame, while references
// could dangle after the first suspension. The container is used only before the co_await.
QCoro::Task<> ChangePasswordPage::send(QPointer<ChangePasswordPage> self,
                                       ProviderContainer *container, QString current, QString next)
{
    QString failure;
    try {
        // Held here: the call runs on the repository object.
        const std::shared_ptr<MineAccountRepository> repository =
            container->read(mineAccountRepositoryProvider);
        auto changing = repository->changePassword(current, next);
        co_await std::move(changing);
    } catch (const ApiException &e) {
        failure = e.message();
    } catch (...) {
        // Other exceptions get a general text instead of leaving the coroutine, so the busy state
        // below is still released.
        failure = QStringLiteral("修改失败，请稍后重试");
    }
    // The page was destroyed during the wait, so there is nothing left to update or close.
    if (!self)
        co_return;
    self->setSubmitting(false);
    if (!failure.isEmpty()) {
        self->setError(failure);
        co_return;
    }
    self->clearPasswords();
    closePushedPage(self, true);
}

void ChangePasswordPage::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setAccessibleName(text);
    m_error->setVisible(!text.isEmpty());
}

void ChangePasswordPage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_submit->setBusy(submitting);
}

// Runs on back, after a successful change and on destruction. Masks and eyes are reset along with
// the text, so a field that was shown in plain text is hidden again.
void ChangePasswordPage::clearPasswords()
{
    for (AuthLineField *field : {m_current, m_new, m_confirm}) {
        // setText, unlike clear(), also drops the undo history.
        field->editor()->setText(QString());
        field->setMasked(true);
    }
    for (PasswordVisibilityButton *eye : m_eyes)
        eye->setShown(false);
}

} // namespace orvat

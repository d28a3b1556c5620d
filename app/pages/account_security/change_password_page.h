#pragma once

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;

namespace orvat {

class AccountBusyButton;
class AuthLineField;
class MineDetailScaffold;
class PasswordVisibilityButton;
class ProviderContainer;

// "修改密码": the current password, the new one and its confirmation, each
// hidden until its eye shows it. Closes with true once the service took the
// new password. The fields are emptied when the page goes; what is typed is
// sent as typed and never written anywhere else.
class ChangePasswordPage : public QWidget
{
    Q_OBJECT
public:
    explicit ChangePasswordPage(ProviderContainer &container, QWidget *parent = nullptr);
    ~ChangePasswordPage() override;

    AuthLineField *currentField() const { return m_current; }
    AuthLineField *newField() const { return m_new; }
    AuthLineField *confirmField() const { return m_confirm; }
    PasswordVisibilityButton *eye(int index) const;
    QLabel *errorLabel() const { return m_error; }
    AccountBusyButton *submitButton() const { return m_submit; }
    MineDetailScaffold *scaffold() const { return m_scaffold; }

    // What the form says before anything is sent: empty when it may be sent.
    static QString formError(const QString &current, const QString &next, const QString &confirm);

    void submit();

private:
    AuthLineField *makeField(const QString &hint, const QString &key, int index);
    void setError(const QString &text);
    void setSubmitting(bool submitting);
    void clearPasswords();
    static QCoro::Task<> send(QPointer<ChangePasswordPage> self, ProviderContainer *container,
                              QString current, QString next);

    ProviderContainer *m_container;
    MineDetailScaffold *m_scaffold;
    AuthLineField *m_current;
    AuthLineField *m_new;
    AuthLineField *m_confirm;
    QList<PasswordVisibilityButton *> m_eyes;
    QLabel *m_error;
    AccountBusyButton *m_submit;
    bool m_submitting = false;
};

} // namespace orvat

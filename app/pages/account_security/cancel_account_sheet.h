#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvat {

class AccountBusyButton;
class AuthLineField;
class ProviderContainer;

// The content of the "注销账号" sheet: what a cancellation does, the login
// password, an optional reason, the agreement to tick and the two buttons.
// "确认注销" takes clicks only once the agreement is ticked.
class CancelAccountForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int reasonMaxCharacters = 240;

    // `onCancelled` runs once the service has cancelled the account, also
    // when the sheet was dismissed while it asked.
    CancelAccountForm(ProviderContainer &container, std::function<void()> onCancelled,
                      QWidget *parent = nullptr);
    ~CancelAccountForm() override;

    AuthLineField *passwordField() const { return m_password; }
    QPlainTextEdit *reasonEdit() const { return m_reason; }
    QCheckBox *agreement() const { return m_agreement; }
    QPushButton *agreementLink() const { return m_link; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *cancelButton() const { return m_cancel; }
    AccountBusyButton *confirmButton() const { return m_confirm; }

    void submit();

private:
    void setError(const QString &text);
    void setSubmitting(bool submitting);
    void refresh();
    void reasonEdited();
    static QCoro::Task<> send(QPointer<CancelAccountForm> self, ProviderContainer *container,
                              QString password, QString reason, std::function<void()> onCancelled);

    ProviderContainer *m_container;
    std::function<void()> m_onCancelled;
    AuthLineField *m_password;
    QPlainTextEdit *m_reason;
    QCheckBox *m_agreement;
    QPushButton *m_link;
    QLabel *m_error;
    QPushButton *m_cancel;
    AccountBusyButton *m_confirm;
    bool m_submitting = false;
};

// Shows the sheet over `context`'s window; true when it closed after the
// account was cancelled.
QCoro::Task<bool> showCancelAccountSheet(QWidget *context, ProviderContainer *container,
                                         std::function<void()> onCancelled);

} // namespace orvat

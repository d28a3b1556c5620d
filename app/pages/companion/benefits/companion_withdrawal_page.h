#pragma once

#include "app/models/companion/companion_benefit.h"
#include "framework/widgets/consumer_widget.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvat {

class ActionGuard;
class CompanionAsync;
class CompanionScaffold;
class MineSettingRow;
class OrvatIconButton;

// The withdrawal application ("/companion/benefits/withdrawal"): the
// available cash, a verified recipient picked from the recipients page and an
// amount in whole hundreds of yuan. It closes with true once the application
// went through; a failure stays in the runner's banner with the input kept,
// and sending the same again reuses the same idempotency key.
class CompanionWithdrawalPage : public ConsumerWidget
{
    Q_OBJECT
public:
    explicit CompanionWithdrawalPage(QWidget *parent = nullptr);
    ~CompanionWithdrawalPage() override;

    CompanionScaffold *scaffold() const { return m_scaffold; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    MineSettingRow *recipientRow() const { return m_recipientRow; }
    QLineEdit *amountField() const { return m_amount; }
    QPushButton *fillButton() const { return m_fill; }
    QPushButton *submitButton() const { return m_submit; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QString errorText() const { return m_error; }
    const std::optional<CompanionBenefitItem> &recipient() const { return m_recipient; }

    // Checks the form and applies; returns at once while submitting.
    void submit();
    // Opens the recipients page to pick one (at most once per 500 ms).
    void pickRecipient();

protected:
    void rebuild() override;

private:
    bool busy() const;
    std::optional<CompanionAccount> account() const;
    void setError(const QString &error);
    void updateControls();
    void fillMaximum();

    static QCoro::Task<> runPicker(QPointer<CompanionWithdrawalPage> self);
    static QCoro::Task<> runSubmit(QPointer<CompanionWithdrawalPage> self, OrderedJson body);

    CompanionScaffold *m_scaffold = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    CompanionAsync *m_summary = nullptr;
    MineSettingRow *m_recipientRow = nullptr;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_fill = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_submit = nullptr;
    std::optional<CompanionBenefitItem> m_recipient;
    QString m_error;
    bool m_submitting = false;
    bool m_commandRunning = false;
    std::unique_ptr<ActionGuard> m_pickGuard;
};

} // namespace orvat

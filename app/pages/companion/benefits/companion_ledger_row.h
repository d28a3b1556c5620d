#pragma once

#include "app/components/companion/companion_panel.h"
#include "app/models/companion/companion_benefit.h"

class QLabel;

namespace orvat {

// One change of the cash or points ledger: the reason ("账户变动" without
// one) beside the signed amount, green when it adds and dark otherwise, and
// the time under them.
class CompanionLedgerRow : public CompanionPanel
{
    Q_OBJECT
public:
    explicit CompanionLedgerRow(QWidget *parent = nullptr);
    explicit CompanionLedgerRow(const CompanionBenefitItem &row, QWidget *parent = nullptr);

    void bind(const CompanionBenefitItem &row);

    // "+¥12.00", "-300积分": the sign only for a gain, a loss carries its own.
    static QString amountText(const CompanionBenefitItem &row);
    static QColor amountColor(const CompanionBenefitItem &row);
    // What assistive technology reads for the row: the reason and the amount.
    static QString spokenText(const CompanionBenefitItem &row);

    QLabel *reasonLabel() const { return m_reason; }
    QLabel *amountLabel() const { return m_amount; }
    QLabel *timeLabel() const { return m_time; }

private:
    QLabel *m_reason;
    QLabel *m_amount;
    QLabel *m_time;
};

} // namespace orvat

#pragma once

#include "framework/state/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <vector>

class QWidget;

namespace orvat {

class ActionGuard;
class CompanionBenefitSections;
struct CompanionBenefitRow;

// The income view of the benefits page: the balance, the withdrawal panel
// with "申请提现", the recipients' row, the withdrawals, the appeals and the
// cash ledger, all rows of the page's one list. The page lists the blocks
// and sections this view registers and asks it to build its rows.
class CompanionIncomeView : public QObject
{
    Q_OBJECT
public:
    // Block numbers apart from the page's own.
    enum Block {
        Balance = 100,
        Withdraw,
        Recipients,
        WithdrawalsTitle,
        LedgerTitle,
    };

    static const QString withdrawalsPath;
    static const QString ledgerPath;
    static const QString appealsPath;

    // Registers the withdrawals, appeals and ledger sections with `sections`;
    // `appeal` runs the page's appeal of a record.
    CompanionIncomeView(ProviderContainer &container, CompanionBenefitSections &sections,
                        QWidget *page, std::function<void(QString, QString)> appeal);
    ~CompanionIncomeView() override;

    // The blocks above the first section.
    std::vector<int> blocks() const;
    // The block listed right before `section`, or -1.
    int headOf(int section) const;
    bool ownsBlock(int block) const;
    // The withdrawals and the ledger (the appeals rows are the page's).
    bool ownsItems(int section) const;

    // What a block shows now: a block whose fingerprint changed is built again.
    QString fingerprint(int block) const;
    QWidget *buildBlock(int block);
    QWidget *buildItem(const CompanionBenefitRow &row);
    // Shows a ledger row in the ledger row built before (scrolling reuses
    // them); false for anything else.
    bool rebind(QWidget *shown, const CompanionBenefitRow &row) const;

    // "申请提现": opens the withdrawal page; the snack bar once it applied.
    void withdraw();

signals:
    void changed();

private:
    QWidget *buildBalance();
    QWidget *buildWithdraw();
    QWidget *buildRecipients();
    QWidget *buildWithdrawal(const CompanionBenefitRow &row);
    bool commandRunning() const;

    static QCoro::Task<> openWithdrawal(QPointer<CompanionIncomeView> self);

    ProviderContainer &m_container;
    CompanionBenefitSections &m_sections;
    QPointer<QWidget> m_page;
    std::function<void(QString, QString)> m_appeal;
    std::unique_ptr<ActionGuard> m_withdrawGuard;
    int m_withdrawals = -1;
    int m_ledger = -1;
    std::vector<ProviderSubscription> m_subscriptions;
};

} // namespace orvat

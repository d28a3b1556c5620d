#pragma once

#include "companion_record_detail.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace orvat {

class CompanionAsyncView;
class CompanionScaffold;
class OrvatPullRefreshArea;

// The page of one payment, refund or dispute of an order: the record with
// its status in words, the order it belongs to (payments and refunds), and
// for an open payment of a scheduled service the buyer's check of its result
// with the payment channel. A record that is not the order's or not the
// viewer's reads as unavailable, never as another order's data.
class CompanionRecordDetailPage : public QWidget
{
    Q_OBJECT
public:
    CompanionRecordDetailPage(ProviderContainer &container, CompanionRecordKey key,
                              QWidget *parent = nullptr);
    ~CompanionRecordDetailPage() override;

    const CompanionRecordKey &key() const { return m_key; }
    QString title() const;
    CompanionAsyncView *recordView() const;
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *bottomButton() const { return m_bottom; }
    // "核对付款结果" on an open payment of a scheduled service, else null.
    QPushButton *checkButton() const { return m_check; }
    bool isChecking() const { return m_checking; }
    // How many payment checks ran to their end.
    int finishedChecks() const { return m_finishedChecks; }

    // Reloads the order and the record.
    void reload();
    // Checks the payment's result with the channel; ignored while one runs.
    void queryPayment();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> runPaymentQuery(QPointer<CompanionRecordDetailPage> self);
    static QCoro::Task<> reloadAndWait(QPointer<CompanionRecordDetailPage> self);

    void update();
    QWidget *build(const CompanionRecordDetail &detail);
    void setChecking(bool checking);
    void leave();
    void openPayment(const QString &paymentId);
    void snack(const QString &text);

    ProviderContainer &m_container;
    const CompanionRecordKey m_key;
    ProviderWatcher m_watcher;
    CompanionScaffold *m_scaffold = nullptr;
    OrvatPullRefreshArea *m_area = nullptr;
    CompanionAsyncView *m_view = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_bottom = nullptr;
    QPointer<QPushButton> m_check;
    // The viewer of a shown dispute is its reporter, not the buyer.
    bool m_reporter = false;
    bool m_checking = false;
    bool m_pulling = false;
    int m_finishedChecks = 0;
};

} // namespace orvat

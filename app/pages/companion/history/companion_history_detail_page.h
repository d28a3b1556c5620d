#pragma once

#include "app/models/companion_history/companion_history.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace orvat {

class CompanionAsyncView;
class CompanionScaffold;
class OrvatIconButton;
class OrvatPullRefreshArea;

// "服务记录详情": one of the user's own service segments with the times service
// really began and ended, the agreed pay, the appeals on it and, while the
// server allows it and none is open, the appeal about this segment. Only what
// the person handled is shown, never the buyer's later trips or the next
// service person.
class CompanionHistoryDetailPage : public QWidget
{
    Q_OBJECT
public:
    CompanionHistoryDetailPage(ProviderContainer &container, QString segmentId,
                               QWidget *parent = nullptr);
    ~CompanionHistoryDetailPage() override;

    const QString &segmentId() const { return m_segmentId; }
    CompanionScaffold *scaffold() const { return m_scaffold; }
    CompanionAsyncView *detailView() const { return m_view; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    // "本段服务与结算申诉", null while the segment cannot be appealed.
    QPushButton *appealButton() const { return m_appeal; }

    // Reads the segment again.
    void reload();
    // Asks for the reason and files the appeal; ignored while it asks.
    void appeal();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> fileAppeal(QPointer<CompanionHistoryDetailPage> self);

    void update();
    QWidget *build(const CompanionHistoryDetail &detail);
    QWidget *appealCard(const CompanionServiceAppeal &appeal, const QString &bookingId);
    void push(const QString &location);

    ProviderContainer &m_container;
    const QString m_segmentId;
    ProviderWatcher m_watcher;
    CompanionScaffold *m_scaffold = nullptr;
    OrvatPullRefreshArea *m_area = nullptr;
    CompanionAsyncView *m_view = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    QPointer<QPushButton> m_appeal;
    bool m_asking = false;
    bool m_pulling = false;
};

} // namespace orvat

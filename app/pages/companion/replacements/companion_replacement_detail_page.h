#pragma once

#include "companion_replacement.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace orvat {

class CompanionRecordAsync;
class OrvatIconButton;
class OrvatPullRefreshArea;

// What a viewer may do with a replacement, in button order.
enum class CompanionReplacementAction { HandoverCode, Handover, Accept, Reject };

// One replacement: its status, the segment, who has confirmed, the new
// service person's pay, the agreement, and the decisions, the buyer's handover
// code and the new service person's code entry the service allows.
class CompanionReplacementDetailPage : public QWidget
{
    Q_OBJECT
public:
    CompanionReplacementDetailPage(ProviderContainer &container, QString replacementId,
                                   QWidget *parent = nullptr);
    ~CompanionReplacementDetailPage() override;

    const QString &replacementId() const { return m_replacementId; }
    CompanionRecordAsync *detailView() const { return m_detailView; }
    OrvatIconButton *refreshButton() const { return m_refresh; }
    OrvatPullRefreshArea *refreshArea() const { return m_area; }
    // The action's button, null when not shown.
    QPushButton *button(CompanionReplacementAction action) const;

    void reload();
    // What a tap on the action's button does.
    void act(CompanionReplacementAction action);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> runDecision(QPointer<CompanionReplacementDetailPage> self,
                                     CompanionReplacement replacement, QString decision);
    static QCoro::Task<> runHandover(QPointer<CompanionReplacementDetailPage> self,
                                     CompanionReplacement replacement);
    static QCoro::Task<> runHandoverCode(QPointer<CompanionReplacementDetailPage> self,
                                         CompanionReplacement replacement);
    // Everything that reads the booking or the service person's plans.
    static void refreshRelated(ProviderContainer &container, const QString &replacementId,
                               const QString &bookingId);

    void update();
    QWidget *buildDetail(const CompanionReplacement &replacement);
    void updateBusy();

    ProviderContainer &m_container;
    const QString m_replacementId;
    ProviderWatcher m_watcher;
    CompanionRecordAsync *m_detailView = nullptr;
    OrvatIconButton *m_refresh = nullptr;
    OrvatPullRefreshArea *m_area = nullptr;
    bool m_pulling = false;
    std::optional<CompanionReplacement> m_shown;
    QHash<CompanionReplacementAction, QPointer<QPushButton>> m_buttons;
};

} // namespace orvat

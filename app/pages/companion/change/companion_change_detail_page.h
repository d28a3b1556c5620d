#pragma once

#include "companion_change_detail.h"
#include "framework/state/provider_container.h"
#include "framework/widgets/provider_watcher.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QPushButton;

namespace orvat {

class CompanionAsync;
class CompanionScaffold;
class OrvatIconButton;

// One trip change of one booking, for its buyer or its service person: the
// new times, what it costs each side, who has agreed, and the decisions the
// service allows. A change that is not the route's booking's shows nothing
// but its refusal.
class CompanionChangeDetailPage : public QWidget
{
    Q_OBJECT
public:
    CompanionChangeDetailPage(ProviderContainer &container, QString bookingId, QString changeId,
                              QWidget *parent = nullptr);
    ~CompanionChangeDetailPage() override;

    const QString &bookingId() const { return m_bookingId; }
    const QString &changeId() const { return m_changeId; }
    CompanionAsync *changeView() const { return m_changeView; }
    // The booking's view inside the change's; null until the change is shown.
    CompanionAsync *bookingView() const;
    OrvatIconButton *refreshButton() const { return m_refresh; }
    // The decision's button, null when not shown.
    QPushButton *button(CompanionChangeAction action) const;

    // Reads the change and the booking again.
    void reload();
    // What a tap on the action's button does.
    void act(CompanionChangeAction action);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    static QCoro::Task<> runDecision(QPointer<CompanionChangeDetailPage> self,
                                     CompanionChange change, CompanionChangeAction action);

    void update();
    QWidget *buildChange(const CompanionChange &change);
    QWidget *buildBody(const CompanionChange &change, const CompanionBooking &booking);
    void updateBusy();

    ProviderContainer &m_container;
    const QString m_bookingId;
    const QString m_changeId;
    ProviderWatcher m_watcher;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsync *m_changeView = nullptr;
    // The booking view, a CompanionAsync; gone with the change it was built for.
    QPointer<QWidget> m_bookingView;
    OrvatIconButton *m_refresh = nullptr;
    // The change and booking the shown buttons act on.
    std::optional<CompanionChange> m_shownChange;
    std::optional<CompanionBooking> m_shownBooking;
    QHash<CompanionChangeAction, QPointer<QPushButton>> m_buttons;
};

} // namespace orvat

#pragma once

#include "app/api/creator_managers/creator_manager_repository.h"
#include "app/session/session_state.h"
#include "framework/state/provider_container.h"
#include "manager_invite_search.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// What the managers page asks of its screen.
class CreatorManagersUi
{
public:
    virtual ~CreatorManagersUi() = default;
    virtual void toast(const QString &text) = 0;
    // True only when confirmed while the page is shown; `warning` marks every
    // confirmation but the invitation.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString confirmLabel,
                                      bool warning) = 0;
    // The invitation sheet: the chosen friend, or nothing.
    virtual QCoro::Task<std::optional<InviteCandidate>> pickInvitee() = 0;
    // Opens a location of the router.
    virtual void open(const QString &location) = 0;
};

// The state of "设置管理员" (owner mode) and "社区管理" (managed mode): both
// dashboards, loading by generation and session, one action at a time, and
// the idempotency key of each action kept until any action succeeds.
class CreatorManagersState : public QObject
{
    Q_OBJECT
public:
    CreatorManagersState(ProviderContainer &container, bool managedMode, CreatorManagersUi &ui,
                         QObject *parent = nullptr);
    ~CreatorManagersState() override;

    bool managedMode() const { return m_managedMode; }
    const std::optional<CreatorManagerDashboard> &owned() const { return m_owned; }
    const std::optional<CreatorManagerDashboard> &received() const { return m_received; }
    const std::optional<QString> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool quotaFull() const;
    bool canInvite() const;
    const QHash<QString, QString> &actionKeys() const { return m_keys; }

    QCoro::Task<> load();
    QCoro::Task<> invite();
    QCoro::Task<> revoke(CreatorManagerDelegation delegation);
    QCoro::Task<> decide(CreatorManagerDelegation delegation, CreatorManagerDecision decision);
    QCoro::Task<> exit(CreatorManagerDelegation delegation);
    void manageContent(const CreatorManagerDelegation &delegation);

    // The key an action is known by, made the first time.
    QString keyFor(const QString &action);

signals:
    void changed();

private:
    enum class Kind { invite, decide, revoke, exit };
    static QCoro::Task<> runLoad(QPointer<CreatorManagersState> self, quint64 generation,
                                 SessionIdentity identity);
    static QCoro::Task<> runAct(QPointer<CreatorManagersState> self, Kind kind,
                                CreatorManagerDelegation delegation, qint64 userId,
                                CreatorManagerDecision decision, QString key);
    static QCoro::Task<> runInvite(QPointer<CreatorManagersState> self);
    static QCoro::Task<> runConfirmed(QPointer<CreatorManagersState> self, Kind kind,
                                      CreatorManagerDelegation delegation);
    SessionIdentity identity() const;
    void sessionChanged();

    ProviderContainer &m_container;
    bool m_managedMode;
    CreatorManagersUi &m_ui;
    ProviderSubscription m_session;
    SessionIdentity m_identity;
    std::optional<CreatorManagerDashboard> m_owned;
    std::optional<CreatorManagerDashboard> m_received;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_busy = false;
    quint64 m_generation = 0;
    QHash<QString, QString> m_keys;
};

} // namespace orvat

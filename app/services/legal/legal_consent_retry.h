#pragma once

#include "app/api/client/network_client.h"
#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"
#include "framework/json/json.h"
#include "framework/plugins/preferences.h"
#include "framework/state/provider.h"
#include "legal_runtime.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace orvat {

class AppLifecycle;

// Uploads the consents of one signed-in session to its account: the basic
// proof, then every remote-update consent event of the account, then consent
// events left in the caches of earlier application releases. A pass runs at
// once, every 5 minutes, on every return to the foreground and whenever the
// remote legal state changes; an upload remembered in the preferences is
// never sent again. Failures are silent and retried by the next pass.
class LegalConsentRetryService : public QObject,
                                 public std::enable_shared_from_this<LegalConsentRetryService>
{
    Q_OBJECT
public:
    static constexpr std::chrono::minutes interval{5};

    struct Dependencies
    {
        std::shared_ptr<NetworkClient> client;
        std::shared_ptr<LegalRuntime> runtime;
        std::shared_ptr<Clock> clock;
        AppLifecycle *lifecycle = nullptr;
        // True while the session the service was made for is still the current one.
        std::function<bool()> sessionCurrent;
        Logger logger;
    };

    // Starts the triggers and a first pass.
    static std::shared_ptr<LegalConsentRetryService> start(QString userId,
                                                           Dependencies dependencies);
    ~LegalConsentRetryService() override;

    // One pass; does nothing while another runs or once the session changed.
    QCoro::Task<> sync();
    // Ends the triggers and cancels the upload in flight.
    void dispose();

    bool isRunning() const { return m_running; }
    const QString &userId() const { return m_userId; }

private:
    LegalConsentRetryService(QString userId, Dependencies dependencies);
    friend struct LegalConsentSyncPass;

    bool current() const;
    void syncLater();

    QString m_userId;
    Dependencies m_deps;
    std::shared_ptr<RemoteLegalState> m_remote;
    CancellationToken m_cancel;
    TimerHandle m_timer;
    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_remoteConnection;
    bool m_disposed = false;
    bool m_running = false;
};

// The consent events of `userId` found in the remote legal caches of other
// client releases (keys "remote_legal_<env>_<release>_<platform>" other than
// that of `inForce`); events no account owns yet are claimed for `userId`
// and written back. Stops early, with what it found, once `current` is false.
QCoro::Task<QList<OrderedJson>> claimHistoricalLegalConsentEvents(QString userId,
                                                                  LegalReleaseBinding inForce,
                                                                  std::function<bool()> current,
                                                                  Preferences preferences);

// Kept alive by the root widget: a service per signed-in session identity,
// nothing while signed out.
std::shared_ptr<LegalConsentRetryService> makeLegalConsentRetry(Ref &ref);
inline const Provider<std::shared_ptr<LegalConsentRetryService>>
    legalConsentRetryProvider(makeLegalConsentRetry);

} // namespace orvat

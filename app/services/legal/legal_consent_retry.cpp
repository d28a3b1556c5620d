/*
 * Uploads one user's consents until each is confirmed, for as long as the session lasts. Starting,
 * a timer, the app resuming and a change of the remote legal state lead to syncLater, which spawns
 * a pass. The pass collects the basic proof, the claimed remote events and the historical ones,
 * and posts those without a marker in the preferences. The session can end during a wait, so the
 * upload asks current() again after each one and stops when it is false. Disposing ends the timer,
 * the signals and the request in flight.
 */
#include "legal_consent_retry.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/models/legal/legal_errors.h"
#include "app/session/session_store.h"
#include "engine/app_lifecycle.h"
#include "framework/async/spawn.h"
#include "legal_runtime_provider.h"
#include "legal_upload_marker.h"

namespace orvat {

namespace {

// One upload of a pass: where it goes, what it sends, what remembers it.
struct Upload
{
    QString path;
    OrderedJson body;
    // Preferences key set to true once the server has accepted this upload.
    QString marker;
};

std::optional<QString> textOf(const OrderedJson &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? std::optional(toQString(it->get<std::string>()))
                                                 : std::nullopt;
}

// Throwing here ends the whole pass, so the uploads after a refused one wait for the next trigger.
void requireAccepted(const nlohmann::json &data)
{
    const auto accepted = data.is_object() ? data.find("accepted") : data.end();
    if (!data.is_object() || accepted == data.end() || !accepted->is_boolean() ||
        !accepted->get<bool>()) {
        throw LegalStateError(QStringLiteral("Consent rejected"));
    }
}

Upload eventUpload(const OrderedJson &event, const QString &userId)
{
    // An event without a proof sends an empty object, and one without a scope sends null. For the
    // marker, a scope that is missing or not text counts as "base".
    const OrderedJson proof = event.is_object() && event.contains("legal_proof")
                                  ? event.at("legal_proof")
                                  : OrderedJson::object();
    OrderedJson body = OrderedJson::object();
    body["legal_proof"] = proof;
    body["scope"] =
        event.is_object() && event.contains("scope") ? event.at("scope") : OrderedJson();
    const QString scope = textOf(event, "scope").value_or(QStringLiteral("base"));
    return {QStringLiteral("/me/legal-update-consents"), std::move(body),
            legalUploadMarkerKey(proof, userId, scope)};
}

} // namespace

struct LegalConsentSyncPass
{
    using Self = std::shared_ptr<LegalConsentRetryService>;

    // Runs one pass at a time: a trigger that arrives during a pass is dropped, not queued. The
    // shared pointer keeps the service alive until the pass ends.
    static QCoro::Task<> run(Self self)
    {
        if (self->m_running || !self->current())
            co_return;
        self->m_running = true;
        try {
            auto uploading = upload(self);
            co_await std::move(uploading);
        } catch (...) {
            // Silent: the next trigger starts over, uploads already marked stay marked.
        }
        // Reached after success and failure alike, because the catch above swallows the exception.
        // Left set, the flag would block every later pass.
        self->m_running = false;
    }

    static QCoro::Task<> upload(Self self)
    {
        const auto runtime = self->m_deps.runtime;
        Preferences preferences = runtime->preferences();
        co_await preferences.open();
        if (!self->current())
            co_return;

        QList<OrderedJson> remoteEvents;
        if (auto remote = self->m_remote) {
            auto claiming = remote->claimEvents(self->m_userId);
            remoteEvents = co_await std::move(claiming);
            if (!self->current())
                co_return;
        }
        QList<OrderedJson> historical;
        // Without a current binding the historical events are left out of this pass.
        if (const auto binding = runtime->currentBinding()) {
            auto claiming = claimHistoricalLegalConsentEvents(
                self->m_userId, *binding, [self] { return self->current(); }, preferences);
            historical = co_await std::move(claiming);
            if (!self->current())
                co_return;
        }

        // The order matters: the basic proof goes first, then remote, then historical events. As
        // the first failure ends the pass, no event is sent before the basic proof is accepted or
        // already marked.
        QList<Upload> uploads;
        const OrderedJson basic = runtime->proof();
        // Built like the marker in syncLegalAccount, so a proof accepted at start-up is not posted
        // again for the same user.
        uploads.append({QStringLiteral("/me/legal-consents"), basic,
                        legalUploadMarkerKey(basic, self->m_userId, QStringLiteral("base"))});
        for (const auto &event : remoteEvents)
            uploads.append(eventUpload(event, self->m_userId));
        for (const auto &event : historical)
            uploads.append(eventUpload(event, self->m_userId));

        const QString apiBase = self->m_deps.client->apiBaseUrl();
        for (const auto &item : uploads) {
            // Looked up just before each post and not while collecting. Two events with the same
            // marker in one pass are therefore sent once, as the second finds the marker the first
            // has set.
            if (preferences.getBool(item.marker) == true)
                continue;
            RequestArgs args;
            args.data = RequestBody(item.body);
            // Lets dispose() cancel the request while it is in flight.
            args.cancelToken = self->m_cancel;
            auto posting = self->m_deps.client->requestData(
                LegalRuntime::endpoint(apiBase, item.path), "POST", std::move(args));
            const nlohmann::json data = co_await std::move(posting);
            // Asked before the answer is used: if the session ended meanwhile, nothing is marked
            // and the upload stays due.
            if (!self->current())
                co_return;
            requireAccepted(data);
            auto marking = preferences.setBool(item.marker, true);
            co_await std::move(marking);
            if (!self->current())
                co_return;
        }
    }
};

// A factory, because the callbacks need a weak pointer, which exists only once a shared pointer
// owns the service. Holding it weakly keeps the timer and the signals from prolonging the
// service's life.
std::shared_ptr<LegalConsentRetryService> LegalConsentRetryService::start(QString userId,
                                                                          Dependencies deps)
{
    auto service = std::shared_ptr<LegalConsentRetryService>(
        new LegalConsentRetryService(std::move(userId), std::move(deps)));
    std::weak_ptr<LegalConsentRetryService> weak = service;
    if (service->m_remote) {
        // Set before the signal is connected, so a change raised by this call does not start a
        // pass of its own.
        service->m_remote->setAccountId(service->m_userId);
        service->m_remoteConnection = QObject::connect(
            service->m_remote.get(), &RemoteLegalState::changed, service.get(), [weak] {
                if (auto s = weak.lock())
                    s->syncLater();
            });
    }
    service->m_timer = service->m_deps.clock->repeating(interval, [weak] {
        if (auto s = weak.lock())
            s->syncLater();
    });
    if (service->m_deps.lifecycle) {
        service->m_lifecycleConnection =
            QObject::connect(service->m_deps.lifecycle, &AppLifecycle::stateChanged, service.get(),
                             [weak](AppLifecycleState state) {
                                 auto s = weak.lock();
                                 if (s && state == AppLifecycleState::Resumed)
                                     s->syncLater();
                             });
    }
    // The first pass comes at once, without waiting for the first timer interval.
    service->syncLater();
    return service;
}

// m_remote is taken from m_deps, since the parameter has been moved from. The runtime must not be
// null, while the remote state may be.
LegalConsentRetryService::LegalConsentRetryService(QString userId, Dependencies dependencies)
    : m_userId(std::move(userId))
    , m_deps(std::move(dependencies))
    , m_remote(m_deps.runtime->remoteState())
{}

LegalConsentRetryService::~LegalConsentRetryService()
{
    dispose();
}

QCoro::Task<> LegalConsentRetryService::sync()
{
    return LegalConsentSyncPass::run(shared_from_this());
}

void LegalConsentRetryService::dispose()
{
    // Makes a second call harmless, as both the provider's teardown and the destructor end up
    // here.
    if (m_disposed)
        return;
    m_disposed = true;
    // The request of an older session must not finish under a newer one.
    m_cancel.cancel();
    // Cleared just while it still names this user. A service for another user may have set its own
    // id already, and that must survive.
    if (m_remote && m_remote->accountId() == m_userId)
        m_remote->setAccountId(std::nullopt);
    m_timer.cancel();
    QObject::disconnect(m_lifecycleConnection);
    QObject::disconnect(m_remoteConnection);
}

// A missing sessionCurrent callback counts as no session, so nothing is uploaded.
bool LegalConsentRetryService::current() const
{
    return !m_disposed && m_deps.sessionCurrent && m_deps.sessionCurrent();
}

void LegalConsentRetryService::syncLater()
{
    if (m_disposed)
        return;
    spawn(sync(), QStringLiteral("legal.consent_retry"), m_deps.logger);
}

std::shared_ptr<LegalConsentRetryService> makeLegalConsentRetry(Ref &ref)
{
    // Watches three values alone, so other changes of the session do not tear the service down and
    // restart it.
    const auto session = ref.watch(sessionStoreProvider.select([](const SessionState &s) {
        return std::tuple<QString, qint64, bool>(s.userId.value_or(QString()), s.generation,
                                                 s.isAuthenticated());
    }));
    const QString userId = std::get<0>(session);
    const qint64 generation = std::get<1>(session);
    // Signed out, or without a user id, the provider holds null; its users must check for that.
    if (!std::get<2>(session) || userId.isEmpty())
        return nullptr;

    LegalConsentRetryService::Dependencies deps;
    deps.client = ref.read(networkClientProvider);
    deps.runtime = ref.read(legalRuntimeProvider);
    deps.clock = ref.read(clockProvider);
    deps.lifecycle = ref.read(appLifecycleProvider);
    deps.logger = ref.read(loggerProvider);
    // mounted() is tested before ref is read, as the callback may run after the provider is gone.
    // The generation tells a new sign-in of the same user from the session this service was made
    // for.
    deps.sessionCurrent = [ref, userId, generation] {
        if (!ref.mounted())
            return false;
        const SessionState &s = ref.read(sessionStoreProvider);
        return s.isAuthenticated() && s.userId.value_or(QString()) == userId &&
               s.generation == generation;
    };
    auto service = LegalConsentRetryService::start(userId, std::move(deps));
    // The callback holds a strong reference, so the service lives at least until the provider's
    // teardown disposes it.
    ref.onDispose([service] { service->dispose(); });
    return service;
}

} // namespace orvat

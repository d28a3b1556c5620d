/*
 * Verifies the shipped legal release against its manifest, lets a cached remote update take
 * precedence over it, and gates each consent proof on a consent accepted or read since the last
 * load. The public coroutines delegate to LegalRuntimeSteps, which fills the shared binding,
 * remote state, event id and accepted flag. Loading comes first, although accepting or reading a
 * consent loads on demand. The synchronous proof builders then only read that state and throw
 * LegalStateError when the consent they need is absent.
 */
#include "legal_runtime.h"

#include "app/api/legal/legal_document_download.h"
#include "app/api/legal/legal_endpoint.h"
#include "app/models/legal/legal_consent_proof.h"
#include "app/models/legal/legal_errors.h"
#include "app/models/legal/legal_patterns.h"
#include "framework/crypto/uuid.h"
#include "preferences_legal_cache.h"

#include <QFile>
#include <algorithm>

namespace orvat {

namespace {

const QString bootstrapScope = QStringLiteral("bootstrap");

// Being noreturn, it lets callers dereference their optional right after the check.
[[noreturn]] void integrityFailure()
{
    throw LegalFormatError(QStringLiteral("Legal document integrity failure"));
}

// A missing or non-array list counts as not listing the platform, and entries that are not strings
// are skipped, so a malformed list ends in a refused load.
bool listsPlatform(const OrderedJson &manifest, const QString &platform)
{
    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_array())
        return false;
    const std::string wanted = toStdString(platform);
    return std::any_of(platforms->begin(), platforms->end(), [&](const OrderedJson &p) {
        return p.is_string() && p.get<std::string>() == wanted;
    });
}

QString eventIdOf(const OrderedJson &proof)
{
    return toQString(proof.at("event_id").get<std::string>());
}

} // namespace

// Each step takes the runtime as a shared pointer by value, so the coroutine's frame keeps it
// alive across suspensions even if the caller drops its own reference.
struct LegalRuntimeSteps
{
    using Self = std::shared_ptr<LegalRuntime>;

    static QCoro::Task<> load(Self self)
    {
        // The old state goes first, so a load that fails at a later step leaves the runtime
        // unloaded instead of on the previous release. The generation is read after the reset
        // because the reset advances it.
        self->reset();
        const quint64 generation = self->m_loadGeneration;
        const auto manifestBytes = self->m_assets(LegalRuntime::manifestAsset());
        if (!manifestBytes)
            throw LegalStateError(QStringLiteral("Legal release manifest unavailable"));
        OrderedJson manifest;
        try {
            manifest = parseOrderedJson(*manifestBytes);
        } catch (const JsonFormatError &) {
            throw LegalFormatError(QStringLiteral("Invalid legal release manifest"));
        }
        if (!manifest.is_object())
            throw LegalFormatError(QStringLiteral("Invalid legal release manifest"));
        if (!listsPlatform(manifest, LegalRuntime::platform()))
            throw LegalStateError(QStringLiteral("Legal platform unavailable"));

        // The manifest carries a list of platforms, while the binding is made for one; this
        // build's platform and channel overwrite whatever the manifest holds under these two keys.
        manifest["platform"] = toStdString(LegalRuntime::platform());
        manifest["channel"] = toStdString(LegalRuntime::channel());
        LegalReleaseBinding binding = LegalReleaseBinding::fromJson(manifest);
        binding.validateIdentity(LegalRuntime::channel(), LegalRuntime::platform());
        // One missing or altered document fails the whole load, before any of the release becomes
        // visible through the members.
        for (const auto &doc : binding.documents()) {
            const auto bytes = self->m_assets(doc.asset);
            if (!bytes)
                integrityFailure();
            binding.verifyDocument(doc.type, *bytes);
        }

        co_await self->m_preferences.open();
        auto remote = RemoteLegalState::create(
            binding, preferencesLegalCache(self->m_preferences, LegalRuntime::cacheKey(binding)),
            self->m_clock, self->m_logger);
        auto restoring = remote->restore();
        co_await std::move(restoring);
        // Another load may have started during the awaits above. If this one took generation 1 and
        // the other moved the counter to 2, this one throws and leaves the members to the newer
        // load.
        if (generation != self->m_loadGeneration)
            throw LegalStateError(QStringLiteral("Legal release reloaded"));

        // Nothing suspends from here on, so other code on the thread sees either no release or a
        // complete one. The package stays the shipped release, while the current binding moves to
        // the remote update when one was restored.
        self->m_package = binding;
        self->m_current = binding;
        self->m_remote = remote;
        if (const auto update = remote->forScope(bootstrapScope))
            self->m_current = update->binding();
    }

    // Runs first in accept and readAccepted.
    static QCoro::Task<> checkEffectiveAndAssets(Self self)
    {
        // Cleared before any check, so a failure or exception further on leaves the runtime not
        // accepted. The release counts as effective from the exact instant of effectiveAt.
        self->m_accepted = false;
        if (!self->m_current) {
            auto loading = load(self);
            co_await std::move(loading);
        }
        if (self->m_clock->nowUtc() < self->m_current->effectiveAt())
            throw LegalStateError(QStringLiteral("Legal release is not effective yet"));
        self->consentStore().verifyAssets();
    }

    // The id of the basic consent to the shipped release, created once.
    static QCoro::Task<QString> consentEvent(Self self)
    {
        // The fingerprint in the key gives each shipped release its own id, and repeated calls for
        // the same release return the stored one. An empty stored value counts as missing.
        const QString key = QStringLiteral("legal_event_") +
                            BoundPrivacyConsentStore::fingerprintOf(*self->m_package);
        const auto stored = self->m_preferences.getString(key);
        if (stored && !stored->isEmpty())
            co_return *stored;
        const QString created = Uuid::v4();
        auto writing = self->m_preferences.setString(key, created);
        // The id is handed out only once it is stored; otherwise the next start would create a
        // different id for the same consent.
        if (!co_await std::move(writing))
            throw LegalStateError(QStringLiteral("Consent event write failed"));
        co_return created;
    }

    // Records the consent to the shipped release first, then the choice for a remote update if
    // there is one, and takes the event id from whichever is in force. The accepted flag is set
    // last, so an exception on the way leaves it false.
    static QCoro::Task<> accept(Self self)
    {
        auto checking = checkEffectiveAndAssets(self);
        co_await std::move(checking);
        const auto update = self->remoteBootstrap();
        const BoundPrivacyConsentStore store = self->consentStore();
        auto recording = store.accept();
        co_await std::move(recording);
        QString eventId;
        if (update) {
            // The local pointer keeps this remote state alive and in use across the await, even if
            // setRemoteState or a reload replaces the member meanwhile.
            auto remote = self->m_remote;
            auto choosing = remote->choose(*update, true);
            co_await std::move(choosing);
            eventId = eventIdOf(*remote->proof(bootstrapScope));
        } else {
            auto loadingEvent = consentEvent(self);
            eventId = co_await std::move(loadingEvent);
        }
        self->m_eventId = eventId;
        self->m_accepted = true;
    }

    // With a remote update in force, only its own acceptance counts: a stored consent to the
    // shipped release does not make up for a missing one.
    static QCoro::Task<bool> readAccepted(Self self)
    {
        auto checking = checkEffectiveAndAssets(self);
        co_await std::move(checking);
        if (const auto update = self->remoteBootstrap()) {
            auto remote = self->m_remote;
            if (!remote->accepted(*update))
                co_return false;
            // The store covers the shipped release, so an accepted update also marks that release
            // as consented.
            const BoundPrivacyConsentStore store = self->consentStore();
            auto recording = store.accept();
            co_await std::move(recording);
            self->m_eventId = eventIdOf(*remote->proof(bootstrapScope));
            self->m_accepted = true;
            co_return true;
        }
        const bool accepted = self->consentStore().readAccepted();
        if (accepted) {
            // Creates and stores the event id if the consent was recorded without one.
            auto loadingEvent = consentEvent(self);
            self->m_eventId = co_await std::move(loadingEvent);
        }
        self->m_accepted = accepted;
        co_return accepted;
    }

    // Looks in the remote update first and falls back to the current binding only when the update
    // does not name the asset. An update that names it but has no text for it is an integrity
    // failure, not a reason to show the shipped text.
    static QCoro::Task<QString> document(Self self, QString assetPath)
    {
        if (const auto update = self->remoteBootstrap();
            update && update->binding().documentWithAsset(assetPath)) {
            const auto text = self->m_remote->document(*update, assetPath);
            if (!text)
                integrityFailure();
            co_return *text;
        }
        if (!self->m_current)
            throw LegalStateError(QStringLiteral("Legal binding unavailable"));
        const LegalDocumentBinding *doc = self->m_current->documentWithAsset(assetPath);
        if (!doc)
            throw LegalStateError(QStringLiteral("No element"));
        const auto bytes = self->m_assets(assetPath);
        if (!bytes)
            integrityFailure();
        // The bytes are read anew on each call, so they are verified again before being decoded.
        self->m_current->verifyDocument(doc->type, *bytes);
        co_return decodeLegalDocument(*bytes);
    }
};

std::shared_ptr<LegalRuntime> LegalRuntime::create(Preferences preferences,
                                                   std::shared_ptr<Clock> clock,
                                                   LegalAssetReader assets, Logger logger)
{
    // The constructor is private, so std::make_shared cannot reach it. The shared pointer is
    // required, because the coroutine methods call shared_from_this.
    return std::shared_ptr<LegalRuntime>(new LegalRuntime(std::move(preferences), std::move(clock),
                                                          std::move(assets), std::move(logger)));
}

LegalRuntime::LegalRuntime(Preferences preferences, std::shared_ptr<Clock> clock,
                           LegalAssetReader assets, Logger logger)
    : m_preferences(std::move(preferences))
    , m_clock(std::move(clock))
    , m_assets(std::move(assets))
    , m_logger(std::move(logger))
{}

void LegalRuntime::reset()
{
    // Makes a load still suspended in an await fail its generation check instead of publishing its
    // result.
    ++m_loadGeneration;
    m_accepted = false;
    m_eventId.reset();
    m_current.reset();
    m_package.reset();
    m_remote.reset();
}

QCoro::Task<> LegalRuntime::load()
{
    return LegalRuntimeSteps::load(shared_from_this());
}

QCoro::Task<> LegalRuntime::accept()
{
    return LegalRuntimeSteps::accept(shared_from_this());
}

QCoro::Task<bool> LegalRuntime::readAccepted()
{
    return LegalRuntimeSteps::readAccepted(shared_from_this());
}

QCoro::Task<QString> LegalRuntime::document(QString assetPath)
{
    return LegalRuntimeSteps::document(shared_from_this(), std::move(assetPath));
}

BoundPrivacyConsentStore LegalRuntime::consentStore() const
{
    if (!m_package)
        throw LegalStateError(QStringLiteral("Legal binding unavailable"));
    // The callbacks capture this copy rather than the runtime, so the store does not depend on the
    // runtime's lifetime.
    Preferences preferences = m_preferences;
    return BoundPrivacyConsentStore(
        *m_package, [preferences](const QString &key) { return preferences.getString(key); },
        [preferences](QString key, QString value) mutable {
            return preferences.setString(key, value);
        },
        m_assets);
}

// Accepts either a SHA-256 hex value stored for the environment or the older integer version above
// 0; a version of 0 or an absent one does not count.
bool LegalRuntime::hasPreviousConsent() const
{
    if (!m_package)
        throw LegalStateError(QStringLiteral("Legal binding unavailable"));
    const auto stored = m_preferences.getString(QStringLiteral("privacy_bound_consent_") +
                                                m_package->environment());
    if (stored && LegalPatterns::isSha256Hex(*stored))
        return true;
    const auto legacy = m_preferences.getInt(QStringLiteral("privacy_consent_version"));
    return legacy && *legacy > 0;
}

std::optional<RemoteLegalUpdate> LegalRuntime::remoteBootstrap() const
{
    return m_remote ? m_remote->forScope(bootstrapScope) : std::nullopt;
}

std::optional<LegalReleaseBinding> LegalRuntime::bindingInForce() const
{
    // Asks the remote state on each call, so an update that arrives after loading takes effect
    // although m_current is set only by load.
    if (const auto update = remoteBootstrap())
        return update->binding();
    return m_current;
}

OrderedJson LegalRuntime::proof() const
{
    if (!m_accepted || !m_eventId || !m_current)
        throw LegalStateError(QStringLiteral("Explicit consent required"));
    if (remoteBootstrap())
        return *m_remote->proof(bootstrapScope);
    return legalConsentProof(*m_current, *m_eventId);
}

OrderedJson LegalRuntime::consents(bool agreementTicked) const
{
    if (!agreementTicked)
        throw LegalStateError(QStringLiteral("Explicit login consent required"));
    // Called only for its exception: without an accepted basic consent no list is built.
    proof();
    OrderedJson list = OrderedJson::array();
    const LegalReleaseBinding inForce = *bindingInForce();
    for (const auto &doc : inForce.documents()) {
        OrderedJson item = OrderedJson::object();
        item["document_type"] = toStdString(doc.type);
        item["document_version"] = toStdString(doc.revision);
        item["accepted"] = true;
        list.push_back(std::move(item));
    }
    return list;
}

// Needs the basic consent even when the purpose has a remote proof of its own. Without an eventId
// each call creates a new one, so a caller that repeats a request under the same id must pass it
// in.
OrderedJson LegalRuntime::purposeProof(const QString &purposeId, bool confirmed,
                                       std::optional<QString> eventId) const
{
    const OrderedJson basic = proof();
    const auto scoped = m_remote ? m_remote->proof(purposeId) : std::nullopt;
    // Binding and proof come from the same source, so the purpose revision sent belongs to the
    // release the proof names.
    const LegalReleaseBinding binding =
        scoped ? m_remote->forScope(purposeId)->binding() : *bindingInForce();
    const LegalPurposeBinding *purpose = binding.purpose(purposeId);
    // A purpose the release marks as required is refused like an unknown one, since this proof
    // covers optional purposes.
    if (!confirmed || !purpose || purpose->required)
        throw LegalStateError(QStringLiteral("Explicit purpose confirmation required"));
    OrderedJson result = OrderedJson::object();
    result["event_id"] = toStdString(eventId.value_or(Uuid::v4()));
    result["purpose"] = toStdString(purposeId);
    result["revision"] = toStdString(purpose->revision);
    result["accepted"] = true;
    result["legal_proof"] = scoped ? *scoped : basic;
    return result;
}

std::optional<QString> LegalRuntime::consentIdentity() const
{
    const auto binding = bindingInForce();
    if (!binding)
        return std::nullopt;
    auto documents = binding->documents();
    // Sorting a copy by type makes the text independent of the document order in the release.
    // Types terms and privacy, in that order, give rows for privacy, then terms. A changed
    // revision or hash still changes the identity.
    std::sort(documents.begin(), documents.end(),
              [](const auto &a, const auto &b) { return a.type < b.type; });
    OrderedJson rows = OrderedJson::array();
    for (const auto &doc : documents)
        rows.push_back(OrderedJson::array(
            {toStdString(doc.type), toStdString(doc.revision), toStdString(doc.sha256)}));
    OrderedJson identity = OrderedJson::object();
    identity["environment"] = toStdString(binding->environment());
    identity["release_id"] = toStdString(binding->releaseId());
    identity["documents"] = std::move(rows);
    return QString::fromUtf8(toJsonBytes(identity));
}

QString LegalRuntime::endpoint(const QString &apiBaseUrl, const QString &path)
{
    return legalEndpoint(apiBaseUrl, path);
}

QString LegalRuntime::cacheKey(const LegalReleaseBinding &binding)
{
    // For prod, client release 1.4.0 and macos this gives remote_legal_prod_1.4.0_macos.
    // claimHistoricalLegalConsentEvents matches keys by this shape, so both must change together.
    return QStringLiteral("remote_legal_") + binding.environment() + QLatin1Char('_') +
           binding.clientReleaseId() + QLatin1Char('_') + binding.platform();
}

std::optional<QByteArray> readApplicationAsset(const QString &assetPath)
{
    // An asset that cannot be opened gives nothing, while an empty one gives an empty byte array;
    // callers can tell the two apart.
    QFile file(QStringLiteral(":/") + assetPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace orvat

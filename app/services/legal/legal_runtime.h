#pragma once

#include "app/models/legal/legal_release_binding.h"
#include "bound_privacy_consent_store.h"
#include "framework/async/clock.h"
#include "framework/json/json.h"
#include "framework/logging/logger.h"
#include "framework/plugins/preferences.h"
#include "remote_legal_state.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The legal release in force for this process: it loads and verifies the
// release shipped with the application, records and reads the user's basic
// consent to it, and hands out the consent proofs that sign-in, registration
// and the optional purposes send to the server. A restored remote "bootstrap"
// update takes the shipped release's place wherever "the release in force" is
// meant. One per process (legalRuntimeProvider); UI thread only.
class LegalRuntime : public std::enable_shared_from_this<LegalRuntime>
{
public:
    // This build's fixed identity.
    static QString environment() { return QStringLiteral("prod"); }
    static QString channel() { return QStringLiteral("prod"); }
    static QString platform() { return QStringLiteral("macos"); }
    static QString manifestAsset() { return QStringLiteral("assets/legal/releases/prod.json"); }

    static std::shared_ptr<LegalRuntime> create(Preferences preferences,
                                                std::shared_ptr<Clock> clock,
                                                LegalAssetReader assets, Logger logger = {});

    // Loads and verifies the shipped release and restores the remote state
    // from its cache (no network). Resets everything first, the consent too.
    QCoro::Task<> load();
    bool isLoaded() const { return m_package.has_value(); }
    // True once consent was given or read in this process since the last load.
    bool isAccepted() const { return m_accepted; }

    // Whether a consent to any release was ever stored on this installation.
    bool hasPreviousConsent() const;
    // Records the basic consent to the release in force.
    QCoro::Task<> accept();
    // Whether the basic consent to the release in force is on record.
    QCoro::Task<bool> readAccepted();

    // The basic consent proof (or the accepted remote "bootstrap" update's).
    OrderedJson proof() const;
    // The sign-in consents [{"document_type", "document_version", "accepted"}].
    OrderedJson consents(bool agreementTicked) const;
    // The proof of an optional purpose the user confirmed.
    OrderedJson purposeProof(const QString &purposeId, bool confirmed,
                             std::optional<QString> eventId = std::nullopt) const;
    // Compact JSON naming the release in force; nothing before load.
    std::optional<QString> consentIdentity() const;
    // The verified HTML text of the document with `assetPath` in the release in force.
    QCoro::Task<QString> document(QString assetPath);

    // The absolute URL of a legal-bound REST call ("/api/v2" + path on the API host).
    static QString endpoint(const QString &apiBaseUrl, const QString &path);
    // The preference key of the remote legal cache of `binding`.
    static QString cacheKey(const LegalReleaseBinding &binding);
    std::optional<QByteArray> bytes(const QString &assetPath) const { return m_assets(assetPath); }

    // The shipped release; the release in force (the remote "bootstrap"
    // update's when there is one). Empty before load.
    const std::optional<LegalReleaseBinding> &packageBinding() const { return m_package; }
    const std::optional<LegalReleaseBinding> &currentBinding() const { return m_current; }
    std::optional<LegalReleaseBinding> bindingInForce() const;

    std::shared_ptr<RemoteLegalState> remoteState() const { return m_remote; }
    // The remote legal host replaces the restore-only state with its own.
    void setRemoteState(std::shared_ptr<RemoteLegalState> state) { m_remote = std::move(state); }

    const Preferences &preferences() const { return m_preferences; }
    const std::shared_ptr<Clock> &clock() const { return m_clock; }
    const Logger &logger() const { return m_logger; }

    // The consent store over the shipped release; LegalStateError
    // "Legal binding unavailable" before load.
    BoundPrivacyConsentStore consentStore() const;

private:
    LegalRuntime(Preferences preferences, std::shared_ptr<Clock> clock, LegalAssetReader assets,
                 Logger logger);
    friend struct LegalRuntimeSteps;

    void reset();
    std::optional<RemoteLegalUpdate> remoteBootstrap() const;

    Preferences m_preferences;
    std::shared_ptr<Clock> m_clock;
    LegalAssetReader m_assets;
    Logger m_logger;
    std::optional<LegalReleaseBinding> m_current;
    std::optional<LegalReleaseBinding> m_package;
    std::shared_ptr<RemoteLegalState> m_remote;
    std::optional<QString> m_eventId;
    bool m_accepted = false;
    quint64 m_loadGeneration = 0;
};

// Reads an asset compiled into the application (":/" + path).
std::optional<QByteArray> readApplicationAsset(const QString &assetPath);

} // namespace orvat

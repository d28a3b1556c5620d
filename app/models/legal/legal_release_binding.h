#pragma once

#include "framework/json/json.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace orvat {

// One legal document of a release: its type ("privacy_policy" or
// "user_agreement"), revision, the SHA-256 of its HTML bytes and its asset path.
struct LegalDocumentBinding
{
    QString type;
    QString revision;
    QString sha256;
    QString asset;

    friend bool operator==(const LegalDocumentBinding &, const LegalDocumentBinding &) = default;
};

// One consent purpose of a release. A required purpose ("bootstrap") is the
// basic consent; the others are asked for by the features that need them.
struct LegalPurposeBinding
{
    QString id;
    QString revision;
    bool required = false;

    friend bool operator==(const LegalPurposeBinding &, const LegalPurposeBinding &) = default;
};

// An approved legal release, parsed strictly from its JSON object: the identity
// texts, exactly the two documents and the consent purposes, all immutable.
// Built only by fromJson; every failure is a LegalFormatError.
class LegalReleaseBinding
{
public:
    // Identity key → text, in the order the keys were entered.
    using Identity = QList<QPair<QString, QString>>;

    // `release` with "platform" and "channel" already set by the reader.
    static LegalReleaseBinding fromJson(const OrderedJson &release);

    const Identity &identity() const { return m_identity; }
    std::optional<QString> identityValue(const QString &key) const;
    const QList<LegalDocumentBinding> &documents() const { return m_documents; }
    const QList<LegalPurposeBinding> &purposes() const { return m_purposes; }

    QString environment() const;
    QString consentSet() const;
    QString releaseId() const;
    QString clientReleaseId() const;
    QString platform() const;
    QString channel() const;
    QString changeSummary() const;
    std::optional<QString> effectiveNotice() const;
    // The unified legal version, when the release carries one.
    std::optional<qint64> legalVersion() const;
    // `effective_at` as an instant (a text without a zone is read as UTC).
    QDateTime effectiveAt() const;

    const LegalDocumentBinding *document(const QString &type) const;
    const LegalDocumentBinding *documentWithAsset(const QString &asset) const;
    const LegalPurposeBinding *purpose(const QString &id) const;

    // Fails unless the release is for the "prod" environment, `platform` and `channel`.
    void validateIdentity(const QString &channel, const QString &platform) const;
    // Fails unless `bytes` are the content of this release's document of `type`.
    void verifyDocument(const QString &type, QByteArrayView bytes) const;
    // Whether a consent given to this release for `purposeId` also covers
    // `other`: same environment, same purpose (and for "bootstrap" the same
    // required set), and the same content digest of every document.
    bool sameConsentAs(const LegalReleaseBinding &other, const QString &purposeId) const;

private:
    LegalReleaseBinding() = default;
    friend struct LegalReleaseParser;

    Identity m_identity;
    QList<LegalDocumentBinding> m_documents;
    QList<LegalPurposeBinding> m_purposes;
};

} // namespace orvat

#pragma once

#include "app/models/legal/legal_release_binding.h"
#include "framework/json/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace orvat::test {

// A legal document of a test release: its HTML and where it lives.
struct LegalDocumentFixture
{
    QString type;
    QString revision;
    QByteArray html;

    QString asset() const;
    QString sha256() const;
};

// A release object as the shipped manifest or a remote update carries it,
// valid as it stands; tests change one thing at a time.
struct LegalReleaseFixture
{
    QString clientReleaseId = QStringLiteral("sorvane-macos-test");
    QString environment = QStringLiteral("prod");
    QString legalReleaseId = QStringLiteral("legal-1");
    QString consentSet = QStringLiteral("bootstrap-1");
    QString effectiveAt = QStringLiteral("2025-06-01T00:00:00Z");
    QString changeSummary = QStringLiteral("补充了可选用途的说明。");
    std::optional<qint64> legalVersion = 1;
    QStringList platforms = {QStringLiteral("macos")};
    QList<LegalDocumentFixture> documents = {
        {QStringLiteral("privacy_policy"), QStringLiteral("privacy-1"),
         "<html><head><title>p</title></head><body>隐私政策 1</body></html>"},
        {QStringLiteral("user_agreement"), QStringLiteral("agreement-1"),
         "<html><head><title>u</title></head><body>用户协议 1</body></html>"}};
    QList<LegalPurposeBinding> purposes = {
        {QStringLiteral("bootstrap"), QStringLiteral("bootstrap-r1"), true},
        {QStringLiteral("contact_match"), QStringLiteral("contact-r1"), false},
        {QStringLiteral("diagnostic_feedback"), QStringLiteral("diagnostic-r1"), false}};

    // The release object (with "platform" "macos" and "channel" "prod").
    OrderedJson json() const;
    // The same object as a remote update of `scope`.
    OrderedJson remote(qint64 sequence, const QString &scope, bool requiresConsent = true) const;
    // The parsed release.
    LegalReleaseBinding binding() const;

    // A copy whose documents are new versions with `tag` in their revision
    // and text (new digests).
    LegalReleaseFixture withNewDocuments(const QString &tag) const;
    // Asset path → bytes of every document.
    QHash<QString, QByteArray> assets() const;
    // The document of `type`.
    const LegalDocumentFixture &document(const QString &type) const;
};

} // namespace orvat::test

/*
 * Turns the plain fields of a test release into the forms the tests need: a JSON object, a parsed
 * binding, a remote update or a map of asset files. json() is the base, since binding() parses its
 * result and remote() adds a block to it, so a changed field shows up in all three. Paths and
 * digests are worked out from a document's revision and HTML at the time of the call and never
 * stored, so they follow an edit of either.
 */
#include "legal_release_fixture.h"

#include "framework/crypto/sha256.h"

namespace orvat::test {

QString LegalDocumentFixture::asset() const
{
    return QStringLiteral("assets/legal/releases/") + revision + QStringLiteral(".html");
}

QString LegalDocumentFixture::sha256() const
{
    return Sha256::hex(html);
}

OrderedJson LegalReleaseFixture::json() const
{
    OrderedJson release = OrderedJson::object();
    release["schema_version"] = 1;
    release["status"] = "approved";
    release["platforms"] = OrderedJson::array();
    for (const auto &p : platforms)
        release["platforms"].push_back(toStdString(p));
    release["client_release_id"] = toStdString(clientReleaseId);
    release["environment"] = toStdString(environment);
    release["platform"] = "macos";
    release["channel"] = "prod";
    release["legal_release_id"] = toStdString(legalReleaseId);
    release["required_consent_set"] = toStdString(consentSet);
    release["effective_at"] = toStdString(effectiveAt);
    release["change_summary"] = toStdString(changeSummary);
    // An empty legalVersion leaves the key out instead of writing null, which is how tests get a
    // release without a unified version.
    if (legalVersion)
        release["legal_version"] = *legalVersion;
    release["documents"] = OrderedJson::array();
    for (const auto &doc : documents) {
        release["documents"].push_back({{"type", toStdString(doc.type)},
                                        {"revision", toStdString(doc.revision)},
                                        {"sha256", toStdString(doc.sha256())},
                                        {"asset", toStdString(doc.asset())}});
    }
    release["purposes"] = OrderedJson::array();
    for (const auto &p : purposes) {
        release["purposes"].push_back({{"id", toStdString(p.id)},
                                       {"revision", toStdString(p.revision)},
                                       {"required", p.required}});
    }
    return release;
}

OrderedJson LegalReleaseFixture::remote(qint64 sequence, const QString &scope,
                                        bool requiresConsent) const
{
    OrderedJson update = json();
    update["remote_update"] = {
        {"sequence", sequence},
        {"requires_consent", requiresConsent},
        {"scope", toStdString(scope)},
        {"client_release_ids", OrderedJson::array({toStdString(clientReleaseId)})}};
    return update;
}

LegalReleaseBinding LegalReleaseFixture::binding() const
{
    return LegalReleaseBinding::fromJson(json());
}

LegalReleaseFixture LegalReleaseFixture::withNewDocuments(const QString &tag) const
{
    LegalReleaseFixture next = *this;
    for (auto &doc : next.documents) {
        // A new revision moves the asset path and new HTML changes the digest. With the tag "v2",
        // "privacy-1" becomes "privacy-1-v2", stored under
        // "assets/legal/releases/privacy-1-v2.html".
        doc.revision = doc.revision + QLatin1Char('-') + tag;
        doc.html = doc.html + "<p>" + tag.toUtf8() + "</p>";
    }
    return next;
}

QHash<QString, QByteArray> LegalReleaseFixture::assets() const
{
    QHash<QString, QByteArray> files;
    // The path is the key, so of two documents with the same revision only the later one's bytes
    // would remain.
    for (const auto &doc : documents)
        files.insert(doc.asset(), doc.html);
    return files;
}

const LegalDocumentFixture &LegalReleaseFixture::document(const QString &type) const
{
    for (const auto &doc : documents) {
        if (doc.type == type)
            return doc;
    }
    // A type that no document has yields the first document, so the list must not be empty.
    return documents.first();
}

} // namespace orvat::test

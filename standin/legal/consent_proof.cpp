/*
 * Turns the consent objects of a request body into checked values, or throws the `ApiError` that
 * answers the request. The proof reader returns what it accepted so that a route can store it,
 * while the sign-in check keeps nothing and only passes or throws. Both show that the two
 * documents are present in the same way: exactly two entries, each of a known type, with no type
 * repeated.
 */
#include "consent_proof.h"

#include "http/json_body.h"

#include <QRegularExpression>
#include <QSet>

namespace orvat::standin {

namespace {
bool isDocumentType(const QString &type)
{
    return type == QLatin1String("privacy_policy") || type == QLatin1String("user_agreement");
}
} // namespace

ConsentProof readConsentProof(const Json &value, const QString &owner)
{
    static const QRegularExpression release(QStringLiteral("^[A-Za-z0-9_.+-]{1,80}$"));
    static const QRegularExpression revision(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
    static const QRegularExpression sha256(QStringLiteral("^[a-f0-9]{64}$"));
    // Built once for the structural failures below; it names `owner`, not the member that failed.
    const auto invalid =
        ApiError::invalidParameter(QStringLiteral("参数 %1 不是有效的协议同意凭证").arg(owner));
    if (!value.is_object())
        throw invalid;
    const Fields fields(value, owner);
    ConsentProof proof;
    proof.eventId = fields.text("event_id", uuidPattern());
    proof.releaseId = fields.text("release_id", release);
    proof.environment = fields.text("environment", 16);
    if (proof.environment != QLatin1String("prod") && proof.environment != QLatin1String("test"))
        throw invalid;
    if (!fields.flag("accepted"))
        throw invalid;
    const Json &documents = fields.array("documents", 2);
    if (documents.size() != 2)
        throw invalid;
    QSet<QString> types;
    proof.documents = Json::array();
    for (const Json &document : documents) {
        if (!document.is_object())
            throw invalid;
        const Fields doc(document, owner + QStringLiteral(".documents"));
        const QString type = doc.text("type", 32);
        // A list with "privacy_policy" twice passes the size check and is refused here on its
        // second entry.
        if (!isDocumentType(type) || types.contains(type))
            throw invalid;
        types.insert(type);
        // The entry is rebuilt from its checked members, so extra members a client sends do not
        // reach the stored record.
        proof.documents.push_back({{"type", toStdString(type)},
                                   {"revision", toStdString(doc.text("revision", revision))},
                                   {"sha256", toStdString(doc.text("sha256", sha256))}});
    }
    return proof;
}

void checkSignInConsents(const Json &value, const QString &owner)
{
    const auto invalid =
        ApiError::invalidParameter(QStringLiteral("参数 %1 缺失或无效").arg(owner));
    if (!value.is_array() || value.size() != 2)
        throw invalid;
    QSet<QString> types;
    for (const Json &consent : value) {
        if (!consent.is_object())
            throw invalid;
        const Fields fields(consent, owner);
        const QString type = fields.text("document_type", 32);
        // The value is discarded: the call is made only for the check on the member.
        fields.text("document_version", 80);
        if (!isDocumentType(type) || types.contains(type) || !fields.flag("accepted"))
            throw invalid;
        types.insert(type);
    }
}

bool isConsentScope(const QString &scope)
{
    return scope == QLatin1String("bootstrap") || scope == QLatin1String("contact_match") ||
           scope == QLatin1String("diagnostic_feedback");
}

} // namespace orvat::standin

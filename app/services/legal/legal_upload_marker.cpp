/*
 * Builds the preference key that records one consent upload.
 */
#include "legal_upload_marker.h"

namespace orvat {

namespace {
QString textOf(const OrderedJson &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    // A missing or non-string member yields an empty part but keeps its underscore, so "prod",
    // "u1", no event id and "base" give "legal_uploaded_prod_u1__base".
    return it != object.end() && it->is_string() ? toQString(it->get<std::string>()) : QString();
}
} // namespace

QString legalUploadMarkerKey(const OrderedJson &proof, const QString &userId, const QString &scope)
{
    return QStringLiteral("legal_uploaded_") + textOf(proof, "environment") + QLatin1Char('_') +
           userId + QLatin1Char('_') + textOf(proof, "event_id") + QLatin1Char('_') + scope;
}

} // namespace orvat

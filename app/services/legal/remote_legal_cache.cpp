/*
 * Reads single members, document texts and consent events out of cache JSON that may have missing
 * or wrongly typed parts. The lookups answer such parts with nothing, false or an empty array,
 * while verifyTexts throws, so that a text is accepted only when its digest matches the release.
 */
#include "remote_legal_cache.h"

#include "app/models/legal/legal_consent_event.h"
#include "app/models/legal/legal_errors.h"
#include "framework/crypto/sha256.h"

namespace orvat::RemoteLegalCache {

std::optional<QString> text(const OrderedJson &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return toQString(it->get<std::string>());
}

bool isTrue(const OrderedJson &object, const char *key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

void verifyTexts(const RemoteLegalUpdate &update, const OrderedJson *texts)
{
    for (const auto &doc : update.binding().documents()) {
        // A null `texts`, a missing asset and a non-string value all end as no text and fail
        // below, before a digest is compared.
        const auto stored = texts ? text(*texts, toStdString(doc.asset).c_str()) : std::nullopt;
        if (!stored || Sha256::hex(stored->toUtf8()) != doc.sha256)
            throw LegalFormatError(QStringLiteral("Legal document integrity failure"));
    }
}

OrderedJson events(const OrderedJson &cache)
{
    if (cache.is_object()) {
        const auto it = cache.find("_events");
        if (it != cache.end() && it->is_array())
            return *it;
    }
    return OrderedJson::array();
}

OrderedJson validEvents(const OrderedJson &cache, const QString &environment)
{
    OrderedJson kept = OrderedJson::array();
    for (const auto &event : events(cache)) {
        // Each event is judged alone, so one damaged event does not cost the others.
        if (isValidLegalConsentEvent(event, environment))
            kept.push_back(event);
    }
    return kept;
}

} // namespace orvat::RemoteLegalCache

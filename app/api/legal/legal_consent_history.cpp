/*
 * Checks a consent history page from the outside in and returns it whole. The envelope comes
 * first, then each record, then each of its documents; the first violation throws, so a partly
 * valid page yields nothing.
 */
#include "legal_consent_history.h"

#include "app/core/json/api_decoders.h"
#include "app/models/legal/legal_errors.h"

#include <QRegularExpression>

namespace orvat {

namespace {

constexpr std::size_t maxItems = 20;

bool isCursor(const nlohmann::json &value)
{
    // The anchors cover the whole text, so even a trailing newline fails. "120" matches; "0" and
    // "007" do not. The empty cursor is accepted separately below.
    static const QRegularExpression number(QStringLiteral("\\A[1-9][0-9]*\\z"));
    if (!value.is_string())
        return false;
    const QString text = toQString(value.get<std::string>());
    return text.isEmpty() || number.match(text).hasMatch();
}

// Tests presence and type only; an empty string passes.
bool isStringMember(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

void checkDocument(const nlohmann::json &document)
{
    // The order of the tests matters: get<std::string>() throws nlohmann's own type error on a
    // value that is not a string, so is_string() has to come first.
    const auto type = document.is_object() ? document.find("type") : document.end();
    const bool knownType = document.is_object() && type != document.end() && type->is_string() &&
                           (type->get<std::string>() == "privacy_policy" ||
                            type->get<std::string>() == "user_agreement");
    if (!knownType || !isStringMember(document, "revision") ||
        !isStringMember(document, "sha256")) {
        throw LegalFormatError(QStringLiteral("Invalid consent document"));
    }
}

void checkRecord(const nlohmann::json &record)
{
    const auto documents = record.is_object() ? record.find("documents") : record.end();
    if (!record.is_object() || !isStringMember(record, "accepted_at") ||
        documents == record.end() || !documents->is_array()) {
        throw LegalFormatError(QStringLiteral("Invalid consent record"));
    }
    // An empty documents array passes, as there is nothing to check.
    for (const auto &document : *documents)
        checkDocument(document);
}

} // namespace

OrderedJson decodeLegalConsentHistory(const nlohmann::json &data)
{
    const nlohmann::json &object = ApiDecoders::object(data);
    const auto items = object.find("items");
    const auto cursor = object.find("next_cursor");
    if (items == object.end() || !items->is_array() || items->size() > maxItems ||
        cursor == object.end() || !isCursor(*cursor)) {
        throw LegalFormatError(QStringLiteral("Invalid consent history"));
    }
    for (const auto &record : *items)
        checkRecord(record);
    // The copy also carries members that no check looks at, such as "purpose".
    return OrderedJson(object);
}

} // namespace orvat

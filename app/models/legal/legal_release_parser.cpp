// The strict reading of a release object: types are checked exactly (the
// integer 3 is not "3" and not 3.0), texts must be trimmed and non-empty, and
// the first failure ends the reading.
#include "framework/time/iso_date_time.h"
#include "legal_errors.h"
#include "legal_patterns.h"
#include "legal_release_binding.h"

#include <QSet>

namespace orvat {

namespace {

constexpr std::int64_t maxLegalVersion = 2147483647;

[[noreturn]] void fail(const QString &message)
{
    throw LegalFormatError(message);
}

// An absent key gives null, while a key that holds a JSON null gives a pointer to that null, so
// callers that treat both as absent must test both. The pointer leads into the object passed in
// and lasts only as long as it does.
const OrderedJson *member(const OrderedJson &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A string that is not blank and has no surrounding white space.
std::optional<QString> ruledText(const OrderedJson *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString text = toQString(value->get<std::string>());
    if (text.trimmed().isEmpty() || text != text.trimmed())
        return std::nullopt;
    return text;
}

// Absent, of another type, blank and padded texts all end in the same message, which names the
// key. Because fail() never returns, the value is present when it is dereferenced.
QString requiredText(const OrderedJson &object, const char *key)
{
    const auto text = ruledText(member(object, key));
    if (!text)
        fail(QStringLiteral("Missing or invalid ") + QLatin1String(key));
    return *text;
}

// An integer within 1..2^31-1; floats, strings and booleans are not integers.
std::optional<std::int64_t> legalVersionOf(const OrderedJson &value)
{
    // The unsigned form goes first because is_number_integer() is true for it as well, and a value
    // above 2^63-1 read as signed would come out wrong. An unsigned value out of range, such as 0
    // or 2147483648, is refused here and does not fall through.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v >= 1 && v <= std::uint64_t(maxLegalVersion))
            return std::int64_t(v);
        return std::nullopt;
    }
    // Only integers stored as signed get here, so this branch turns away negative numbers such as
    // -1.
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= 1 && v <= maxLegalVersion)
            return v;
    }
    return std::nullopt;
}

// The release's own version wins over the one nested in "remote_update"; a JSON null counts as
// absent in both places. The value is returned whatever its type, so an own version of "3" beside
// a nested 4 is an error for the caller and not a reason to use the 4.
const OrderedJson *unifiedVersionSource(const OrderedJson &release)
{
    const OrderedJson *own = member(release, "legal_version");
    if (own && !own->is_null())
        return own;
    const OrderedJson *remote = member(release, "remote_update");
    if (remote && remote->is_object()) {
        const OrderedJson *nested = member(*remote, "legal_version");
        if (nested && !nested->is_null())
            return nested;
    }
    return nullptr;
}

// The reference leads into the release. An empty list passes here; the callers refuse it through
// their checks after the loop.
const OrderedJson &arrayMember(const OrderedJson &release, const char *key)
{
    const OrderedJson *value = member(release, key);
    if (!value || !value->is_array())
        fail(QStringLiteral("Missing ") + QLatin1String(key));
    return *value;
}

// The entry itself comes back, not a member of it; the key serves only to name the list in the
// message.
const OrderedJson &objectEntry(const OrderedJson &entry, const char *key)
{
    if (!entry.is_object())
        fail(QStringLiteral("Invalid ") + QLatin1String(key) + QStringLiteral(" entry"));
    return entry;
}

} // namespace

// The steps of LegalReleaseBinding::fromJson. Each appends to the binding it is given and looks up
// earlier entries there, so the binding must start empty. A failure leaves it half filled, which
// does no harm while it is a local that the exception discards.
struct LegalReleaseParser
{
    // The eight required texts are stored first because the checks after them read the values back
    // through the binding. The dereference of "effective_at" relies on that order too.
    static void readIdentity(const OrderedJson &release, LegalReleaseBinding &b)
    {
        static constexpr const char *keys[] = {
            "client_release_id", "environment",          "platform",     "channel",
            "legal_release_id",  "required_consent_set", "effective_at", "change_summary"};
        for (const char *key : keys)
            b.m_identity.append({QLatin1String(key), requiredText(release, key)});

        static const QSet<QString> environments{QStringLiteral("test"), QStringLiteral("prod")};
        static const QSet<QString> platforms{QStringLiteral("android"), QStringLiteral("ios"),
                                             QStringLiteral("web"), QStringLiteral("macos"),
                                             QStringLiteral("windows")};
        if (!environments.contains(b.environment()) || !platforms.contains(b.platform()) ||
            !IsoDateTime::parse(*b.identityValue(QStringLiteral("effective_at")),
                                ZonelessTime::Utc)) {
            fail(QStringLiteral("Invalid legal release identity"));
        }

        // A release without a version is accepted and simply gets no such entry, but a version
        // that is present and out of range or of the wrong type fails. It is stored as decimal
        // text, 3 as "3", since the identity list pairs keys with texts.
        if (const OrderedJson *version = unifiedVersionSource(release)) {
            const auto value = legalVersionOf(*version);
            if (!value)
                fail(QStringLiteral("Invalid unified legal version"));
            b.m_identity.append({QStringLiteral("legal_version"), QString::number(*value)});
        }

        // Only an absent key is skipped. One that is present must hold a proper text, so a null or
        // blank "build_id" fails the whole release.
        for (const char *key : {"app_version", "build_id", "effective_notice"}) {
            if (member(release, key))
                b.m_identity.append({QLatin1String(key), requiredText(release, key)});
        }
    }

    // A document is appended only after its own checks, so the duplicate lookup sees just the
    // entries before it.
    static void readDocuments(const OrderedJson &release, LegalReleaseBinding &b)
    {
        for (const auto &entry : arrayMember(release, "documents")) {
            const OrderedJson &object = objectEntry(entry, "documents");
            LegalDocumentBinding doc;
            doc.type = requiredText(object, "type");
            doc.revision = requiredText(object, "revision");
            doc.sha256 = requiredText(object, "sha256");
            doc.asset = requiredText(object, "asset");
            if (!LegalPatterns::isSha256Hex(doc.sha256) ||
                !LegalPatterns::isReleaseAsset(doc.asset))
                fail(QStringLiteral("Invalid document reference"));
            if (b.document(doc.type))
                fail(QStringLiteral("Duplicate legal document"));
            b.m_documents.append(doc);
        }
        // Duplicates were refused above, so a size of two with both types found means exactly
        // these two; a third type fails on the size, and an empty list does as well.
        if (b.m_documents.size() != 2 || !b.document(QStringLiteral("privacy_policy")) ||
            !b.document(QStringLiteral("user_agreement"))) {
            fail(QStringLiteral("Incomplete legal documents"));
        }
    }

    // Purposes keep the order of the list and are unique by id. The flag must be a JSON boolean:
    // 0, 1 and "true" are refused, and so is a missing one.
    static void readPurposes(const OrderedJson &release, LegalReleaseBinding &b)
    {
        for (const auto &entry : arrayMember(release, "purposes")) {
            const OrderedJson &object = objectEntry(entry, "purposes");
            LegalPurposeBinding purpose;
            purpose.id = requiredText(object, "id");
            if (b.purpose(purpose.id))
                fail(QStringLiteral("Invalid legal purpose"));
            const OrderedJson *required = member(object, "required");
            if (!required || !required->is_boolean())
                fail(QStringLiteral("Invalid legal purpose"));
            purpose.required = required->get<bool>();
            purpose.revision = requiredText(object, "revision");
            b.m_purposes.append(purpose);
        }
        // std::any_of over no elements is false, so an empty list fails here along with a list of
        // optional purposes only.
        const bool anyRequired =
            std::any_of(b.m_purposes.begin(), b.m_purposes.end(),
                        [](const LegalPurposeBinding &p) { return p.required; });
        if (!anyRequired)
            fail(QStringLiteral("Missing bootstrap requirement"));
    }
};

// The schema and the approval are settled before any other field is read. The caller gets a
// binding that passed all three steps or an exception, never a partial one.
LegalReleaseBinding LegalReleaseBinding::fromJson(const OrderedJson &release)
{
    if (!release.is_object())
        fail(QStringLiteral("Unapproved legal release"));
    const OrderedJson *schema = member(release, "schema_version");
    const OrderedJson *status = member(release, "status");
    // An integer may be stored as signed or unsigned, depending on how the JSON value was made, so
    // each form is read by its own type. A 1.0 is a float and does not count.
    const bool schemaOne = schema && schema->is_number_integer() &&
                           (schema->is_number_unsigned() ? schema->get<std::uint64_t>() == 1
                                                         : schema->get<std::int64_t>() == 1);
    if (!schemaOne || !status || !status->is_string() || status->get<std::string>() != "approved")
        fail(QStringLiteral("Unapproved legal release"));

    LegalReleaseBinding binding;
    LegalReleaseParser::readIdentity(release, binding);
    LegalReleaseParser::readDocuments(release, binding);
    LegalReleaseParser::readPurposes(release, binding);
    return binding;
}

} // namespace orvat

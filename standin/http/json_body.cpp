/*
 * Turns request bodies into JSON objects and reads checked fields out of them. jsonObjectBody()
 * applies its limits before parsing; Fields then hands out typed members or throws a parameter
 * error naming the field. commandHead() builds on Fields for commands, whose set of keys must
 * match exactly.
 */
#include "json_body.h"

#include "api_error.h"

namespace orvat::standin {

namespace {
// Deepest nesting of arrays and objects, strings skipped; stops counting past
// the limit.
int nestingDepth(const QByteArray &bytes)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    // In [{"a":"[["}] the brackets inside the string are skipped, so the depth is 2. An escaped
    // quote does not end the string. Stray closing brackets can take the depth below zero, but the
    // parser refuses such text.
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxJsonDepth)
                return deepest;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

void checkContentType(const Request &request)
{
    const auto type = request.header("content-type");
    if (!type)
        return; // clients may leave it out; the body must still be JSON
    // Parameters and case are ignored: "Application/JSON; charset=utf-8" passes.
    const QByteArray mime = type->split(';').first().trimmed().toLower();
    if (mime != "application/json")
        throw ApiError::unsupportedMediaType();
}
} // namespace

Json jsonObjectBody(const Request &request)
{
    if (request.body.size() > kMaxJsonBodyBytes)
        throw ApiError::payloadTooLarge();
    checkContentType(request);
    // Done before parsing, so no tree deeper than the limit is built.
    if (nestingDepth(request.body) > kMaxJsonDepth)
        throw ApiError::malformedJson();
    // The last argument turns exceptions off: bad text, an empty body included, gives a discarded
    // value that is checked next.
    Json parsed = Json::parse(request.body.constData(),
                              request.body.constData() + request.body.size(), nullptr, false);
    if (parsed.is_discarded())
        throw ApiError::malformedJson();
    if (!parsed.is_object())
        throw ApiError::invalidParameter(QStringLiteral("请求体必须是 JSON 对象"));
    return parsed;
}

Json optionalJsonObjectBody(const Request &request)
{
    // A blank body skips the content type check as well.
    if (request.body.trimmed().isEmpty())
        return Json::object();
    return jsonObjectBody(request);
}

Fields::Fields(const Json &object, QString owner)
    : m_object(object)
    , m_owner(std::move(owner))
{}

// Returns the error for the caller to throw. With the owner "post" the key "title" is reported as
// "post.title".
ApiError Fields::invalid(const char *key) const
{
    const QString name = m_owner.isEmpty() ? QString::fromLatin1(key)
                                           : m_owner + QLatin1Char('.') + QLatin1String(key);
    return ApiError::invalidParameter(QStringLiteral("参数 %1 缺失或无效").arg(name));
}

const Json *Fields::member(const char *key) const
{
    // An explicit null counts as absent, so has() is false for it and the required readers refuse
    // it.
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

bool Fields::has(const char *key) const
{
    return member(key) != nullptr;
}

QString Fields::text(const char *key, qsizetype maxLength) const
{
    const Json *value = member(key);
    if (!value || !value->is_string())
        throw invalid(key);
    const QString text = toQString(value->get_ref<const std::string &>());
    // The length is in UTF-16 units, so an emoji can count as two or more, unlike in
    // characterCount().
    if (text.isEmpty() || text.size() > maxLength)
        throw invalid(key);
    return text;
}

QString Fields::text(const char *key, const QRegularExpression &pattern) const
{
    const QString value = text(key, 1024);
    // A match anywhere is enough, so a pattern meant for the whole value has to carry its own ^
    // and $.
    if (!pattern.match(value).hasMatch())
        throw invalid(key);
    return value;
}

std::optional<QString> Fields::optionalText(const char *key, qsizetype maxLength) const
{
    // Only an absent or null field gives none; one that is present but empty or of another type is
    // still refused.
    if (!member(key))
        return std::nullopt;
    return text(key, maxLength);
}

bool Fields::flag(const char *key) const
{
    const Json *value = member(key);
    if (!value || !value->is_boolean())
        throw invalid(key);
    return value->get<bool>();
}

// The reference points into the object being read and must not outlive it.
const Json &Fields::object(const char *key) const
{
    const Json *value = member(key);
    if (!value || !value->is_object())
        throw invalid(key);
    return *value;
}

const Json &Fields::array(const char *key, std::size_t maxSize) const
{
    const Json *value = member(key);
    // An empty array passes; only the upper bound is checked.
    if (!value || !value->is_array() || value->size() > maxSize)
        throw invalid(key);
    return *value;
}

const QRegularExpression &uuidPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern;
}

CommandHead commandHead(const Json &body, std::span<const char *const> keys)
{
    for (const char *key : keys) {
        if (!body.contains(key))
            throw ApiError::invalidParameter(QStringLiteral("缺少字段 ") + QString::fromLatin1(key));
    }
    // All keys are present by now, so a differing count means extra ones. This needs `keys` to be
    // free of duplicates.
    if (body.size() != keys.size())
        throw ApiError::invalidParameter(QStringLiteral("命令含有未知字段"));
    const Fields fields(body);
    CommandHead head;
    head.operationId = fields.text("operation_id", uuidPattern());
    const Json &revision = body.at("expected_revision");
    // 1.0 is refused as it is not an integer. An unsigned value above the qint64 range turns
    // negative in the conversion and is refused too.
    if (!revision.is_number_integer() || revision.get<qint64>() < 0)
        throw fields.invalid("expected_revision");
    head.expectedRevision = revision.get<qint64>();
    // Only its length is checked here; telling the kinds apart is left to the caller.
    head.kind = fields.text("kind", 32);
    return head;
}

} // namespace orvat::standin

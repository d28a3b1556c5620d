#pragma once

#include "api_error.h"
#include "framework/json/json.h"
#include "request.h"

#include <QRegularExpression>
#include <QString>
#include <optional>
#include <span>

namespace orvat::standin {

// Limits of a JSON request body.
inline constexpr qsizetype kMaxJsonBodyBytes = 256 * 1024;
inline constexpr int kMaxJsonDepth = 32;

// The body as a JSON object. Refuses (ApiError) a body over the size limit
// (413), a content type other than JSON (415), malformed or too deeply nested
// JSON (400 40000) and anything but an object (400 40001). The depth is checked
// before parsing, so no input can exhaust the stack.
Json jsonObjectBody(const Request &request);
// As jsonObjectBody, but an empty body reads as an empty object.
Json optionalJsonObjectBody(const Request &request);

// Reads the members of one JSON object and refuses a missing or ill-typed one
// with 400 40001 naming it. Texts are taken as sent (not trimmed).
class Fields
{
public:
    // `owner` prefixes member names in messages ("auth.phone").
    explicit Fields(const Json &object, QString owner = {});

    // A string of 1 to `maxLength` characters.
    QString text(const char *key, qsizetype maxLength = 256) const;
    // As text, and it must match `pattern` entirely.
    QString text(const char *key, const QRegularExpression &pattern) const;
    // Absent or null gives nothing; otherwise as text.
    std::optional<QString> optionalText(const char *key, qsizetype maxLength = 256) const;
    // Must be true or false.
    bool flag(const char *key) const;
    const Json &object(const char *key) const;
    const Json &array(const char *key, std::size_t maxSize) const;
    bool has(const char *key) const;

    // The refusal naming `key`.
    ApiError invalid(const char *key) const;

private:
    const Json *member(const char *key) const;

    const Json &m_object;
    QString m_owner;
};

// A lower-case UUID text of 36 characters.
const QRegularExpression &uuidPattern();

// What every revisioned command (of an account's appearance, of its bookmark
// groups) starts with: the client's id of the operation, the revision it saw
// and what the command does.
struct CommandHead
{
    QString operationId;
    qint64 expectedRevision = 0;
    QString kind;
};

// Reads the head of a command body whose members are exactly `keys`, each
// present (null allowed): a missing one is refused as "缺少字段 <key>", any
// other as "命令含有未知字段"; then `operation_id` must be a UUID,
// `expected_revision` an integer of at least 0 and `kind` a text of up to 32
// characters (400 40001 naming it).
CommandHead commandHead(const Json &body, std::span<const char *const> keys);

} // namespace orvat::standin

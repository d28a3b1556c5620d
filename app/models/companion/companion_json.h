#pragma once

// The JSON rules every companion record reads by: lenient about values (a
// wrong-typed number is the fallback, a bad instant none, a bad flag false),
// strict about identity and structure (a record without its id, or a list
// that is no array, fails the whole answer).

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "framework/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvat {

// A companion answer that breaks an identity, structure or validity rule. Its
// message is the text users see ("服务数据缺少标识", "服务列表格式异常", ...),
// which the companion client passes on as the failure's message.
class CompanionFormatException : public FormatException
{
public:
    using FormatException::FormatException;
};

// The member `key` of `object`; null when it is missing or `object` is no object.
const Json &companionField(const Json &object, const char *key);

// "" for null, otherwise the value's text form (a number as its decimal text).
QString companionText(const Json &value);
// An integer as it is; otherwise the text form read as a decimal integer;
// `fallback` when that fails (so null, "abc", 12.5 and 12.0 give it).
qint64 companionInt(const Json &value, qint64 fallback = 0);
// The text form read as an ISO-8601 instant, in UTC; none when it does not
// parse. A text without an offset is taken as UTC, never as the device's zone.
std::optional<QDateTime> companionDate(const Json &value);
// The text form of `id`; missing, null or empty fails with "服务数据缺少标识".
QString companionId(const Json &object);
// The string elements of an array, in order; anything else gives none.
QStringList companionActions(const Json &value);
// `workflow`, "scheduled_service_v1" when empty.
QString companionWorkflow(const Json &object);
// `service_type`, "shanghai_disney" when empty.
QString companionServiceType(const Json &object);
// `allowed_actions` of an order of the one workflow this client knows; none
// for any other workflow.
QStringList companionOrderActions(const Json &object);

inline const QString kCompanionScheduledWorkflow = QStringLiteral("scheduled_service_v1");
inline const QString kCompanionMissingId = QStringLiteral("服务数据缺少标识");

// `timezone`, "Asia/Shanghai" when empty.
QString companionTimezone(const Json &object);

// The member readings the record tables use.
// companionText, companionInt and companionDate of a member.
QString companionTextAt(const Json &object, const char *key);
qint64 companionIntAt(const Json &object, const char *key, qint64 fallback = 0);
std::optional<QDateTime> companionDateAt(const Json &object, const char *key);
// True only for the JSON boolean true.
bool companionBool(const Json &object, const char *key);
// None when missing or null, otherwise companionInt.
std::optional<qint64> companionOptionalInt(const Json &object, const char *key);
// None when missing or null, otherwise the text form.
std::optional<QString> companionOptionalText(const Json &object, const char *key);
// None when missing or null, otherwise the text form read as an integer (none
// when that fails): the money of records where an unreadable amount must not
// read as zero.
std::optional<qint64> companionOptionalParsedInt(const Json &object, const char *key);

// A missing or null member gives an empty list; an array is read element by
// element (a non-object element fails the whole record); anything else fails.
template <typename Decoder>
auto companionList(const Json &object, const char *key, Decoder &&decode)
    -> QList<std::decay_t<std::invoke_result_t<Decoder &, const Json &>>>
{
    const Json &value = companionField(object, key);
    if (value.is_null())
        return {};
    return ApiDecoders::list(
        value, [&decode](const Json &element) { return decode(ApiDecoders::object(element)); });
}

// A nested record when the member is an object, else none.
template <typename Decoder>
auto companionNested(const Json &object, const char *key, Decoder &&decode)
    -> std::optional<std::decay_t<std::invoke_result_t<Decoder &, const Json &>>>
{
    const Json &value = companionField(object, key);
    if (!value.is_object())
        return std::nullopt;
    return decode(value);
}

} // namespace orvat

/*
 * Turns the service's answer about one report into a ReportRecord and maps its status to a label.
 * Each field is read through text(), where a missing member becomes an empty string. Only the id
 * is strict: without a usable one the whole record is refused, while other gaps leave blank
 * fields.
 */
#include "report_record.h"

#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/models/feed/feed_json_readers.h"

namespace orvat {

namespace {

QString text(const Json &object, const char *key)
{
    const Json *value = feedjson::member(object, key);
    return value ? jsonValueText(*value) : QString();
}

std::optional<QDateTime> time(const Json &object, const char *key)
{
    const QString value = text(object, key).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // Tries the format with milliseconds first, then the plain one; a text neither accepts gives
    // no time rather than an error.
    QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(value, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

ReportRecord ReportRecord::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    bool ok = false;
    // An empty text also clears `ok`, so a missing id, "12a" and "1.5" all end in the same
    // exception instead of passing as 0.
    const qint64 id = text(object, "id").trimmed().toLongLong(&ok);
    if (!ok)
        throw FormatException(QStringLiteral("举报记录缺少有效的编号"));
    ReportRecord record;
    record.id = id;
    record.status = text(object, "status");
    record.reasonCode = text(object, "reason_code");
    record.reasonNote = text(object, "reason_note");
    record.decisionReasonNote = text(object, "decision_reason_note");
    record.createdAt = time(object, "created_at");
    record.handledAt = time(object, "handled_at");
    return record;
}

QString reportStatusLabel(const QString &status)
{
    if (status == QLatin1String("pending") || status == QLatin1String("processing"))
        return QStringLiteral("处理中");
    if (status == QLatin1String("accepted"))
        return QStringLiteral("举报已处理");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("举报未被采纳");
    // Also the answer for an empty status, which is what fromJson stores when the member is
    // missing.
    return QStringLiteral("状态待更新");
}

} // namespace orvat

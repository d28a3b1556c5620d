/*
 * Reads members of JSON objects under one set of rules for the record decoders. companionField
 * finds the member and turns absence into null, the value readers convert it, and the variants
 * taking a key combine both steps. Unusable values mostly become a fallback or none, while
 * companionId throws.
 */
#include "companion_json.h"

#include <limits>

namespace orvat {

namespace {

// The text must be a decimal integer that fits: "", "12.5" and overflowing digits give none.
std::optional<qint64> parseDecimal(const QString &text)
{
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

std::optional<qint64> exactInteger(const Json &value)
{
    // Unsigned values are tested first because is_number_integer is true for them too, and reading
    // one above the qint64 maximum as signed would turn it negative.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

} // namespace

const Json &companionField(const Json &object, const char *key)
{
    // Static, so the returned reference outlives the call. A found member is a reference into
    // `object`, which must therefore outlive its use.
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QString companionText(const Json &value)
{
    return jsonValueText(value);
}

qint64 companionInt(const Json &value, qint64 fallback)
{
    // An integer beyond the qint64 range takes the fallback here and is not tried as text.
    if (value.is_number_integer())
        return exactInteger(value).value_or(fallback);
    if (value.is_null())
        return fallback;
    return parseDecimal(jsonValueText(value)).value_or(fallback);
}

std::optional<QDateTime> companionDate(const Json &value)
{
    const QString text = companionText(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // Text without an offset parses as local time. Relabelling it keeps the clock fields, so 10:00
    // stays 10:00 UTC; it has to come before toUTC, which would otherwise shift by the device's
    // offset.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeSpec(Qt::UTC);
    return parsed.toUTC();
}

QString companionId(const Json &object)
{
    const QString id = companionText(companionField(object, "id"));
    // A numeric id passes as its decimal text, so 42 becomes "42".
    if (id.isEmpty())
        throw CompanionFormatException(kCompanionMissingId);
    return id;
}

QStringList companionActions(const Json &value)
{
    QStringList actions;
    if (!value.is_array())
        return actions;
    for (const Json &element : value) {
        // Other elements are skipped without failing the list: ["pay", 1] gives just "pay".
        if (element.is_string())
            actions.append(toQString(element.get_ref<const std::string &>()));
    }
    return actions;
}

QString companionWorkflow(const Json &object)
{
    const QString workflow = companionText(companionField(object, "workflow"));
    return workflow.isEmpty() ? kCompanionScheduledWorkflow : workflow;
}

QString companionServiceType(const Json &object)
{
    const QString type = companionText(companionField(object, "service_type"));
    return type.isEmpty() ? QStringLiteral("shanghai_disney") : type;
}

QStringList companionOrderActions(const Json &object)
{
    // companionWorkflow fills in the scheduled workflow when the member is missing, so such an
    // order keeps its actions.
    if (companionWorkflow(object) != kCompanionScheduledWorkflow)
        return {};
    return companionActions(companionField(object, "allowed_actions"));
}

QString companionTimezone(const Json &object)
{
    const QString zone = companionTextAt(object, "timezone");
    return zone.isEmpty() ? QStringLiteral("Asia/Shanghai") : zone;
}

QString companionTextAt(const Json &object, const char *key)
{
    return companionText(companionField(object, key));
}

qint64 companionIntAt(const Json &object, const char *key, qint64 fallback)
{
    return companionInt(companionField(object, key), fallback);
}

std::optional<QDateTime> companionDateAt(const Json &object, const char *key)
{
    return companionDate(companionField(object, key));
}

bool companionBool(const Json &object, const char *key)
{
    const Json &value = companionField(object, key);
    return value.is_boolean() && value.get<bool>();
}

std::optional<qint64> companionOptionalInt(const Json &object, const char *key)
{
    const Json &value = companionField(object, key);
    if (value.is_null())
        return std::nullopt;
    // A present but unreadable value such as "abc" gives 0, not none; companionOptionalParsedInt
    // keeps the two apart.
    return companionInt(value);
}

std::optional<QString> companionOptionalText(const Json &object, const char *key)
{
    const Json &value = companionField(object, key);
    if (value.is_null())
        return std::nullopt;
    return companionText(value);
}

std::optional<qint64> companionOptionalParsedInt(const Json &object, const char *key)
{
    const Json &value = companionField(object, key);
    if (value.is_null())
        return std::nullopt;
    // An integer too large for qint64 gives none, the same result as unreadable text below.
    if (value.is_number_integer())
        return exactInteger(value);
    return parseDecimal(jsonValueText(value));
}

} // namespace orvat

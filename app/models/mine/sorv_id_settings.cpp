/*
 * Builds a settings record from JSON field by field and checks the form of an id. The number, flag
 * and time fields each pass a type test first, so a wrong type there leaves the default instead of
 * failing. Input that is no object is read as an empty one.
 */
#include "sorv_id_settings.h"

#include "mine_json_values.h"

#include <QRegularExpression>
#include <cmath>

namespace orvat {

namespace {

// A number rounded down, or `fallback` when the value is none.
qint64 wholeNumber(const Json &object, const char *key, qint64 fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    // An unsigned value above the largest qint64 would turn negative in the conversion, so it
    // gives the fallback.
    if (it->is_number_integer())
        return it->is_number_unsigned() && it->get<quint64>() > quint64(INT64_MAX)
                   ? fallback
                   : it->get<qint64>();
    if (it->is_number_float()) {
        const double value = std::floor(it->get<double>());
        // Within 9.0e15 a double still holds whole numbers exactly and the cast fits; NaN,
        // infinity and larger values give the fallback. 2.7 becomes 2, -0.5 becomes -1.
        if (!std::isfinite(value) || std::abs(value) > 9.0e15)
            return fallback;
        return qint64(value);
    }
    return fallback;
}

} // namespace

SorvIdSettings SorvIdSettings::fromJson(const Json &data)
{
    static const Json empty = Json::object();
    const Json &object = data.is_object() ? data : empty;
    SorvIdSettings settings;
    settings.sorvId = mine_json::textOr(object, "sorv_id", QString());
    const auto canChange = object.find("can_change");
    settings.canChange = canChange != object.end() && canChange->is_boolean() &&
                         canChange->get<bool>();
    settings.cooldownDays = wholeNumber(object, "cooldown_days", 180);
    settings.profileVersion = wholeNumber(object, "profile_version", 0);
    const auto next = object.find("next_change_at");
    if (next != object.end() && next->is_string()) {
        const QDateTime at = QDateTime::fromString(toQString(next->get_ref<const std::string &>()),
                                                   Qt::ISODateWithMs);
        if (at.isValid())
            settings.nextChangeAt = at;
    }
    return settings;
}

bool isValidSorvId(const QString &sorvId)
{
    // The bounds 5 and 19 count only what follows the first letter, so they stand one below the
    // full length.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{5,19}$"));
    return rule.match(sorvId).hasMatch();
}

} // namespace orvat

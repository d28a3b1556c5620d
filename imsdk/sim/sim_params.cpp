/*
 * Checks and converts the members of one JSON call object, throwing SimBadParam with the key at
 * the first mismatch. Getters look members up through member(), which treats a missing member and
 * a JSON null alike; required getters turn that into an error, while optional ones return nullopt
 * or a fallback. The object is held by reference, so it must outlive the reader.
 */
#include "sim_params.h"

namespace orvat {

SimBadParam::SimBadParam(const char *name)
    : std::runtime_error(std::string("invalid parameter ") + name)
    , m_name(QString::fromLatin1(name))
{}

SimParams::SimParams(const Json &params)
    : m_params(params)
{
    // Later lookups rely on this check: an array or a bare value is refused here under the name
    // "params".
    if (!m_params.is_object())
        throw SimBadParam("params");
}

const Json *SimParams::member(const char *key) const
{
    const auto it = m_params.find(key);
    if (it == m_params.end() || it->is_null())
        return nullptr;
    // Points into the caller's object, so it is valid only while that object is unchanged.
    return &*it;
}

QString SimParams::text(const char *key, qsizetype maxLength) const
{
    const auto value = optionalText(key, maxLength);
    if (!value)
        throw SimBadParam(key);
    return *value;
}

std::optional<QString> SimParams::optionalText(const char *key, qsizetype maxLength) const
{
    const Json *value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw SimBadParam(key);
    QString text = QString::fromStdString(value->get<std::string>());
    // Length counts UTF-16 units, so one emoji outside the basic plane uses 2. An empty string is
    // accepted.
    if (text.size() > maxLength)
        throw SimBadParam(key);
    return text;
}

qint64 SimParams::integer(const char *key, qint64 min, qint64 max) const
{
    const auto value = optionalInteger(key, min, max);
    if (!value)
        throw SimBadParam(key);
    return *value;
}

std::optional<qint64> SimParams::optionalInteger(const char *key, qint64 min, qint64 max) const
{
    const Json *value = member(key);
    if (!value)
        return std::nullopt;
    // Unsigned values are compared before the conversion, which would turn 18446744073709551615
    // into -1 and let it pass a range such as -1 to 100. A float such as 1.0 is refused too.
    if (!value->is_number_integer() ||
        (value->is_number_unsigned() && value->get<quint64>() > quint64(max)))
        throw SimBadParam(key);
    const qint64 number = value->get<qint64>();
    if (number < min || number > max)
        throw SimBadParam(key);
    return number;
}

bool SimParams::boolean(const char *key, bool fallback) const
{
    const Json *value = member(key);
    if (!value)
        return fallback;
    // The fallback covers only missing or null; 0 or "true" throws.
    if (!value->is_boolean())
        throw SimBadParam(key);
    return value->get<bool>();
}

QStringList SimParams::textList(const char *key, qsizetype maxItems, qsizetype maxLength) const
{
    const Json *value = member(key);
    // An empty array passes, but null does not. Order and duplicates are kept, and one bad entry
    // fails the whole list.
    if (!value || !value->is_array() || qsizetype(value->size()) > maxItems)
        throw SimBadParam(key);
    QStringList out;
    for (const auto &entry : *value) {
        if (!entry.is_string())
            throw SimBadParam(key);
        QString text = QString::fromStdString(entry.get<std::string>());
        if (text.size() > maxLength)
            throw SimBadParam(key);
        out.append(text);
    }
    return out;
}

std::optional<QList<qint64>> SimParams::optionalIntegerList(const char *key,
                                                            qsizetype maxItems) const
{
    const Json *value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->is_array() || qsizetype(value->size()) > maxItems)
        throw SimBadParam(key);
    QList<qint64> out;
    for (const auto &entry : *value) {
        // Entries may take any qint64 value; a larger unsigned one would wrap, so it throws.
        if (!entry.is_number_integer() ||
            (entry.is_number_unsigned() && entry.get<quint64>() > quint64(INT64_MAX)))
            throw SimBadParam(key);
        out.append(entry.get<qint64>());
    }
    return out;
}

Json SimParams::array(const char *key, qsizetype maxItems) const
{
    const Json *value = member(key);
    if (!value || !value->is_array() || qsizetype(value->size()) > maxItems)
        throw SimBadParam(key);
    // Only the array and its size are checked; the caller must check the entries of this copy.
    return *value;
}

std::optional<Json> SimParams::optionalObject(const char *key) const
{
    const Json *value = member(key);
    if (!value)
        return std::nullopt;
    if (!value->is_object())
        throw SimBadParam(key);
    return *value;
}

} // namespace orvat

/*
 * Keeps one JSON object and reads its members by key, giving nullopt for what is missing or of the
 * wrong type. The type is tested before each conversion, since a mismatched get would throw.
 */
#include "json_model.h"

#include <limits>

namespace orvat {

JsonModel::JsonModel()
    : m_json(Json::object())
{}

// The condition is evaluated before the move, so the type test still sees the whole value.
JsonModel::JsonModel(Json json)
    : m_json(json.is_object() ? std::move(json) : Json::object())
{}

bool JsonModel::hasMember(const char *key) const
{
    return m_json.contains(key);
}

std::optional<QString> JsonModel::stringMember(const char *key) const
{
    const auto it = m_json.find(key);
    if (it == m_json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> JsonModel::intMember(const char *key) const
{
    const auto it = m_json.find(key);
    if (it == m_json.end())
        return std::nullopt;
    // Tested first because is_number_integer is also true for unsigned values. 9223372036854775808
    // is one above the qint64 maximum and reads as absent instead of wrapping to a negative
    // number.
    if (it->is_number_unsigned()) {
        const auto value = it->get<quint64>();
        if (value > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value);
    }
    if (it->is_number_integer())
        return it->get<qint64>();
    return std::nullopt;
}

std::optional<bool> JsonModel::boolMember(const char *key) const
{
    const auto it = m_json.find(key);
    if (it == m_json.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

std::optional<Json> JsonModel::objectMember(const char *key) const
{
    const auto it = m_json.find(key);
    if (it == m_json.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

std::optional<Json> JsonModel::arrayMember(const char *key) const
{
    const auto it = m_json.find(key);
    if (it == m_json.end() || !it->is_array())
        return std::nullopt;
    return *it;
}

std::optional<QStringList> JsonModel::stringListMember(const char *key) const
{
    const auto array = arrayMember(key);
    if (!array)
        return std::nullopt;
    // ["a", 1, "b"] gives a and b; an array without strings gives an empty list, not nullopt.
    QStringList out;
    for (const auto &entry : *array) {
        if (entry.is_string())
            out.append(QString::fromStdString(entry.get<std::string>()));
    }
    return out;
}

} // namespace orvat

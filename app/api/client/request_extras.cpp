/*
 * Looks up and merges the per-request values, with typed reads that treat a wrong type like a
 * missing key.
 */
#include "request_extras.h"

namespace orvat {

const nlohmann::json *RequestExtras::find(const QString &key) const
{
    // The pointer leads into the hash, so use it before the extras change.
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? nullptr : &it.value();
}

bool RequestExtras::isTrue(const QString &key) const
{
    const auto *value = find(key);
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<qint64> RequestExtras::integer(const QString &key) const
{
    const auto *value = find(key);
    // 5 is accepted, 5.0 and "5" are not.
    if (!value || !value->is_number_integer())
        return std::nullopt;
    return value->get<qint64>();
}

void RequestExtras::merge(const RequestExtras &other)
{
    for (auto it = other.m_values.cbegin(); it != other.m_values.cend(); ++it)
        m_values.insert(it.key(), it.value());
}

} // namespace orvat

#pragma once

#include "framework/json/json.h"

#include <QString>
#include <optional>

namespace orvat::standin {

// Readers of a JSON document the stand-in stored itself (an order with its
// payments, a change, a creator's tool state): a member that is absent, null
// or of another type reads as nothing, or as the fallback. Request bodies are
// read with Fields instead, which refuses what is missing; only a control
// request's optional members read this way.

inline qint64 integerOf(const Json &object, const char *key, qint64 fallback = 0)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<qint64>() : fallback;
}

inline std::optional<qint64> optionalOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

inline QString textOf(const Json &object, const char *key, const QString &fallback = {})
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? toQString(it->get<std::string>()) : fallback;
}

inline bool flagOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

} // namespace orvat::standin

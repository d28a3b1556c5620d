#pragma once

#include "imsdk/model/v2tim_results.h"
#include "sdk_core.h"

#include <functional>

// How the managers turn a RawResult into the typed answer of a call. A
// successful answer whose data lacks the expected member answers without data
// (the caller reads it as absent), never with an error.

namespace orvat::sdkresult {

inline QCoro::Task<V2TimCallback> plain(QCoro::Task<RawResult> raw)
{
    const RawResult result = co_await raw;
    co_return V2TimCallback{result.code, result.desc};
}

template <typename T>
QCoro::Task<V2TimValueCallback<T>> value(QCoro::Task<RawResult> raw,
                                         std::function<std::optional<T>(const Json &)> convert)
{
    const RawResult result = co_await raw;
    V2TimValueCallback<T> out;
    out.code = result.code;
    out.desc = result.desc;
    if (result.code == 0 || !result.data.is_null())
        out.data = convert(result.data);
    co_return out;
}

// The data itself as a model.
template <typename T> std::optional<T> model(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    return T(data);
}

// A member of the data as a model.
template <typename T> std::function<std::optional<T>(const Json &)> member(const char *key)
{
    return [key](const Json &data) -> std::optional<T> {
        if (!data.is_object())
            return std::nullopt;
        const auto it = data.find(key);
        if (it == data.end() || !it->is_object())
            return std::nullopt;
        return T(*it);
    };
}

// A member of the data as a list of models; entries that are not objects are left out.
template <typename T> std::function<std::optional<QList<T>>(const Json &)> list(const char *key)
{
    return [key](const Json &data) -> std::optional<QList<T>> {
        if (!data.is_object())
            return std::nullopt;
        const auto it = data.find(key);
        if (it == data.end() || !it->is_array())
            return std::nullopt;
        QList<T> out;
        for (const auto &entry : *it) {
            if (entry.is_object())
                out.append(T(entry));
        }
        return out;
    };
}

} // namespace orvat::sdkresult

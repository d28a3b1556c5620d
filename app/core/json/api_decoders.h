#pragma once

#include "app/core/errors/format_exception.h"

#include <QList>
#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

namespace orvat {

// The strict helpers every model decoder starts from. Each fails with a
// FormatException; lenient readings belong to the models' own decoders.
class ApiDecoders
{
public:
    // A JSON object, else "响应 data 必须是 JSON 对象".
    static const nlohmann::json &object(const nlohmann::json &value);

    // Each element through `item`, in order; a non-array fails with
    // "响应 data 必须是 JSON 数组".
    template <typename ItemDecoder>
    static auto list(const nlohmann::json &value, ItemDecoder &&item)
        -> QList<std::decay_t<std::invoke_result_t<ItemDecoder &, const nlohmann::json &>>>
    {
        if (!value.is_array())
            throw FormatException(notAListText());
        QList<std::decay_t<std::invoke_result_t<ItemDecoder &, const nlohmann::json &>>> out;
        out.reserve(static_cast<qsizetype>(value.size()));
        for (const auto &element : value)
            out.append(item(element));
        return out;
    }

    // An integer, a number with a fraction (truncated toward zero) or a text
    // holding an integer, else "响应 data 必须是整数".
    static qint64 integer(const nlohmann::json &value);

    // The same reading without failing: nothing when the value is no integer.
    static std::optional<qint64> tryInteger(const nlohmann::json &value);

private:
    static QString notAListText();
};

} // namespace orvat

#pragma once

// Replies whose envelope `data` a caller reads straight from the bytes with a
// JsonReader: a large reply read into one record builds no JSON document.

#include "framework/json/json_reader.h"

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

namespace orvat {

// The members of a successful envelope (an object whose `code` is the integer
// 0) but its `data`, which is checked and left in the bytes. Nothing for any
// other body, which the failure paths want parsed whole.
std::optional<nlohmann::json> successfulEnvelopeWithoutData(const QByteArray &body);

// Runs `read` on the envelope's `data` in `body`, the reader standing at it: on
// null when the member is absent, on the last when repeated, as parsing the
// whole body would keep it. `read` reads or skips exactly that one value.
template <typename Read>
std::decay_t<std::invoke_result_t<Read &, JsonReader &>> readEnvelopeData(const QByteArray &body,
                                                                          Read &read)
{
    using T = std::decay_t<std::invoke_result_t<Read &, JsonReader &>>;
    std::optional<T> result;
    JsonReader reader(body);
    reader.beginObject();
    std::string key;
    while (reader.nextMember(key)) {
        if (key == "data")
            result.emplace(read(reader));
        else
            reader.skipValue();
    }
    reader.finish();
    if (!result) {
        JsonReader absent(QByteArrayView("null"));
        result.emplace(read(absent));
    }
    return std::move(*result);
}

} // namespace orvat

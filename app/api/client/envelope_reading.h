#pragma once

// Replies whose envelope `data` a caller reads straight from the bytes with a
// JsonReader: a large reply read into one record builds no JSON document, and
// the envelope is checked in the same pass over the bytes.

#include "framework/json/json_reader.h"
#include "http_request.h"

#include <QByteArray>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

namespace orvat {

// The members of a successful envelope (an object whose `code` is the integer
// 0) but its `data`, which is checked and left in the bytes. Nothing for any
// other body, which the failure paths want parsed whole.
std::optional<nlohmann::json> successfulEnvelopeWithoutData(const QByteArray &body);

// The same in one pass that also hands `data` to `readData` (every occurrence
// in order; once on null after the pass when the member is absent from a
// successful envelope). What it read counts only when an envelope comes back.
// When `readData` gives up, a second pass that skips `data` tells whether
// the envelope succeeded.
std::optional<nlohmann::json> readSuccessfulEnvelope(const QByteArray &body,
                                                     const EnvelopeDataReader &readData);

// What a reader made of a reply's `data` in that pass: the last value, or the
// failure that ended the reading.
template <typename T> struct EnvelopeDataRead
{
    std::optional<T> value;
    std::exception_ptr failure;

    // A pass's reader that writes into `slot`.
    template <typename Read>
    static EnvelopeDataReader into(std::shared_ptr<EnvelopeDataRead> slot, Read read)
    {
        return [slot = std::move(slot), read = std::move(read)](JsonReader &data) mutable {
            slot->value.reset();
            slot->failure = nullptr;
            try {
                slot->value.emplace(read(data));
            } catch (...) {
                slot->failure = std::current_exception();
                throw;
            }
        };
    }

    // The value read, or its failure thrown again.
    T take()
    {
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*value);
    }
};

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

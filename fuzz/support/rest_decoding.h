#pragma once

// A decoder of REST replies either gives its record or fails with an error
// the REST client turns into the ApiException users see (its texts for a
// malformed or wrongly typed reply). Anything else it throws would reach a
// screen as an unexpected failure, or end a coroutine nobody catches.

#include "app/api/client/network_client.h"
#include "app/core/errors/api_exception.h"
#include "framework/json/json.h"
#include "fuzz/support/fuzz_check.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace orvat::fuzz {

// `decode()`'s record, or nothing when it failed as the client reports;
// `decoder` names it when it fails otherwise.
template <typename Decode>
auto decodeLikeTheClient(const char *decoder, Decode &&decode)
    -> std::optional<std::invoke_result_t<Decode &>>
{
    try {
        return decode();
    } catch (...) {
        try {
            NetworkClient::rethrowDecodeFailure(std::current_exception());
        } catch (const ApiException &) {
            return std::nullopt;
        } catch (const std::exception &e) {
            fail(std::string(decoder) + " fails only as the REST client reports, not with " +
                 typeid(e).name() + ": " + e.what());
        } catch (...) {
            fail(std::string(decoder) + " fails only as the REST client reports");
        }
    }
    return std::nullopt;
}

// One decoder of a table that a harness runs on every input.
struct NamedDecoder
{
    const char *name;
    std::function<void(const Json &)> run;
};

template <typename Decode> NamedDecoder restDecoder(const char *name, Decode decode)
{
    return {name, [name, decode](const Json &data) {
                decodeLikeTheClient(name, [&] { return decode(data); });
            }};
}

// The input as a reply's data: decoders are handed only what parses.
inline std::optional<Json> inputAsJson(const std::uint8_t *data, std::size_t size)
{
    return tryParseJson(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
}

// Runs every decoder of `table` on the input's data.
inline void runDecoders(const std::vector<NamedDecoder> &table, const std::uint8_t *data,
                        std::size_t size)
{
    const std::optional<Json> value = inputAsJson(data, size);
    if (!value)
        return;
    for (const NamedDecoder &decoder : table)
        decoder.run(*value);
}

} // namespace orvat::fuzz

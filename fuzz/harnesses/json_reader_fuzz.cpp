// The pull reader (JsonReader) against the whole-text parser (parseJson).
//
// Input: any bytes, read as JSON text.
// Invariants:
// - neither reader crashes or trips a sanitizer, whatever the bytes;
// - both give the same verdict: each accepts exactly the text the other does,
//   and each refuses with JsonFormatError and nothing else;
// - on accepted text, a walk of the pull reader builds the same value as
//   parseJson, its strings compared as QStrings, which is how the app takes
//   them either way (tryParseJson and parseOrderedJson agree too), and
//   skipping the value whole accepts it as well;
// - the value written back with toJsonBytes parses to the same value.

#include "framework/json/json.h"
#include "framework/json/json_reader.h"
#include "fuzz/support/fuzz_check.h"
#include "tests/framework/json/json_reader_walk.h"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace orvat;

namespace {

// A scalar's text as the reader stepped past it, read by the whole-text
// parser: the two must agree on what that text is.
Json scalar(JsonReader &reader)
{
    const QByteArrayView text = reader.skipValue();
    std::optional<Json> value = tryParseJson(text.toByteArray());
    fuzz::check(value.has_value(), "a scalar the pull reader passes is one parseJson reads");
    return std::move(*value);
}

// The value with its strings as the app holds them: QString conversions drop
// a leading U+FEFF, whichever reader the text came through.
Json asQStrings(const Json &value)
{
    if (value.is_string())
        return toStdString(toQString(value.get<std::string>()));
    if (value.is_array() || value.is_object()) {
        Json copy = value;
        for (auto &element : copy)
            element = asQStrings(element);
        return copy;
    }
    return value;
}

std::optional<Json> parsedWhole(const QByteArray &text)
{
    try {
        return parseJson(text);
    } catch (const JsonFormatError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *chars = reinterpret_cast<const char *>(data);
    // Not copied: the sanitizer sees a read past the input's last byte.
    const QByteArray text = QByteArray::fromRawData(chars, qsizetype(size));
    const QByteArrayView view(chars, qsizetype(size));

    const std::optional<Json> whole = parsedWhole(text);
    const std::optional<Json> pull = test::readWholeJson(view, scalar);
    fuzz::check(whole.has_value() == pull.has_value(),
                "the pull reader and parseJson accept the same texts");
    fuzz::check(test::skipsWholeJson(view) == whole.has_value(),
                "skipping a value accepts the texts parseJson accepts");
    fuzz::check(tryParseJson(text).has_value() == whole.has_value(),
                "tryParseJson accepts the texts parseJson accepts");
    fuzz::check(tryParseOrderedJson(text).has_value() == whole.has_value(),
                "the ordered parser accepts the texts parseJson accepts");
    if (!whole)
        return 0;

    fuzz::check(*pull == asQStrings(*whole), "the pull reader reads the value parseJson reads");
    const std::optional<Json> again = parsedWhole(toJsonBytes(*whole));
    fuzz::check(again && *again == *whole, "a value written back parses to itself");
    return 0;
}

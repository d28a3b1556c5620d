#pragma once

// A whole value read back through JsonReader, for checking the reader against
// parseJson: the reader's tests and the fuzz harnesses of JSON text (header
// only, so a fuzz build without the tests includes it too).
//
//   std::optional<Json> read = test::readWholeJson(text);
//   EXPECT_EQ(read.has_value(), test::skipsWholeJson(text));

#include "framework/json/json.h"
#include "framework/json/json_reader.h"

#include <QByteArrayView>
#include <cstdlib>
#include <optional>
#include <string>

namespace orvat::test {

// A number, boolean or null read by parseJson from the text the reader steps
// past.
struct ScalarByParseJson
{
    Json operator()(JsonReader &reader) const
    {
        return parseJson(reader.skipValue().toByteArray());
    }
};

// The value at the reader, rebuilt through the reader's own calls: strings
// and keys as it decodes them, the other scalars by `scalar`.
template <typename ReadScalar = ScalarByParseJson>
Json rebuildJson(JsonReader &reader, const ReadScalar &scalar = {})
{
    switch (reader.peek()) {
    case JsonReader::Kind::Object: {
        Json object = Json::object();
        reader.beginObject();
        std::string key;
        while (reader.nextMember(key))
            object[key] = rebuildJson(reader, scalar);
        return object;
    }
    case JsonReader::Kind::Array: {
        Json array = Json::array();
        reader.beginArray();
        while (reader.nextElement())
            array.push_back(rebuildJson(reader, scalar));
        return array;
    }
    case JsonReader::Kind::String:
        return toStdString(reader.readString());
    case JsonReader::Kind::Number:
    case JsonReader::Kind::Boolean:
    case JsonReader::Kind::Null:
        return scalar(reader);
    }
    std::abort(); // peek answers one of its kinds
}

// The whole text's value as the reader rebuilds it, or nothing when the
// reader refuses the text with JsonFormatError.
template <typename ReadScalar = ScalarByParseJson>
std::optional<Json> readWholeJson(QByteArrayView text, const ReadScalar &scalar = {})
{
    try {
        JsonReader reader(text);
        Json value = rebuildJson(reader, scalar);
        reader.finish();
        return value;
    } catch (const JsonFormatError &) {
        return std::nullopt;
    }
}

// Whether the reader takes the text as one value skipped whole.
inline bool skipsWholeJson(QByteArrayView text)
{
    try {
        JsonReader reader(text);
        reader.skipValue();
        reader.finish();
        return true;
    } catch (const JsonFormatError &) {
        return false;
    }
}

} // namespace orvat::test

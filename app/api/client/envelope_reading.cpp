#include "envelope_reading.h"

namespace orvat {

std::optional<nlohmann::json> successfulEnvelopeWithoutData(const QByteArray &body)
{
    try {
        JsonReader reader(body);
        if (reader.peek() != JsonReader::Kind::Object)
            return std::nullopt;
        nlohmann::json envelope = nlohmann::json::object();
        reader.beginObject();
        std::string key;
        while (reader.nextMember(key)) {
            const QByteArrayView value = reader.skipValue();
            if (key != "data")
                envelope[key] = parseJson(value.toByteArray());
        }
        reader.finish();
        const auto code = envelope.find("code");
        if (code != envelope.end() && code->is_number_integer() && *code == 0)
            return envelope;
    } catch (const JsonFormatError &) {
        // Malformed text: the caller parses it whole, which keeps it as text.
    }
    return std::nullopt;
}

} // namespace orvat

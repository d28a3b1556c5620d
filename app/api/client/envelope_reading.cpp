/*
 * Checks a reply envelope in one forward pass over its bytes, parsing the small members and
 * handing `data` to a callback. Both public functions run envelopePass(): one skips `data`, the
 * other runs the caller's reader on it. If that reader throws, the body is passed over again
 * without it.
 */
#include "envelope_reading.h"

namespace orvat {

namespace {
// One pass over the body: the members but `data` parsed, `data` handed to
// `readData`. A failure of `readData` leaves it.
std::optional<nlohmann::json> envelopePass(const QByteArray &body,
                                           const EnvelopeDataReader &readData)
{
    try {
        JsonReader reader(body);
        if (reader.peek() != JsonReader::Kind::Object)
            return std::nullopt;
        nlohmann::json envelope = nlohmann::json::object();
        bool hasData = false;
        reader.beginObject();
        std::string key;
        while (reader.nextMember(key)) {
            if (key == "data") {
                hasData = true;
                readData(reader);
            } else {
                envelope[key] = parseJson(reader.skipValue().toByteArray());
            }
        }
        reader.finish();
        // Judged after the pass because `code` may follow `data`; the reader may therefore have
        // run on a reply that is refused here.
        const auto code = envelope.find("code");
        if (code == envelope.end() || !code->is_number_integer() || *code != 0)
            return std::nullopt;
        if (!hasData) {
            JsonReader absent(QByteArrayView("null"));
            readData(absent);
        }
        return envelope;
    } catch (const JsonFormatError &) {
        // Malformed text: the caller parses it whole, which keeps it as text.
    }
    return std::nullopt;
}
} // namespace

std::optional<nlohmann::json> successfulEnvelopeWithoutData(const QByteArray &body)
{
    return envelopePass(body, [](JsonReader &data) { data.skipValue(); });
}

std::optional<nlohmann::json> readSuccessfulEnvelope(const QByteArray &body,
                                                     const EnvelopeDataReader &readData)
{
    // envelopePass() swallows a JsonFormatError, even one thrown by the reader, so its empty
    // result alone could not tell a reader that gave up from a bad envelope.
    bool gaveUp = false;
    const EnvelopeDataReader watched = [&readData, &gaveUp](JsonReader &data) {
        try {
            readData(data);
        } catch (...) {
            gaveUp = true;
            throw;
        }
    };
    std::optional<nlohmann::json> envelope;
    try {
        envelope = envelopePass(body, watched);
    } catch (...) {
        if (!gaveUp)
            throw;
    }
    return gaveUp ? successfulEnvelopeWithoutData(body) : envelope;
}

} // namespace orvat

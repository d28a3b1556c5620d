// A REST reply's body: the envelope {code, message, trace_id, data}, read
// whole or with its `data` left in the bytes for a pull reader, what a failed
// reply tells the user, and the region catalogue, the large reply read
// straight from its bytes.
//
// Input: any bytes, read as a reply body.
// Invariants:
// - nothing crashes or trips a sanitizer;
// - the envelope read without its data is the body parsed whole less `data`,
//   and it is given exactly for an object whose `code` is the integer 0;
// - the data a pull reader is handed is the body's `data` parsed whole (null
//   when absent), and it is refused, with JsonFormatError, exactly where the
//   whole body does not parse as an object;
// - the single pass that checks the envelope while reading `data` agrees with
//   checking first and reading after;
// - a failed reply of any status, whatever its body, maps to an ApiException
//   with a message, never to another error;
// - the region catalogue is read or refused as the client reports, never
//   another error; where no object repeats a member, the catalogue does not
//   depend on how the text is written (the value written back reads the same).

#include "app/api/client/api_exception_mapper.h"
#include "app/api/client/envelope_reading.h"
#include "app/api/client/http_error.h"
#include "app/models/mine/china_region_catalog.h"
#include "framework/json/json.h"
#include "framework/json/json_reader.h"
#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/rest_decoding.h"
#include "tests/framework/json/json_reader_walk.h"

#include <QSet>
#include <cstddef>
#include <cstdint>

using namespace orvat;

namespace {

// Whether some object in the text names a member twice.
bool repeatsAMember(JsonReader &reader)
{
    switch (reader.peek()) {
    case JsonReader::Kind::Object: {
        QSet<QByteArray> seen;
        bool repeats = false;
        reader.beginObject();
        std::string key;
        while (reader.nextMember(key)) {
            const QByteArray name = QByteArray::fromStdString(key);
            repeats = repeats || seen.contains(name);
            seen.insert(name);
            repeats = repeatsAMember(reader) || repeats;
        }
        return repeats;
    }
    case JsonReader::Kind::Array: {
        bool repeats = false;
        reader.beginArray();
        while (reader.nextElement())
            repeats = repeatsAMember(reader) || repeats;
        return repeats;
    }
    default:
        reader.skipValue();
        return false;
    }
}

void checkEnvelope(const QByteArray &body, const std::optional<Json> &whole)
{
    const bool isObject = whole && whole->is_object();
    const bool succeeded = isObject && whole->contains("code") &&
                           (*whole)["code"].is_number_integer() && (*whole)["code"] == 0;
    const std::optional<Json> envelope = successfulEnvelopeWithoutData(body);
    fuzz::check(envelope.has_value() == succeeded,
                "the envelope is read apart from its data exactly for a successful reply");
    if (envelope) {
        Json expected = *whole;
        expected.erase("data");
        fuzz::check(*envelope == expected, "the envelope without data is the body less data");
    }

    // The JSON harness checks that this is the value parseJson reads.
    auto read = [](JsonReader &reader) { return test::rebuildJson(reader); };
    std::optional<Json> data;
    try {
        data = readEnvelopeData(body, read);
    } catch (const JsonFormatError &) {
    }
    fuzz::check(data.has_value() == isObject,
                "the data is read exactly from a body that parses as an object");
    if (data)
        fuzz::check(*data == whole->value("data", Json()), "the data read is the body's data");

    // The client's single pass gives the same envelope, and for a successful
    // one the same data or the same refusal.
    auto slot = std::make_shared<EnvelopeDataRead<Json>>();
    const std::optional<Json> onePass =
        readSuccessfulEnvelope(body, EnvelopeDataRead<Json>::into(slot, read));
    fuzz::check(onePass == envelope, "one pass reads the envelope the two passes read");
    if (onePass) {
        std::optional<Json> taken;
        try {
            taken = slot->take();
        } catch (const JsonFormatError &) {
        }
        fuzz::check(taken == data, "one pass reads the data the two passes read");
    }
}

void checkFailureMapping(const QByteArray &body, const std::optional<Json> &whole)
{
    // One of each way the mapping goes: below 400, 401, another refusal, 5xx.
    static const int statuses[] = {200, 401, 404, 503};
    for (const int status : statuses) {
        HttpResponse response;
        response.statusCode = status;
        response.body = body;
        // As the HTTP client keeps it: parsed, else as text, and null when empty.
        response.data = whole            ? *whole
                        : body.isEmpty() ? Json()
                                         : Json(toStdString(QString::fromUtf8(body)));
        const HttpError error(HttpErrorKind::BadResponse, HttpRequest(), response);
        const ApiException mapped = ApiExceptionMapper::fromHttpError(error);
        fuzz::check(!mapped.message().trimmed().isEmpty(), "a failed reply has a message");
    }
    if (whole) {
        envelope::code(*whole);
        envelope::message(*whole);
        envelope::traceId(*whole);
    }
}

bool sameRegions(const QList<ChinaRegionNode> &a, const QList<ChinaRegionNode> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].code != b[i].code || a[i].name != b[i].name ||
            !sameRegions(a[i].children, b[i].children))
            return false;
    }
    return true;
}

bool sameCatalog(const std::optional<ChinaRegionCatalog> &a,
                 const std::optional<ChinaRegionCatalog> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->version == b->version && a->scope == b->scope &&
           sameRegions(a->provinces, b->provinces);
}

void checkRegionCatalog(const QByteArray &body, const std::optional<Json> &whole)
{
    auto read = [](JsonReader &reader) { return ChinaRegionCatalog::read(reader); };
    const auto catalog = fuzz::decodeLikeTheClient("the region catalogue",
                                                    [&] { return readEnvelopeData(body, read); });
    if (!whole)
        return;
    JsonReader scan(body);
    if (repeatsAMember(scan))
        return;
    const QByteArray rewritten = toJsonBytes(*whole);
    const auto again =
        fuzz::decodeLikeTheClient("the region catalogue",
                                  [&] { return readEnvelopeData(rewritten, read); });
    fuzz::check(sameCatalog(catalog, again),
                "the catalogue reads the same whichever way its text is written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                    qsizetype(size));
    const std::optional<Json> whole = tryParseJson(body);
    checkEnvelope(body, whole);
    checkFailureMapping(body, whole);
    checkRegionCatalog(body, whole);
    return 0;
}

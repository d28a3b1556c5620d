/*
 * Builds and reads the two layers of a stored entry: a small JSON object with the saving time and
 * the data, and the sealed Base64 text around it. Writing calls plaintext and then seal; reading
 * calls open and then parse, so parse sees only bytes that passed the AES-GCM check.
 */
#include "display_entry_format.h"

#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/base64.h"
#include "framework/time/iso_date_time.h"

namespace orvat {

QByteArray DisplayEntryFormat::plaintext(const QDateTime &saved, const QByteArray &dataJson)
{
    // Spliced rather than rebuilt, so large data is serialised only once.
    const QByteArray savedJson = toJsonBytes(Json(toStdString(IsoDateTime::formatUtc(saved))));
    // Data [1,2] ends up as "data":[1,2] after the saving time. The data must be complete JSON by
    // itself, as it is not checked here.
    return QByteArrayLiteral("{\"saved\":") + savedJson + QByteArrayLiteral(",\"data\":") +
           dataJson + '}';
}

DisplayEntryFormat::Contents DisplayEntryFormat::parse(const QByteArray &plaintext)
{
    Json object = parseJson(plaintext);
    if (!object.is_object())
        throw JsonFormatError("display entry is not an object");
    const auto saved = object.find("saved");
    if (saved == object.end() || !saved->is_string())
        throw JsonFormatError("display entry has no saving time");
    // A time without a zone is read as UTC, the zone plaintext writes in.
    const auto savedAt =
        IsoDateTime::parse(toQString(saved->get<std::string>()), ZonelessTime::Utc);
    if (!savedAt)
        throw JsonFormatError("display entry has an unreadable saving time");
    // Data that is JSON null counts as present; only a missing key throws.
    const auto data = object.find("data");
    if (data == object.end())
        throw JsonFormatError("display entry has no data");
    return {*savedAt, std::move(*data)};
}

QString DisplayEntryFormat::seal(const QByteArray &key, const QByteArray &plaintext,
                                 const QByteArray &associatedData)
{
    return Base64::encode(AesGcm::seal(key, plaintext, associatedData).combined());
}

QByteArray DisplayEntryFormat::open(const QByteArray &key, const QString &stored,
                                    const QByteArray &associatedData)
{
    const auto bytes = Base64::decode(stored);
    if (!bytes)
        throw JsonFormatError("display entry is not Base64");
    const auto box = SealedBox::fromCombined(*bytes);
    if (!box)
        throw JsonFormatError("display entry is too short");
    return AesGcm::open(key, *box, associatedData);
}

} // namespace orvat

#pragma once

#include "framework/json/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace orvat {

// One stored entry of the display cache. The plaintext is the UTF-8 JSON
// {"saved": UTC ISO-8601 time, "data": the envelope data}; it is sealed with
// AES-256-GCM and kept as Base64 of nonce ‖ ciphertext ‖ tag.
class DisplayEntryFormat
{
public:
    // `dataJson` is the data's JSON text, written as it is.
    static QByteArray plaintext(const QDateTime &saved, const QByteArray &dataJson);

    struct Contents
    {
        QDateTime saved;
        Json data;
    };
    // Throws JsonFormatError when the text is no such object.
    static Contents parse(const QByteArray &plaintext);

    // Throws CryptoException for a key of the wrong size.
    static QString seal(const QByteArray &key, const QByteArray &plaintext,
                        const QByteArray &associatedData);
    // Throws JsonFormatError for text that is no sealed box and CryptoException
    // when the box does not open (another key, other associated data, tampering).
    static QByteArray open(const QByteArray &key, const QString &stored,
                           const QByteArray &associatedData);
};

} // namespace orvat

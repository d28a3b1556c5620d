/*
 * Builds UUIDs from 16 random bytes, 122 bits of which stay random beside version and variant.
 */
#include "uuid.h"

#include "secure_random.h"

#include <QUuid>

namespace orvat {

QString Uuid::v4()
{
    QByteArray raw = SecureRandom::bytes(16);
    raw[6] = char((raw[6] & 0x0f) | 0x40); // version 4
    raw[8] = char((raw[8] & 0x3f) | 0x80); // RFC 4122 variant
    return QUuid::fromRfc4122(raw).toString(QUuid::WithoutBraces);
}

} // namespace orvat

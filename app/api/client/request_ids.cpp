/*
 * Makes ids at random or by hashing a seed, where equal seeds give equal ids.
 */
#include "request_ids.h"

#include "framework/crypto/sha256.h"
#include "framework/crypto/uuid.h"

namespace orvat {

QString RequestIds::next()
{
    return Uuid::v4();
}

QString RequestIds::stable(const QString &seed)
{
    return Sha256::hexOfUtf8(seed);
}

} // namespace orvat

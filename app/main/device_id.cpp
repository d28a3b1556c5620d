/*
 * Reads this installation's device id, or makes and stores one before returning it.
 */
#include "device_id.h"

#include "framework/crypto/secure_random.h"

#include <stdexcept>

namespace orvat::DeviceId {

QString generate(qint64 epochMicros, quint32 random)
{
    // Not padded: 1700000000000000 and 255 give "orvat-1700000000000000-ff".
    return QStringLiteral("orvat-%1-%2").arg(epochMicros).arg(random, 0, 16);
}

QCoro::Task<QString> readOrCreate(Preferences preferences, std::shared_ptr<Clock> clock)
{
    const std::optional<QString> stored = preferences.getString(key());
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString id = generate(clock->epochMicros(), SecureRandom::nextUInt32());
    auto writing = preferences.setString(key(), id);
    if (!co_await std::move(writing))
        throw std::runtime_error("the device id could not be stored");
    co_return id;
}

} // namespace orvat::DeviceId

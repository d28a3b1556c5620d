#pragma once

#include "framework/async/clock.h"
#include "framework/plugins/preferences.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The id this installation sends as "X-Device-Id", kept under
// "orvat_device_id": "orvat-", the microseconds since the epoch, "-", a
// secure random number below 2^32 in lower-case hexadecimal.
namespace DeviceId {

inline QString key()
{
    return QStringLiteral("orvat_device_id");
}

QString generate(qint64 epochMicros, quint32 random);

// The stored id, or a new one once it is stored (a missing or empty value
// counts as none). Fails when the new id cannot be stored; the next attempt
// then makes another.
QCoro::Task<QString> readOrCreate(Preferences preferences, std::shared_ptr<Clock> clock);

} // namespace DeviceId

} // namespace orvat

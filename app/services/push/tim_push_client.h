#pragma once

#include "framework/async/stream.h"

#include <QString>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvat {

// The push clean-up could not run because this device knows no IM identity
// yet; it stays due and is tried again before the next login.
class TimPushCleanupDeferred : public std::exception
{
public:
    explicit TimPushCleanupDeferred(std::optional<int> code = std::nullopt)
        : m_code(code)
    {}
    // The push service's own code for it, when it gave one.
    std::optional<int> code() const { return m_code; }
    const char *what() const noexcept override { return "push clean-up deferred"; }

private:
    std::optional<int> m_code;
};

// The IM service's offline push on this device, as the push lifecycle uses it.
class TimPushClient
{
public:
    virtual ~TimPushClient() = default;

    // Completes once the client can take calls.
    virtual QCoro::Task<> ready() = 0;
    // The data object of each push the user tapped, as it is tapped.
    virtual Stream<nlohmann::json> notificationTaps() const = 0;
    // Removes this device's push registration; completes when none is left.
    // Fails with TimPushCleanupDeferred while no IM identity is known here.
    virtual QCoro::Task<> unregisterPush() = 0;
    // Once only (later calls do nothing): the tap stream ends.
    virtual void dispose() = 0;
};

// What a device tells about its registration at the push service.
class TimPushRegistrationInspector
{
public:
    virtual ~TimPushRegistrationInspector() = default;
    // The id the push service gave this device; none when it is not registered.
    virtual QCoro::Task<std::optional<QString>> registrationId() = 0;
};

// The system's consent to show pushes.
class TimPushNotificationPermissionRequester
{
public:
    virtual ~TimPushNotificationPermissionRequester() = default;
    // Asks for it where the system asks the user; true when pushes may show.
    virtual QCoro::Task<bool> requestNotificationPermission() = 0;
};

} // namespace orvat

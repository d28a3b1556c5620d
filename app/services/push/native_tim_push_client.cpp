/*
 * Turns the vendor plug-in's calls into the push client's contract. Each call hands a copy of the
 * plug-in to a free coroutine, so a suspended call does not need the client object to stay alive.
 * A missing plug-in becomes an ordinary result. Other platform errors pass through, except the
 * missing-identity one, which becomes TimPushCleanupDeferred.
 */
#include "native_tim_push_client.h"

#include "engine/platform_channels.h"
#include "framework/plugins/platform_exception.h"

namespace orvat {

namespace {

QCoro::Task<> readyAtOnce()
{
    co_return;
}

std::optional<int> vendorCode(const QVariant &details)
{
    bool isNumber = false;
    // The flag tells a real 0 from details that are absent or not numeric, which give no code.
    const int code = details.toInt(&isNumber);
    return isNumber ? std::optional<int>(code) : std::nullopt;
}

QCoro::Task<> unregisterOn(TencentCloudChatPush plugin)
{
    std::optional<TimPushCleanupDeferred> deferred;
    try {
        co_await plugin.unregisterPush();
    } catch (const PluginUnavailableException &) {
        co_return; // no push here, so nothing was ever registered
    } catch (const PlatformException &e) {
        if (e.code() != QLatin1String(channels::kTimPushNoLocalIdentity))
            throw;
        deferred.emplace(vendorCode(e.details()));
    }
    // Thrown after the handler has ended, so the platform exception is no longer being handled
    // when the deferred one leaves.
    if (deferred)
        throw *deferred;
}

QCoro::Task<std::optional<QString>> registrationOn(TencentCloudChatPush plugin)
{
    try {
        co_return co_await plugin.registrationId();
    } catch (const PluginUnavailableException &) {
    }
    co_return std::nullopt;
}

QCoro::Task<bool> permissionOn(TencentCloudChatPush plugin)
{
    try {
        co_return co_await plugin.requestPermission();
    } catch (const PluginUnavailableException &) {
    }
    co_return false;
}

} // namespace

NativeTimPushClient::NativeTimPushClient(TencentCloudChatPush plugin)
    : m_plugin(std::move(plugin))
{}

NativeTimPushClient::~NativeTimPushClient() = default;

QCoro::Task<> NativeTimPushClient::ready()
{
    // The plug-in is reached call by call: there is nothing to set up first.
    return readyAtOnce();
}

Stream<nlohmann::json> NativeTimPushClient::notificationTaps() const
{
    return m_taps.stream();
}

QCoro::Task<> NativeTimPushClient::unregisterPush()
{
    return unregisterOn(m_plugin);
}

void NativeTimPushClient::dispose()
{
    // Makes a second dispose harmless: the stream is closed once.
    if (m_disposed)
        return;
    m_disposed = true;
    m_taps.close();
}

QCoro::Task<std::optional<QString>> NativeTimPushClient::registrationId()
{
    return registrationOn(m_plugin);
}

QCoro::Task<bool> NativeTimPushClient::requestNotificationPermission()
{
    return permissionOn(m_plugin);
}

} // namespace orvat

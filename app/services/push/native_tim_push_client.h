#pragma once

#include "tencent_cloud_chat_push.h"
#include "tim_push_client.h"

namespace orvat {

// The push client over the vendor's plug-in. This desktop has no such
// plug-in: nothing is ever registered, so the unregistration completes at
// once, the device has no registration id, pushes may not show and no tap
// ever arrives. A plug-in that is there answers for itself.
class NativeTimPushClient final : public TimPushClient,
                                  public TimPushRegistrationInspector,
                                  public TimPushNotificationPermissionRequester
{
public:
    explicit NativeTimPushClient(TencentCloudChatPush plugin);
    ~NativeTimPushClient() override;

    QCoro::Task<> ready() override;
    Stream<nlohmann::json> notificationTaps() const override;
    QCoro::Task<> unregisterPush() override;
    void dispose() override;
    bool isDisposed() const { return m_disposed; }

    QCoro::Task<std::optional<QString>> registrationId() override;
    QCoro::Task<bool> requestNotificationPermission() override;

private:
    TencentCloudChatPush m_plugin;
    // Synchronous and broadcast: every listener sees a tap as it happens.
    StreamController<nlohmann::json> m_taps;
    bool m_disposed = false;
};

} // namespace orvat

/*
 * Assembles an SDK instance from a transport and a clock; the two functions differ only in the
 * transport they choose.
 */
#include "im_sdk_factory.h"

#include "imsdk/transport/in_process_transport.h"
#include "imsdk/transport/websocket_transport.h"
#include "v2tim_manager.h"

namespace orvat {

std::unique_ptr<V2TIMManager> createInProcessImSdk(ImSimService &service, Clock &clock,
                                                   const QString &deviceLabel)
{
    // The manager receives the transport as a unique_ptr and so takes ownership of it; service and
    // clock are passed by reference and stay the caller's.
    return std::make_unique<V2TIMManager>(
        std::make_unique<InProcessImTransport>(service, deviceLabel), clock);
}

std::unique_ptr<V2TIMManager> createWebSocketImSdk(const QUrl &url, Clock &clock)
{
    // Here the transport gets the clock too, so it and the manager go by the same time.
    return std::make_unique<V2TIMManager>(std::make_unique<WebSocketImTransport>(url, clock),
                                          clock);
}

} // namespace orvat

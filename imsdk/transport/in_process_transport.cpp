/*
 * Serves requests by calling the service directly, while results come back later through the
 * caller's queue. start() opens a connection whose pushes are posted to that queue, request() runs
 * against that connection, and stop() closes it. A nonzero m_connection means connected.
 */
#include "in_process_transport.h"

#include "imsdk/sdk/delivery_queue.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/sim/im_sim_service.h"

namespace orvat {

InProcessImTransport::InProcessImTransport(ImSimService &service, QString deviceLabel)
    : m_service(service)
    , m_label(std::move(deviceLabel))
{}

InProcessImTransport::~InProcessImTransport()
{
    stop();
}

void InProcessImTransport::start(DeliveryQueue &queue, ImTransportEvents events)
{
    stop();
    m_queue = &queue;
    m_events = std::move(events);
    DeliveryQueue *target = m_queue;
    auto onPush = m_events.onPush;
    // The lambda holds the queue and a copy of the callback, not this, so queued pushes don't
    // touch the transport.
    m_connection = m_service.openConnection(
        [target, onPush](const QString &event, const Json &data) {
            target->post([onPush, event, data] {
                if (onPush)
                    onPush(event, data);
            });
        },
        m_label);
    auto onConnecting = m_events.onConnecting;
    auto onConnected = m_events.onConnected;
    m_queue->post([onConnecting] {
        if (onConnecting)
            onConnecting();
    });
    m_queue->post([onConnected] {
        if (onConnected)
            onConnected();
    });
}

void InProcessImTransport::stop()
{
    // The id is already 0 when closeConnection() runs, so a repeated stop(), such as the
    // destructor's, does nothing.
    if (m_connection)
        m_service.closeConnection(std::exchange(m_connection, 0));
}

QCoro::Task<ImTransportReply> InProcessImTransport::request(QString method, Json params)
{
    ImTransportReply reply;
    if (!m_connection || !m_queue) {
        reply.code = ERR_SDK_NET_DISCONNECTED;
        reply.desc = QStringLiteral("not connected");
    } else {
        const SimReply answer = m_service.handle(m_connection, method, params);
        reply = ImTransportReply{answer.code, answer.desc, answer.data};
        if (answer.heldFor.count() > 0 && m_queue) {
            Pending<ImTransportReply> held;
            // A held answer is fulfilled from the service's clock after heldFor, not through the
            // queue.
            m_service.clock().singleShot(answer.heldFor, [held, reply] { held.fulfil(reply); });
            co_return co_await held;
        }
    }
    // Before the first start() the error returns directly; stop() leaves m_queue set, so later
    // errors are still posted.
    if (!m_queue)
        co_return reply;
    Pending<ImTransportReply> pending;
    m_queue->post([pending, reply] { pending.fulfil(reply); });
    co_return co_await pending;
}

SimScript *InProcessImTransport::script() const
{
    return &m_service.script();
}

} // namespace orvat

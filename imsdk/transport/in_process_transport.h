#pragma once

#include "im_client_transport.h"

namespace orvat {

class ImSimService;

// Reaches an ImSimService in the same process: requests run at once on the
// service, answers and pushes arrive on later turns of the event loop.
class InProcessImTransport final : public ImClientTransport
{
public:
    InProcessImTransport(ImSimService &service, QString deviceLabel);
    ~InProcessImTransport() override;

    void start(DeliveryQueue &queue, ImTransportEvents events) override;
    void stop() override;
    QCoro::Task<ImTransportReply> request(QString method, Json params) override;
    SimScript *script() const override;
    QString deviceLabel() const override { return m_label; }

private:
    ImSimService &m_service;
    QString m_label;
    DeliveryQueue *m_queue = nullptr;
    ImTransportEvents m_events;
    quint64 m_connection = 0;
};

} // namespace orvat

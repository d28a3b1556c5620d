#pragma once

#include "app/api/client/network_client.h"
#include "app/models/chat_group/group_capture_context.h"
#include "app/models/chat_group/group_capture_event.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The service's receipt of one capture report.
struct GroupCaptureReceipt
{
    QString clientEventId;
    QString eventId;
    qint64 chatGroupId = 0;

    friend bool operator==(const GroupCaptureReceipt &, const GroupCaptureReceipt &) = default;
};

// The REST side of screen-capture reporting. Failures are the network
// client's ApiException.
class GroupCaptureRepository
{
public:
    virtual ~GroupCaptureRepository() = default;

    // GET "/chat-groups/{id}/capture-context".
    virtual QCoro::Task<GroupCaptureContext> fetchContext(qint64 chatGroupId,
                                                          CancellationToken cancelToken) = 0;
    // POST "/chat-groups/{id}/capture-events", keyed by the event's client
    // event id. A reply that does not confirm acceptance fails as an
    // invalid response: the event stays unconfirmed.
    virtual QCoro::Task<GroupCaptureReceipt> submitEvent(GroupCaptureEvent event,
                                                         CancellationToken cancelToken) = 0;
};

class NetworkGroupCaptureRepository final : public GroupCaptureRepository
{
public:
    explicit NetworkGroupCaptureRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<GroupCaptureContext> fetchContext(qint64 chatGroupId,
                                                  CancellationToken cancelToken) override;
    QCoro::Task<GroupCaptureReceipt> submitEvent(GroupCaptureEvent event,
                                                 CancellationToken cancelToken) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

// On the app's network client; the capture coordinator outlives accounts, so
// this does not follow the session (every request carries the current token).
std::shared_ptr<GroupCaptureRepository> makeGroupCaptureRepository(Ref &ref);
inline const Provider<std::shared_ptr<GroupCaptureRepository>>
    groupCaptureRepositoryProvider(makeGroupCaptureRepository);

} // namespace orvat

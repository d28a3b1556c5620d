/*
 * Fetches a chat group's capture context and reports capture events through the network client.
 * Replies are read with different strictness: a context that is not an object is taken as an empty
 * one, while a report counts as received only with an explicit acceptance and an event id. The
 * receipt joins that id with the ids that were sent, so a caller can match it to its report.
 */
#include "group_capture_repository.h"

#include "app/api/client/network_client_provider.h"

namespace orvat {

namespace {

GroupCaptureContext decodeContext(const Json &data)
{
    return GroupCaptureContext::fromJson(data.is_object() ? data : Json::object());
}

[[noreturn]] void unconfirmed()
{
    throw ApiException(ApiExceptionType::invalidResponse,
                       QStringLiteral("截录屏提醒受理结果无法确认"));
}

// Each gap ends in the same error: {"status":"accepted"} without an `event_id`, or with a null or
// empty one, fails just like another status.
GroupCaptureReceipt decodeReceipt(const Json &data, const QString &clientEventId,
                                  qint64 chatGroupId)
{
    if (!data.is_object())
        unconfirmed();
    const auto status = data.find("status");
    if (status == data.end() || !status->is_string() || status->get<std::string>() != "accepted")
        unconfirmed();
    const auto eventId = data.find("event_id");
    if (eventId == data.end() || eventId->is_null())
        unconfirmed();
    const QString eventIdText = jsonValueText(*eventId);
    if (eventIdText.isEmpty())
        unconfirmed();
    return GroupCaptureReceipt{clientEventId, eventIdText, chatGroupId};
}

// Carries the sent ids to the decoder, which is called with the reply data alone. It owns its
// copies, so it does not depend on the event's lifetime.
struct ReceiptDecoder
{
    QString clientEventId;
    qint64 chatGroupId = 0;
    GroupCaptureReceipt operator()(const Json &data) const
    {
        return decodeReceipt(data, clientEventId, chatGroupId);
    }
};

QCoro::Task<GroupCaptureContext> getContext(std::shared_ptr<NetworkClient> client,
                                            qint64 chatGroupId, CancellationToken cancelToken)
{
    RequestArgs args;
    args.cancelToken = cancelToken;
    const QString path = QStringLiteral("/chat-groups/%1/capture-context").arg(chatGroupId);
    auto pending = client->get(path, &decodeContext, std::move(args));
    co_return co_await std::move(pending);
}

QCoro::Task<GroupCaptureReceipt> postEvent(std::shared_ptr<NetworkClient> client,
                                           GroupCaptureEvent event, CancellationToken cancelToken)
{
    RequestArgs args;
    args.cancelToken = cancelToken;
    args.data = event.toRequest();
    // The id belongs to the event, so sending the same event again repeats the key and the service
    // can recognise it.
    args.options.headers.set("Idempotency-Key", event.clientEventId.toUtf8());
    const QString path = QStringLiteral("/chat-groups/%1/capture-events").arg(event.chatGroupId);
    auto pending =
        client->post(path, ReceiptDecoder{event.clientEventId, event.chatGroupId}, std::move(args));
    co_return co_await std::move(pending);
}

} // namespace

NetworkGroupCaptureRepository::NetworkGroupCaptureRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<GroupCaptureContext>
NetworkGroupCaptureRepository::fetchContext(qint64 chatGroupId, CancellationToken cancelToken)
{
    return getContext(m_client, chatGroupId, std::move(cancelToken));
}

QCoro::Task<GroupCaptureReceipt>
NetworkGroupCaptureRepository::submitEvent(GroupCaptureEvent event, CancellationToken cancelToken)
{
    return postEvent(m_client, std::move(event), std::move(cancelToken));
}

std::shared_ptr<GroupCaptureRepository> makeGroupCaptureRepository(Ref &ref)
{
    // Watched, so a new client leads to a new repository; requests under way keep the former
    // client through their own pointer.
    return std::make_shared<NetworkGroupCaptureRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

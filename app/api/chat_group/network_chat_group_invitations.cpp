/*
 * Sends the requests for group invitations, invite codes and join applications, and decodes their
 * answers. Each writing call passes its caller's key to setIdempotencyKey, while the two list
 * reads take an optional cursor and return a page. The member methods only choose the path or
 * forward arguments to free coroutines, which keep the client and arguments by value for as long
 * as the request runs. Decisions on invitations and on applications share one coroutine and differ
 * only in their path.
 */
#include "chat_group_wire.h"
#include "network_chat_group_repository.h"

namespace orvat {

using namespace chatgroupwire;

namespace {

// Invitees as every body carries them: valid, one per user, by user id.
OrderedJson inviteeList(const QList<ChatGroupInvitee> &invitees)
{
    // Since the order is fixed, the same set of people gives the same list however the caller
    // arranged it, which keeps a repeated request equal to the first.
    OrderedJson list = OrderedJson::array();
    for (const ChatGroupInvitee &invitee :
         normalizeChatGroupInvitees(invitees, InviteeOrder::ByUserId))
        list.push_back(invitee.toRequestJson());
    return list;
}

CursorPage<ChatGroupInvitationSummary> decodeInvitations(const Json &data)
{
    return CursorPage<ChatGroupInvitationSummary>::fromJson(data,
                                                            &ChatGroupInvitationSummary::fromJson);
}

CursorPage<ChatGroupJoinApplication> decodeApplications(const Json &data)
{
    return CursorPage<ChatGroupJoinApplication>::fromJson(data,
                                                          &ChatGroupJoinApplication::fromJson);
}

ChatGroupInviteCode decodeInviteCode(const Json &data)
{
    return ChatGroupInviteCode::fromJson(ApiDecoders::object(data));
}

// Returns the invitations listed in the answer, each completed with the group id from the request,
// so the result can be decoded by the same fromJson as a listed invitation.
QCoro::Task<QList<ChatGroupInvitationSummary>>
postInvitations(std::shared_ptr<NetworkClient> client, qint64 groupId, QString key,
                QList<ChatGroupInvitee> invitees)
{
    OrderedJson body = OrderedJson::object();
    body["invitees"] = inviteeList(invitees);
    RequestArgs args;
    args.data = std::move(body);
    setIdempotencyKey(args, key);
    const QString path = QStringLiteral("/chat-groups/%1/invitations").arg(groupId);
    const Json data = co_await client->post(path, &dataObject, std::move(args));
    QList<ChatGroupInvitationSummary> created;
    const auto items = data.find("items");
    // Without an `items` array the result is an empty list, not an error: the post has already
    // succeeded by then.
    if (items == data.end() || !items->is_array())
        co_return created;
    for (const Json &item : *items) {
        // Entries that are not objects are skipped, so the result can be shorter than `items`.
        if (!item.is_object())
            continue;
        // The answer leaves out the group its invitations belong to.
        Json withGroup = item;
        // Set on a copy because the answer is const. With groupId 12 each item gains
        // "chat_group_id": 12, replacing a value it may already have.
        withGroup["chat_group_id"] = groupId;
        created.append(ChatGroupInvitationSummary::fromJson(withGroup));
    }
    co_return created;
}

QCoro::Task<CursorPage<ChatGroupInvitationSummary>>
getInvitations(std::shared_ptr<NetworkClient> client, std::optional<QString> cursor,
               QString direction, std::optional<QString> status)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    // The direction is sent on each call and its text is not checked here; status and cursor are
    // optional filters.
    args.queryParameters["direction"] = direction.toStdString();
    addTrimmed(args.queryParameters, "status", status);
    addTrimmed(args.queryParameters, "cursor", cursor);
    co_return co_await client->get(QStringLiteral("/me/chat-group-invitations"), &decodeInvitations,
                                   std::move(args));
}

// The caller supplies the finished path, which is what lets both kinds of decision use this. The
// decision text is sent as given, and the answer is returned as an undecoded object.
QCoro::Task<Json> postDecision(std::shared_ptr<NetworkClient> client, QString path,
                               QString decision, QString key)
{
    OrderedJson body = OrderedJson::object();
    body["decision"] = decision.toStdString();
    RequestArgs args;
    args.data = std::move(body);
    setIdempotencyKey(args, key);
    co_return co_await client->post(path, &dataObject, std::move(args));
}

QCoro::Task<Json> deleteInvitation(std::shared_ptr<NetworkClient> client, qint64 invitationId,
                                   QString key)
{
    RequestArgs args;
    // The cancellation has no body, so the key is the only thing set in its arguments.
    setIdempotencyKey(args, key);
    const QString path = QStringLiteral("/chat-group-invitations/%1").arg(invitationId);
    co_return co_await client->deleteResource(path, &dataObject, std::move(args));
}

QCoro::Task<ChatGroupInviteCode> postInviteCode(std::shared_ptr<NetworkClient> client,
                                                qint64 groupId, QString key)
{
    OrderedJson body = OrderedJson::object();
    // The terms are fixed here and callers cannot choose them: a code lasts 86400 seconds, which
    // is 24 hours, and may be used 100 times.
    body["expires_in_seconds"] = 86400;
    body["max_uses"] = 100;
    RequestArgs args;
    args.data = std::move(body);
    setIdempotencyKey(args, key);
    // Invite code paths are spelled with underscores, here and in postRedemption, while the other
    // paths in use here have hyphens, so they cannot share a common prefix.
    const QString path = QStringLiteral("/chat_groups/%1/invite_codes").arg(groupId);
    co_return co_await client->post(path, &decodeInviteCode, std::move(args));
}

QCoro::Task<Json> postRedemption(std::shared_ptr<NetworkClient> client, QString inviteCode,
                                 QString key, std::optional<QString> applicationMessage)
{
    OrderedJson body = OrderedJson::object();
    body["invite_code"] = inviteCode.toStdString();
    // The field is left out altogether when there is no message, so no empty text is sent.
    if (const auto message = nonBlank(applicationMessage))
        body["application_message"] = message->toStdString();
    RequestArgs args;
    args.data = std::move(body);
    setIdempotencyKey(args, key);
    co_return co_await client->post(QStringLiteral("/chat_group_invite_codes/redemptions"),
                                    &dataObject, std::move(args));
}

QCoro::Task<CursorPage<ChatGroupJoinApplication>>
getApplications(std::shared_ptr<NetworkClient> client, qint64 groupId,
                std::optional<QString> cursor)
{
    RequestArgs args;
    args.queryParameters = Json::object();
    // Asks for undecided applications only; the filter is fixed, so this call cannot list those
    // already decided.
    args.queryParameters["status"] = "pending";
    addTrimmed(args.queryParameters, "cursor", cursor);
    const QString path = QStringLiteral("/chat-groups/%1/join-applications").arg(groupId);
    co_return co_await client->get(path, &decodeApplications, std::move(args));
}

} // namespace

QCoro::Task<QList<ChatGroupInvitationSummary>>
NetworkChatGroupRepository::createInvitations(qint64 groupId, QString key,
                                              QList<ChatGroupInvitee> invitees)
{
    return postInvitations(m_client, groupId, std::move(key), std::move(invitees));
}

QCoro::Task<CursorPage<ChatGroupInvitationSummary>>
NetworkChatGroupRepository::fetchInvitations(std::optional<QString> cursor, QString direction,
                                             std::optional<QString> status)
{
    return getInvitations(m_client, std::move(cursor), std::move(direction), std::move(status));
}

QCoro::Task<Json> NetworkChatGroupRepository::decideInvitation(qint64 invitationId,
                                                               QString decision, QString key)
{
    // For invitation 5 the path becomes "/chat-group-invitations/5/decisions".
    return postDecision(m_client,
                        QStringLiteral("/chat-group-invitations/%1/decisions").arg(invitationId),
                        std::move(decision), std::move(key));
}

QCoro::Task<Json> NetworkChatGroupRepository::cancelInvitation(qint64 invitationId, QString key)
{
    return deleteInvitation(m_client, invitationId, std::move(key));
}

QCoro::Task<ChatGroupInviteCode> NetworkChatGroupRepository::createInviteCode(qint64 groupId,
                                                                              QString key)
{
    return postInviteCode(m_client, groupId, std::move(key));
}

QCoro::Task<Json>
NetworkChatGroupRepository::redeemInviteCode(QString inviteCode, QString key,
                                             std::optional<QString> applicationMessage)
{
    // No group id is involved: the code alone tells the service which group is meant.
    return postRedemption(m_client, std::move(inviteCode), std::move(key),
                          std::move(applicationMessage));
}

QCoro::Task<CursorPage<ChatGroupJoinApplication>>
NetworkChatGroupRepository::fetchJoinApplications(qint64 groupId, std::optional<QString> cursor)
{
    // Passing the cursor of an earlier page continues the list; without one it starts at the
    // beginning.
    return getApplications(m_client, groupId, std::move(cursor));
}

QCoro::Task<Json> NetworkChatGroupRepository::decideJoinApplication(qint64 groupId,
                                                                    qint64 applicationId,
                                                                    QString decision, QString key)
{
    // Each arg call fills the lowest numbered marker left, so the group id has to come first:
    // group 12 and application 34 give "/chat-groups/12/join-applications/34/decisions".
    return postDecision(m_client,
                        QStringLiteral("/chat-groups/%1/join-applications/%2/decisions")
                            .arg(groupId)
                            .arg(applicationId),
                        std::move(decision), std::move(key));
}

} // namespace orvat

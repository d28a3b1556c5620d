/*
 * Reads and changes a group's pinned messages, and resolves IM user ids to profiles. Pin calls
 * share one base path and one decoder, so a read and a write alike return a GroupMessagePinState.
 * A pin write carries the pin version the caller expects plus an idempotency key. Bad pin input is
 * refused before a request is sent, and a profile lookup with no usable ids is answered locally.
 */
#include "network_group_message_context_repository.h"

#include "app/api/client/network_client_provider.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"
#include "app/utils/argument_error.h"
#include "chat_group_wire.h"
#include "framework/time/iso_date_time.h"

#include <QSet>
#include <QUrl>

namespace orvat {

using namespace chatgroupwire;

namespace {

// The bare path serves the read, the new pin and the removal of all pins; removing a single pin
// appends one more segment. For group 7 it is "/chat-groups/7/message-pins".
QString pinsPath(qint64 groupId)
{
    return QStringLiteral("/chat-groups/%1/message-pins").arg(groupId);
}

GroupMessagePinState decodePins(const Json &data)
{
    return GroupMessagePinState::fromJson(ApiDecoders::object(data));
}

GroupMessageProfilesResolution decodeProfiles(const Json &data)
{
    return GroupMessageProfilesResolution::fromJson(ApiDecoders::object(data));
}

// Gives a pin write both guards: the key identifies this one attempt and its repeats, and If-Match
// ties it to the pin version the caller last saw.
RequestArgs pinWrite(qint64 expectedPinVersion, const QString &key)
{
    RequestArgs args;
    setIdempotencyKey(args, key);
    setIfMatch(args, expectedPinVersion);
    return args;
}

// The pin id is the server's text: whatever it holds it must stay one
// segment under the group's pins, so it is percent-encoded, and the dot
// segments (which URLs keep as they are and which would climb the path)
// are refused.
QString pinSegment(const QString &pinId)
{
    const QString id = pinId.trimmed();
    // The checks run on the trimmed id, so " .. " is refused too. An empty id would leave nothing
    // after the slash, next to the address whose DELETE clears all pins.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw ArgumentError(pinId, QStringLiteral("pinId"), QStringLiteral("置顶消息不存在"));
    // Encoding turns "a/b" into "a%2Fb", which stays one segment. The result is plain ASCII, so
    // the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QCoro::Task<GroupMessagePinState> postPin(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                          qint64 expectedPinVersion, QString key,
                                          GroupMessagePinTarget target)
{
    // Checked first because the time is formatted into the body below. As this is a coroutine, the
    // error surfaces when the task is awaited, not at the call.
    if (!target.sentAt.isValid())
        throw ArgumentError(QString(), QStringLiteral("sentAt"), QStringLiteral("消息时间无效"));
    OrderedJson body = OrderedJson::object();
    body["provider_group_id"] = target.imGroupId.trimmed();
    body["provider_message_id"] = target.imMessageId.trimmed();
    body["provider_message_sequence"] = target.messageSequence;
    // Tested for presence, not for value: a random of 0 is still sent.
    if (target.messageRandom)
        body["provider_message_random"] = *target.messageRandom;
    body["sender_im_user_id"] = target.senderImUserId.trimmed();
    body["message_kind"] = target.messageKind;
    // Sent as given, even when empty, while the ids above are trimmed.
    if (target.previewText)
        body["preview_text"] = *target.previewText;
    body["sent_at"] = IsoDateTime::formatUtc(target.sentAt);
    RequestArgs args = pinWrite(expectedPinVersion, key);
    args.data = std::move(body);
    co_return co_await client->post(pinsPath(groupId), &decodePins, std::move(args));
}

QCoro::Task<GroupMessagePinState> deletePin(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                            qint64 expectedPinVersion, QString key, QString pinId)
{
    // The segment is built before the request, so a refused pin id ends the task with
    // ArgumentError and nothing is sent.
    const QString path = pinsPath(groupId) + QLatin1Char('/') + pinSegment(pinId);
    co_return co_await client->deleteResource(path, &decodePins, pinWrite(expectedPinVersion, key));
}

QCoro::Task<GroupMessageProfilesResolution> postResolve(std::shared_ptr<NetworkClient> client,
                                                        qint64 chatGroupId, QString imGroupId,
                                                        QStringList imUserIds)
{
    const QStringList ids = NetworkGroupMessageContextRepository::cleanImUserIds(imUserIds);
    // With nothing left after cleaning, the result is the empty resolution and no request is made.
    if (ids.isEmpty())
        co_return GroupMessageProfilesResolution::empty();
    OrderedJson body = OrderedJson::object();
    // Written as text, so 42 is sent as "42", not as a JSON number.
    body["chat_group_id"] = QString::number(chatGroupId);
    body["provider_group_id"] = imGroupId.trimmed();
    body["im_user_ids"] = OrderedJson::array();
    for (const QString &id : ids)
        body["im_user_ids"].push_back(id);
    RequestArgs args;
    args.data = std::move(body);
    co_return co_await client->post(QStringLiteral("/im/user-profiles/resolve"), &decodeProfiles,
                                    std::move(args));
}

} // namespace

NetworkGroupMessageContextRepository::NetworkGroupMessageContextRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{}

// Trims the ids, drops blank ones and repeats, and keeps the order of first appearance: " u1",
// "u2", "", "u1 " become "u1", "u2". Comparison is case-sensitive, so "U1" and "u1" both stay.
QStringList NetworkGroupMessageContextRepository::cleanImUserIds(const QStringList &imUserIds)
{
    QStringList cleaned;
    QSet<QString> seen;
    for (const QString &given : imUserIds) {
        // Trimming comes before the lookup; otherwise "u1" and "u1 " would pass as two ids.
        const QString id = given.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        cleaned.append(id);
    }
    return cleaned;
}

QCoro::Task<GroupMessagePinState> NetworkGroupMessageContextRepository::fetchPin(qint64 groupId)
{
    return m_client->get(pinsPath(groupId), &decodePins);
}

QCoro::Task<GroupMessagePinState>
NetworkGroupMessageContextRepository::pinMessage(qint64 groupId, qint64 expectedPinVersion,
                                                 QString key, GroupMessagePinTarget target)
{
    return postPin(m_client, groupId, expectedPinVersion, std::move(key), std::move(target));
}

QCoro::Task<GroupMessagePinState>
NetworkGroupMessageContextRepository::unpinMessage(qint64 groupId, qint64 expectedPinVersion,
                                                   QString key, QString pinId)
{
    return deletePin(m_client, groupId, expectedPinVersion, std::move(key), std::move(pinId));
}

// A DELETE on the bare pins path, with no pin id, removes the whole set. The expected version
// guards it against pins the caller has not seen.
QCoro::Task<GroupMessagePinState>
NetworkGroupMessageContextRepository::unpinAll(qint64 groupId, qint64 expectedPinVersion,
                                               QString key)
{
    return m_client->deleteResource(pinsPath(groupId), &decodePins,
                                    pinWrite(expectedPinVersion, key));
}

QCoro::Task<GroupMessageProfilesResolution>
NetworkGroupMessageContextRepository::resolveUserProfiles(qint64 chatGroupId, QString imGroupId,
                                                          QStringList imUserIds)
{
    return postResolve(m_client, chatGroupId, std::move(imGroupId), std::move(imUserIds));
}

std::shared_ptr<GroupMessageContextRepository> makeGroupMessageContextRepository(Ref &ref)
{
    // Placed for the watch on the session identity; the value itself is not used.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<NetworkGroupMessageContextRepository>(ref.watch(networkClientProvider));
}

} // namespace orvat

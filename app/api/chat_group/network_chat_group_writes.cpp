/*
 * Carries out the changes a viewer makes to groups, members, memberships and preferences, and
 * sends reports with their evidence. Public methods either build the JSON body or pass their
 * arguments on; free coroutines then own the data until the answer arrives. Edits of a versioned
 * record send the version the caller last read as If-Match, while dissolutions and reports send an
 * idempotency key chosen by the caller. Evidence has to be uploaded first, because a report refers
 * to it by asset id.
 */
#include "chat_group_wire.h"
#include "framework/time/iso_date_time.h"
#include "network_chat_group_repository.h"

namespace orvat {

using namespace chatgroupwire;

namespace {

ChatGroupMember decodeMember(const Json &data)
{
    return ChatGroupMember::fromJson(ApiDecoders::object(data));
}

ChatGroupDetail decodeDetail(const Json &data)
{
    return ChatGroupDetail::fromJson(ApiDecoders::object(data));
}

ChatGroupConversationPreference decodePreference(const Json &data)
{
    return ChatGroupConversationPreference::fromJson(ApiDecoders::object(data));
}

// Fills the markers in order: group 7 and user 42 give "/chat-groups/7/members/42". Both the patch
// and the removal of a member use it.
QString memberPath(qint64 groupId, const ChatGroupMember &member)
{
    return QStringLiteral("/chat-groups/%1/members/%2").arg(groupId).arg(member.userId);
}

// Shared by the role and mute changes, which differ only in the body. The member passed in
// supplies the user id for the path, the version for If-Match and the base for the merged result,
// so it should be the caller's latest copy.
QCoro::Task<ChatGroupMember> patchMember(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                         ChatGroupMember member, OrderedJson body)
{
    RequestArgs args;
    setIfMatch(args, member.version);
    const ChatGroupMember fresh = co_await client->patch(
        memberPath(groupId, member), std::move(body), &decodeMember, std::move(args));
    // The answer is merged into the member the caller gave instead of being returned alone, so the
    // result is built from both records.
    co_return member.mergeState(fresh);
}

QCoro::Task<Json> deleteMember(std::shared_ptr<NetworkClient> client, qint64 groupId,
                               ChatGroupMember member)
{
    RequestArgs args;
    // Removal is tied to a version as well: it applies to the member as the caller last saw it,
    // not to whatever the record has become since.
    setIfMatch(args, member.version);
    co_return co_await client->deleteResource(memberPath(groupId, member), &dataObject,
                                              std::move(args));
}

QCoro::Task<ChatGroupDetail> patchGroup(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                        qint64 version, OrderedJson body)
{
    RequestArgs args;
    setIfMatch(args, version);
    const QString path = QStringLiteral("/chat-groups/%1").arg(groupId);
    co_return co_await client->patch(path, std::move(body), &decodeDetail, std::move(args));
}

QCoro::Task<Json> changeMembership(std::shared_ptr<NetworkClient> client, qint64 groupId,
                                   ChatGroupMembershipChange change,
                                   std::optional<QString> applicationMessage)
{
    const QString path = QStringLiteral("/chat-groups/%1/membership").arg(groupId);
    RequestArgs args;
    // Leaving is a DELETE without a body, so an application message given with it is not sent. Any
    // other change goes on to the PUT on the same path.
    if (change == ChatGroupMembershipChange::leave)
        co_return co_await client->deleteResource(path, &dataObject, std::move(args));
    OrderedJson body = OrderedJson::object();
    // A blank message leaves its key out, but the body is still sent, as an empty object.
    if (const auto message = nonBlank(applicationMessage))
        body["application_message"] = message->toStdString();
    args.data = std::move(body);
    co_return co_await client->put(path, &dataObject, std::move(args));
}

QCoro::Task<> postDissolution(std::shared_ptr<NetworkClient> client, qint64 groupId,
                              QString confirmationToken, QString key)
{
    OrderedJson body = OrderedJson::object();
    body["confirmation_token"] = confirmationToken.toStdString();
    RequestArgs args;
    args.data = std::move(body);
    // The key comes from the caller and is never made here, so a caller that repeats the request
    // has to pass the same key for both to count as one.
    setIdempotencyKey(args, key);
    const QString path = QStringLiteral("/chat_groups/%1/dissolutions").arg(groupId);
    co_await client->post(path, &ignoreData, std::move(args));
}

// Sends just the settings the update holds. The tests ask whether a value is present, not whether
// it is true, so pinned=false is sent while an absent pinned leaves the key out.
QCoro::Task<ChatGroupConversationPreference> putPreference(std::shared_ptr<NetworkClient> client,
                                                           qint64 groupId,
                                                           ChatGroupPreferenceUpdate update)
{
    OrderedJson body = OrderedJson::object();
    if (update.muteNotifications)
        body["mute_notifications"] = *update.muteNotifications;
    if (update.pinned)
        body["pinned"] = *update.pinned;
    // A remark that is present but blank is sent as "", unlike an absent one, which is not sent at
    // all.
    if (update.conversationRemark)
        body["conversation_remark"] = update.conversationRemark->trimmed().toStdString();
    RequestArgs args;
    args.data = std::move(body);
    setIfMatch(args, update.version);
    const QString path = QStringLiteral("/me/chat_groups/%1/conversation_preferences").arg(groupId);
    co_return co_await client->put(path, &decodePreference, std::move(args));
}

QCoro::Task<> postReport(std::shared_ptr<NetworkClient> client, qint64 groupId, QString reasonCode,
                         std::optional<QString> reasonNote, QStringList evidenceAssetIds,
                         QString key)
{
    OrderedJson body = OrderedJson::object();
    body["target_type"] = "chat_group";
    // Goes out as a JSON number; target_type beside it says what kind of record the number names.
    body["target_id"] = groupId;
    body["reason_code"] = reasonCode.toStdString();
    if (const auto note = nonBlank(reasonNote))
        body["reason_note"] = note->toStdString();
    // Without evidence the key is left out altogether rather than sent as an empty array.
    if (!evidenceAssetIds.isEmpty()) {
        OrderedJson ids = OrderedJson::array();
        for (const QString &id : evidenceAssetIds)
            ids.push_back(id.toStdString());
        body["evidence_asset_ids"] = std::move(ids);
    }
    RequestArgs args;
    args.data = std::move(body);
    setIdempotencyKey(args, key);
    co_await client->post(QStringLiteral("/reports"), &ignoreData, std::move(args));
}

// Uploads one image under the purpose "report_evidence" and returns its asset id. Callers collect
// these ids and pass them to reportGroup as evidenceAssetIds; the upload alone files no report.
QCoro::Task<QString> uploadEvidence(std::shared_ptr<ImageUploadRepository> uploads,
                                    QByteArray bytes, QString fileName, QString mimeType)
{
    const UploadedImage image =
        co_await uploads->uploadImage(std::move(bytes), std::move(fileName), std::move(mimeType),
                                      QStringLiteral("report_evidence"));
    co_return image.requireAssetId();
}

} // namespace

QCoro::Task<ChatGroupMember>
NetworkChatGroupRepository::updateMemberRole(qint64 groupId, ChatGroupMember member, QString role)
{
    OrderedJson body = OrderedJson::object();
    body["role"] = role.toStdString();
    return patchMember(m_client, groupId, std::move(member), std::move(body));
}

QCoro::Task<ChatGroupMember>
NetworkChatGroupRepository::updateMemberMute(qint64 groupId, ChatGroupMember member,
                                             std::optional<QDateTime> muteUntil)
{
    OrderedJson body = OrderedJson::object();
    // The key is always present: without a time it holds an explicit null, giving
    // {"mute_until":null}. Leaving the key out would instead send a patch that says nothing about
    // the mute.
    body["mute_until"] =
        muteUntil ? OrderedJson(IsoDateTime::formatUtc(*muteUntil).toStdString()) : OrderedJson();
    return patchMember(m_client, groupId, std::move(member), std::move(body));
}

QCoro::Task<Json> NetworkChatGroupRepository::removeMember(qint64 groupId, ChatGroupMember member)
{
    return deleteMember(m_client, groupId, std::move(member));
}

// Builds a partial update in which absent fields are not mentioned. A name " Tea " with a pinned
// notice of two spaces gives {"name":"Tea","pinned_notice":""}: a blank notice is still sent,
// whereas a blank avatar id is dropped. With no field set the patch still goes out, with an empty
// object.
QCoro::Task<ChatGroupDetail> NetworkChatGroupRepository::updateGroup(ChatGroupDetail group,
                                                                     ChatGroupUpdate update)
{
    OrderedJson body = OrderedJson::object();
    if (update.name)
        body["name"] = update.name->trimmed().toStdString();
    if (update.pinnedNotice)
        body["pinned_notice"] = update.pinnedNotice->trimmed().toStdString();
    if (const auto avatar = nonBlank(update.avatarAssetId))
        body["avatar_asset_id"] = avatar->toStdString();
    if (update.joinPolicy)
        body["join_policy"] = update.joinPolicy->toStdString();
    // Id and version are taken from the same record, so the If-Match value belongs to the group
    // named in the path.
    return patchGroup(m_client, group.id, group.version, std::move(body));
}

QCoro::Task<Json>
NetworkChatGroupRepository::setMembership(qint64 groupId, ChatGroupMembershipChange change,
                                          std::optional<QString> applicationMessage)
{
    return changeMembership(m_client, groupId, change, std::move(applicationMessage));
}

QCoro::Task<> NetworkChatGroupRepository::dissolveGroup(qint64 groupId, QString confirmationToken,
                                                        QString key)
{
    return postDissolution(m_client, groupId, std::move(confirmationToken), std::move(key));
}

QCoro::Task<ChatGroupConversationPreference>
NetworkChatGroupRepository::updateConversationPreference(qint64 groupId,
                                                         ChatGroupPreferenceUpdate update)
{
    return putPreference(m_client, groupId, std::move(update));
}

QCoro::Task<> NetworkChatGroupRepository::reportGroup(qint64 groupId, QString reasonCode,
                                                      std::optional<QString> reasonNote,
                                                      QStringList evidenceAssetIds, QString key)
{
    return postReport(m_client, groupId, std::move(reasonCode), std::move(reasonNote),
                      std::move(evidenceAssetIds), std::move(key));
}

// Uses the upload repository instead of the network client, and hands over its own shared pointer
// so the upload can outlast this object.
QCoro::Task<QString> NetworkChatGroupRepository::prepareReportEvidence(QByteArray bytes,
                                                                       QString fileName,
                                                                       QString mimeType)
{
    return uploadEvidence(m_uploads, std::move(bytes), std::move(fileName), std::move(mimeType));
}

} // namespace orvat

/*
 * Runs the operations on the conversation list, pins, friend notifications, local clean-up, group
 * creation and the user's own profile. They share one order: requireReady, copy the user and
 * epoch, await the SDK, requireAccount, and only then look at the result. The account check has to
 * come before the result code, because operationError may emit a connection failure, which must
 * not be reported for a login that has since ended. Pin states are read page by page within one
 * call, while the clean-up does one page per call and hands the caller a cursor.
 */
#include "app/core/json/api_decoders.h"
#include "im_sdk_presence_transport.h"
#include "imsdk/sdk/v2tim_conversation_manager.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/sdk/v2tim_group_manager.h"
#include "imsdk/sdk/v2tim_message_manager.h"
#include "tencent_im_client_operations.h"

#include <QSet>

namespace orvat::tencentim {

namespace {

// Both the number of messages asked for and the measure of the end: a shorter page means that
// nothing older is left.
constexpr int kCleanupPage = 100;
// Bounds the loop over pin pages even when the service keeps answering with new cursors.
constexpr int kMostPinPages = 100;

namespace mk = imkeys::message;

// The thirteen members of a message a clean-up cursor carries, in this order.
constexpr const char *kCursorKeys[] = {
    mk::convType,       mk::convId,     mk::msgId,      mk::sender,     mk::senderTinyId,
    mk::receiverTinyId, mk::clientTime, mk::serverTime, mk::isFromSelf, mk::platform,
    mk::status,         mk::seq,        mk::rand,
};

// Writes the members in a fixed order, with null for an absent one, so the same message gives the
// same text. The clean-up relies on that when it compares two cursors to see whether it has moved
// on.
QString cursorOf(const V2TimMessage &message)
{
    OrderedJson cursor = OrderedJson::object();
    const Json &json = message.toJson();
    for (const char *key : kCursorKeys) {
        const auto it = json.find(key);
        // The two JSON types differ, so the value crosses over as text.
        cursor[key] = it == json.end() ? OrderedJson() : OrderedJson::parse(it->dump());
    }
    return QString::fromUtf8(toJsonBytes(cursor));
}

// The message the next page starts after; refuses a cursor of another chat.
V2TimMessage anchorOf(const QString &cursor, const ImConversationKey &key)
{
    Json json = ApiDecoders::object(parseJson(cursor.toUtf8()));
    const auto peer = json.find(mk::convId);
    // A missing or non-string peer reads as empty, which then fails the comparison with a real
    // target.
    const QString peerId =
        peer != json.end() && peer->is_string() ? toQString(peer->get<std::string>()) : QString();
    if (peerId.trimmed() != key.targetId.trimmed())
        throw ImClientException(QStringLiteral("本地清理游标不属于当前会话"));
    // This member is not among those the cursor carries, so it is set before the message is
    // rebuilt.
    json[mk::riskTypeIdentified] = 0;
    return V2TimMessage::fromJson(std::move(json));
}

// For outcomes where the group may already exist. The code is absent when an exception, not an SDK
// result, ended the call; the stage tells where the doubt arose.
ImGroupCreationException creationPending(std::optional<int> code, const QString &stage)
{
    return ImGroupCreationException(
        QStringLiteral("群聊创建结果正在确认，请稍后在消息列表刷新查看"), code,
        ImGroupCreationFailureKind::unknown, stage);
}

// Keeps the account check in the same awaited step as the creation. If the account changes
// meanwhile, the exception reaches the caller's catch-all and becomes a pending result, since the
// request had already gone out.
QCoro::Task<V2TimValueCallback<QString>> createOnSdk(CorePtr core, V2TimCreateGroupParams params,
                                                     QString user, qint64 epoch)
{
    const auto result = co_await core->sdk->getGroupManager().createGroup(std::move(params));
    core->requireAccount(user, epoch);
    co_return result;
}

} // namespace

// Asks for one page, starting at "0". Conversations the mapper rejects are left out without
// failing the load, and a missing list gives an empty result.
QCoro::Task<QList<ImConversation>> loadConversations(CorePtr core)
{
    core->requireReady();
    // A copy, because the member may change during the await. requireReady has just ensured that
    // it is set, so the dereference is valid.
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    const auto result =
        co_await core->sdk->getConversationManager().getConversationList(QStringLiteral("0"));
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("加载会话失败"), result.code);
    QList<ImConversation> conversations;
    if (result.data) {
        for (const auto &conversation :
             result.data->conversationList().value_or(QList<V2TimConversation>())) {
            if (auto mapped = core->mapper.conversation(conversation))
                conversations.append(*mapped);
        }
    }
    co_return conversations;
}

// Success takes two levels: the call's own code and the code of each returned entry.
QCoro::Task<> removeConversationFromList(CorePtr core, ImConversationKey key)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    const QStringList ids{providerConversationId(key)};
    const auto result = co_await core->sdk->getConversationManager().deleteConversationList(ids);
    core->requireAccount(user, epoch);
    const QString text = QStringLiteral("删除会话失败");
    if (result.code != 0)
        throw core->operationError(text, result.code);
    for (const auto &entry : result.data.value_or(QList<V2TimConversationOperationResult>())) {
        const auto code = entry.resultCode();
        // An entry without a code counts as a failure and is reported as -1.
        if (!code)
            throw core->operationError(text, -1);
        if (*code != 0)
            throw core->operationError(text, int(*code));
    }
}

// Returns the pins only after the service says that the list is finished; otherwise it throws, so
// a caller never gets a partial map in which missing chats could pass for unpinned.
QCoro::Task<QHash<QString, bool>> loadConversationPinStates(CorePtr core)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    QHash<QString, bool> pins;
    QString nextSeq = QStringLiteral("0");
    // Holds the start value too, so a cursor that leads back to "0" is caught as a loop.
    QSet<QString> seen{nextSeq};
    for (int page = 0; page < kMostPinPages; ++page) {
        core->requireAccount(user, epoch);
        const auto result =
            co_await core->sdk->getConversationManager().getConversationList(nextSeq);
        core->requireAccount(user, epoch);
        if (result.code != 0)
            throw core->operationError(QStringLiteral("读取聊天置顶状态失败"), result.code);
        if (!result.data)
            throw ImClientException(QStringLiteral("聊天置顶状态未完整读取，请稍后重试"));
        for (const auto &conversation :
             result.data->conversationList().value_or(QList<V2TimConversation>())) {
            // A conversation that turns up on two pages keeps the value of the later one.
            if (auto mapped = core->mapper.conversation(conversation))
                pins.insert(mapped->key.value(), mapped->pinned);
        }
        // An absent flag is not equal to true, so it counts as unfinished and a new cursor is then
        // required.
        if (result.data->isFinished() == true)
            co_return pins;
        const QString next = result.data->nextSeq().value_or(QString()).trimmed();
        // If the first page answers "5" and the second answers "5" again, the second is refused
        // here, as following it would fetch the same page again.
        if (next.isEmpty() || seen.contains(next))
            throw ImClientException(QStringLiteral("聊天置顶状态分页异常，请稍后重试"));
        seen.insert(next);
        nextSeq = next;
    }
    // Reached after 100 pages without the finished flag.
    throw ImClientException(QStringLiteral("聊天置顶状态超出单次同步上限，请稍后重试"));
}

QCoro::Task<> setConversationPinned(CorePtr core, ImConversationKey key, bool pinned)
{
    core->requireReady();
    if (key.targetId.trimmed().isEmpty())
        throw ImClientException(QStringLiteral("置顶聊天缺少会话目标"));
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    const auto result = co_await core->sdk->getConversationManager().pinConversation(
        providerConversationId(key), pinned);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("同步聊天置顶失败"), result.code);
}

// Switching off selects the option that still receives messages but does not notify, so the chat
// goes on filling.
QCoro::Task<> setC2cNotificationsEnabled(CorePtr core, bool enabled, QString peerImUserId)
{
    core->requireReady();
    const QString peer = peerImUserId.trimmed();
    if (peer.isEmpty())
        throw ImClientException(QStringLiteral("好友消息提醒同步缺少 UserID"));
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    const QStringList ids{peer};
    const auto result = co_await core->sdk->getMessageManager().setC2CReceiveMessageOpt(
        ids, enabled ? V2TIM_RECEIVE_MESSAGE : V2TIM_RECEIVE_NOT_NOTIFY_MESSAGE);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("同步好友消息提醒失败"), result.code);
}

// Handles one page of at most 100 messages and deletes those sent at or before the instant. The
// caller repeats the call with nextCursor until complete is true. An exception leaves the
// deletions made so far in place.
QCoro::Task<ImLocalC2cCleanupResult> cleanLocalC2cBefore(CorePtr core, ImConversationKey key,
                                                         QDateTime instant,
                                                         std::optional<QString> cursor)
{
    core->requireReady();
    if (key.kind != ImConversationKind::c2c)
        throw ImClientException(QStringLiteral("仅限私聊本地清理"));
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    // The cache pointer is used for this one call and not kept across the await, after which the
    // cache may no longer be current.
    if (ChatReadCache *cache = core->currentCache()) {
        co_await cache->clearBefore(key, instant);
        core->requireAccount(user, epoch);
    }
    V2TimHistoryMessageParams params;
    params.count = kCleanupPage;
    params.getType = V2TIM_GET_LOCAL_OLDER_MSG;
    params.userID = key.targetId;
    // Without a cursor the reading starts at the newest local message.
    if (cursor)
        params.lastMsg = anchorOf(*cursor, key);
    auto &messages = core->sdk->getMessageManager();
    const auto result = co_await messages.getHistoryMessageList(params);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("读取本地待清理消息失败"), result.code);
    if (!result.data)
        throw ImClientException(QStringLiteral("本地清理响应缺失，保留待办"));
    const QList<V2TimMessage> page = *result.data;
    for (const auto &message : page) {
        const auto seconds = message.timestamp();
        // A message without a time can't be placed before or after the instant, so the run stops
        // instead of reporting a clean-up that passed over it.
        if (!seconds || *seconds <= 0)
            throw ImClientException(QStringLiteral("本地消息缺少时间，保留清理待办"));
        // With an instant of 10:00:00, a message of 10:00:00 is deleted and one of 10:00:01 is
        // kept.
        if (QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC) > instant)
            continue;
        core->requireAccount(user, epoch);
        const auto deleted = co_await messages.deleteMessageFromLocalStorage(message);
        // Stops the loop after an account switch, before the next deletion would run under the
        // other login.
        core->requireAccount(user, epoch);
        if (deleted.code != 0)
            throw core->operationError(QStringLiteral("删除本地消息失败"), deleted.code);
        // Drops the remembered SDK message as well, so that later lookups don't return a deleted
        // one.
        core->handles.remove(user, key, message.msgID().value_or(QString()));
    }
    ImLocalC2cCleanupResult outcome;
    // 99 messages mean the end; exactly 100 mean that there may be more, even if the next page
    // turns out empty.
    outcome.complete = page.size() < kCleanupPage;
    if (!outcome.complete) {
        const V2TimMessage &last = page.last();
        // Built from the copy in hand, so it works even when this message has just been deleted.
        const QString next = cursorOf(last);
        // An unchanged cursor would bring the same page again, and a message without an id is not
        // accepted as an anchor.
        if (last.msgID().value_or(QString()).isEmpty() || next == cursor)
            throw ImClientException(QStringLiteral("本地清理分页未推进"));
        outcome.nextCursor = next;
    }
    co_return outcome;
}

// The failure kind tells the caller what may follow: notStarted means that no request went out,
// rejected that the SDK refused it, and unknown that the group may exist.
QCoro::Task<ImCreatedGroup> createGroup(CorePtr core, ImGroupCreationRequest request)
{
    try {
        // Rewraps the plain client exception, so that a caller can see that nothing was sent.
        core->requireReady();
    } catch (const ImClientException &error) {
        throw ImGroupCreationException(error.message(), std::nullopt,
                                       ImGroupCreationFailureKind::notStarted,
                                       QStringLiteral("client_state"));
    }
    if (!request.isUsable())
        throw ImGroupCreationException(QStringLiteral("建群授权信息不完整，请重新发起建群"),
                                       std::nullopt, ImGroupCreationFailureKind::notStarted,
                                       QStringLiteral("request_validation"));
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    V2TimCreateGroupParams params;
    if (request.avatarUrl)
        params.faceURL = request.avatarUrl->trimmed();
    params.groupID = request.providerGroupId.trimmed();
    params.groupName = request.groupName.trimmed();
    params.groupType = request.groupType.trimmed();
    params.introduction = request.callbackIntroduction();
    for (const QString &member : request.normalizedInitialMemberImUserIds())
        params.memberList.append(V2TimGroupMember(member, V2TIM_GROUP_MEMBER_ROLE_MEMBER));
    V2TimValueCallback<QString> result;
    try {
        // Passes a copy of params, because its groupID is compared with the reply further down.
        result = co_await createOnSdk(core, params, user, epoch);
    } catch (const ImGroupCreationException &) {
        throw;
    } catch (...) {
        throw creationPending(std::nullopt, QStringLiteral("sdk_create"));
    }
    // A lost reply or a broken link says nothing about the group: it may
    // exist, and a second creation must not follow as after a refusal.
    const bool outcomeUnknown = result.code == ERR_SDK_TIMEOUT ||
                                result.code == ERR_SDK_NET_DISCONNECTED ||
                                result.code == ERR_SDK_INTERNAL || result.code == ERR_WIRE_PROTOCOL;
    if (outcomeUnknown)
        throw creationPending(result.code, QStringLiteral("sdk_create"));
    if (result.code != 0)
        throw ImGroupCreationException(
            imSdkErrorMessage(QStringLiteral("创建群聊失败"), result.code), result.code,
            ImGroupCreationFailureKind::rejected, QStringLiteral("sdk_create"));
    const QString groupId = result.data.value_or(QString()).trimmed();
    // Success without an id proves no particular group, so it is treated as pending and not as a
    // refusal.
    if (groupId.isEmpty())
        throw creationPending(0, QStringLiteral("sdk_result_validation"));
    // Both sides are trimmed, so only a really different id ends here.
    if (groupId != params.groupID)
        throw ImGroupCreationException(QStringLiteral("群聊创建结果异常，请稍后在消息列表查看"), 0,
                                       ImGroupCreationFailureKind::unknown,
                                       QStringLiteral("group_id_validation"));
    co_return ImCreatedGroup{groupId};
}

// Builds its exception directly instead of through operationError, so a failure here emits no
// connection event.
QCoro::Task<> updateSelfProfile(CorePtr core, std::optional<QString> avatarUrl, QString nickname)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    V2TimUserFullInfo info;
    info.setNickName(nickname);
    // An absent avatar leaves the field unset instead of sending an empty address.
    if (avatarUrl)
        info.setFaceUrl(*avatarUrl);
    const auto result = co_await core->sdk->setSelfInfo(info);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw ImClientException(QStringLiteral("同步聊天资料失败"), result.code,
                                imFailureKindOfCode(result.code));
}

} // namespace orvat::tencentim

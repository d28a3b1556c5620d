/*
 * Loads message history, marks conversations read, and sends text, images and files through the
 * Tencent IM SDK. The operations that call the SDK copy the logged-in user and the epoch before
 * their first co_await, then pass both to requireAccount after each reply and before using it,
 * because the account can change while a coroutine is suspended. Sending takes two round trips:
 * the SDK first creates a message, then send() adds the target, receipt and push settings and runs
 * it under the push diagnostics. Replies become app messages through mapPage or mapAndRemember on
 * the shared Core.
 */
#include "im_offline_push.h"
#include "imsdk/sdk/v2tim_conversation_manager.h"
#include "imsdk/sdk/v2tim_message_manager.h"
#include "tencent_im_client_operations.h"

#include <QFileInfo>
#include <algorithm>

namespace orvat::tencentim {

namespace {

constexpr int kMostMessages = 100;
constexpr int kMostSequences = 100;
constexpr int kMostAtUsers = 30;
// Equals 28 × 1024 × 1024, and the file limit below is 100 × 1024 × 1024. validateSource rejects
// only sizes above the limit, so a source of exactly this size passes.
constexpr qint64 kLargestImage = 29360128;
constexpr qint64 kLargestFile = 104857600;

// A group without an entry in groupReadReceipts counts as wanting receipts, and a one-to-one chat
// does not ask for them.
bool asksReadReceipts(const Core &core, const ImConversationKey &key)
{
    return key.kind == ImConversationKind::group &&
           core.groupReadReceipts.value(key.targetId, true);
}

// Both parameters are taken by value so that the coroutine frame owns the manager and the params
// until the SDK answers.
QCoro::Task<V2TimValueCallback<V2TimMessage>> sendOnSdk(std::shared_ptr<V2TIMManager> sdk,
                                                        V2TimSendMessageParams params)
{
    co_return co_await sdk->getMessageManager().sendMessage(std::move(params));
}

// One send, traced by the push-send diagnostics with its offline-push description.
QCoro::Task<V2TimValueCallback<V2TimMessage>> send(CorePtr core, ImConversationKey key,
                                                   V2TimMessage message,
                                                   std::function<void(const QString &)> onMsgId,
                                                   QString user,
                                                   std::optional<QString> cloudCustomData)
{
    const OfflinePushInfo push =
        ImOfflinePushSpec::forOutgoingMessage(key, user).toOfflinePushInfo();
    V2TimSendMessageParams params;
    params.message = message;
    // Exactly one of receiver and groupID is filled in, and the conversation kind decides which.
    if (key.kind == ImConversationKind::c2c)
        params.receiver = key.targetId;
    else
        params.groupID = key.targetId;
    params.needReadReceipt = asksReadReceipts(*core, key);
    params.offlinePushInfo = push;
    params.cloudCustomData = std::move(cloudCustomData);
    params.onMsgID = std::move(onMsgId);
    // The trace id is the created message's msgID, else its local id, else an empty string.
    const QString createdId = message.msgID().value_or(message.id().value_or(QString()));
    auto sdk = core->sdk;
    // The lambda is not itself a coroutine. It passes copies of its captures to sendOnSdk, whose
    // frame keeps them, so a suspended send does not depend on the lambda staying alive.
    ImPushSendDiagnostics::Send run = [sdk, params] { return sendOnSdk(sdk, params); };
    co_return co_await core->pushDiagnostics->trace(createdId, message.elemType(), key, push,
                                                    std::move(run), user);
}

// Collects the ids to mention: trimmed, without blanks or repeats, in their first order, and at
// most kMostAtUsers. Mentions of " a ", "a", "" and "b" give [a, b]. Outside a group the list is
// empty, which makes sendTrackedText create a plain text message.
QStringList atUserIds(const ImConversationKey &key, const ImSendOptions &options)
{
    QStringList ids;
    if (key.kind != ImConversationKind::group)
        return ids;
    for (const auto &mention : options.mentions) {
        const QString id = mention.imUserId.trimmed();
        if (id.isEmpty() || ids.contains(id))
            continue;
        ids.append(id);
        if (ids.size() == kMostAtUsers)
            break;
    }
    return ids;
}

// Checks run from cheapest to the one that touches the disk, and the first failure throws with the
// label in front, so the caller gets one reason at a time.
void validateSource(const ImBinarySource &source, const QString &label, qint64 limit)
{
    auto fail = [&label](const char *text) {
        throw ImClientException(label + QString::fromUtf8(text));
    };
    if (!source.hasPath())
        fail("文件路径不存在");
    if (source.size <= 0)
        fail("文件不能为空");
    if (source.size > limit)
        fail("文件超过腾讯 IM 支持的大小上限");
    if (!QFileInfo(source.path).isFile())
        fail("文件不存在或已被删除");
}

} // namespace

QCoro::Task<QList<ImMessagePtr>> loadMessages(CorePtr core, ImConversationKey key, int limit)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    // The clamp turns a limit of 0 or less into 1 and a limit of 500 into 100.
    const auto result = co_await core->sdk->getMessageManager().getHistoryMessageList(
        Core::historyOf(key, std::clamp(limit, 1, kMostMessages)));
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("加载聊天记录失败"), result.code);
    co_return core->mapPage(result.data.value_or(QList<V2TimMessage>()), user);
}

// Loads one page and works out the cursor for the next. A page counts as full when the SDK returns
// as many raw messages as were asked for: with a limit of 20, 20 raw messages set
// nextBeforeMessageId and 19 leave it empty. A history that ends exactly on a full page therefore
// costs one more request, which comes back empty.
QCoro::Task<ImHistoryPage> loadHistoryPage(CorePtr core, ImConversationKey key,
                                           std::optional<QString> beforeMessageId, int limit)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    const int count = std::clamp(limit, 1, kMostMessages);
    V2TimHistoryMessageParams params = Core::historyOf(key, count);
    params.lastMsgID = beforeMessageId.value_or(QString());
    const auto result = co_await core->sdk->getMessageManager().getHistoryMessageList(params);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("加载聊天记录失败"), result.code);
    const QList<V2TimMessage> raw = result.data.value_or(QList<V2TimMessage>());
    ImHistoryPage page;
    page.messages = core->mapPage(raw, user);
    // The cursor comes from the raw list rather than the mapped one, and takes the last entry as
    // the oldest, so it relies on the SDK listing newest first.
    std::optional<QString> oldest;
    if (!raw.isEmpty())
        if (const auto id = raw.last().msgID())
            oldest = id->trimmed();
    const bool more = raw.size() >= count;
    // A full page must bring a new cursor. If the id is missing, blank or the same as the one just
    // used, a caller following the cursor would fetch the same page again and again, so this
    // throws instead.
    if (more && (!oldest || oldest->isEmpty() || oldest == beforeMessageId))
        throw ImClientException(QStringLiteral("历史消息分页未推进，请重试"));
    if (more)
        page.nextBeforeMessageId = oldest;
    co_return page;
}

QCoro::Task<QList<ImMessagePtr>> loadGroupMessagesBySequence(CorePtr core, ImConversationKey key,
                                                             QList<qint64> sequences)
{
    core->requireReady();
    if (key.kind != ImConversationKind::group)
        throw ImClientException(QStringLiteral("仅群聊支持按消息序号加载历史消息"));
    // Keeps positive sequences once each, in the caller's order, and stops at kMostSequences. For
    // example [5, 0, 5, 7] becomes [5, 7], and the request below then asks for 2 messages.
    QList<qint64> kept;
    for (const qint64 sequence : sequences) {
        if (sequence > 0 && !kept.contains(sequence))
            kept.append(sequence);
        if (kept.size() == kMostSequences)
            break;
    }
    // With nothing left to look up, the SDK is not called at all.
    if (kept.isEmpty())
        co_return QList<ImMessagePtr>();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    V2TimHistoryMessageParams params = Core::historyOf(key, int(kept.size()));
    // The lookup by sequence goes to the cloud history, so it does not depend on what this device
    // has stored.
    params.getType = V2TIM_GET_CLOUD_OLDER_MSG;
    params.messageSeqList = kept;
    const auto result = co_await core->sdk->getMessageManager().getHistoryMessageList(params);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("加载置顶消息失败"), result.code);
    co_return core->mapPage(result.data.value_or(QList<V2TimMessage>()), user);
}

QCoro::Task<> markConversationRead(CorePtr core, ImConversationKey key)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    const auto result =
        co_await core->sdk->getConversationManager().cleanConversationUnreadMessageCount(
            providerConversationId(key));
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("更新消息已读状态失败"), result.code);
}

// Creates the message, reports its ids through onUpdate, sends it and returns the mapped result.
// Only the blank check trims; the text goes out as it was given.
QCoro::Task<ImMessagePtr> sendTrackedText(CorePtr core, ImConversationKey key, QString text,
                                          UpdateCallback onUpdate, ImSendOptions options)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    if (text.trimmed().isEmpty())
        throw ImClientException(QStringLiteral("不能发送空消息"));
    const QStringList atIds = atUserIds(key, options);
    auto &messages = core->sdk->getMessageManager();
    V2TimValueCallback<V2TimMsgCreateInfoResult> created;
    if (atIds.isEmpty())
        created = co_await messages.createTextMessage(text);
    else
        created = co_await messages.createTextAtMessage(text, atIds);
    core->requireAccount(user, epoch);
    // A success code alone is not enough: the reply must also carry the message, since everything
    // below dereferences it.
    const auto createdMessage = created.data ? created.data->messageInfo() : std::nullopt;
    if (created.code != 0 || !createdMessage)
        throw core->operationError(QStringLiteral("创建消息失败"), created.code);
    auto notify = [onUpdate](const std::optional<QString> &id) {
        if (onUpdate)
            onUpdate({id, std::nullopt});
    };
    // The ids known at creation are reported before sending, so the caller can match later events
    // to its pending message. Any of them may be null or repeat an earlier one, and onMsgId below
    // may report another during the send.
    notify(created.data->id());
    notify(createdMessage->id());
    notify(createdMessage->msgID());
    const std::optional<QString> cloudCustomData = core->payloads->encode(options);
    std::function<void(const QString &)> onMsgId = [notify](const QString &id) { notify(id); };
    const auto result =
        co_await send(core, key, *createdMessage, std::move(onMsgId), user, cloudCustomData);
    core->requireAccount(user, epoch);
    if (result.code != 0 || !result.data) {
        // This code gets its own rejection with a specific text and must be tested before the
        // general classification below. A reply with code 0 but no message also counts as a
        // failure and takes the general route.
        if (result.code == 20003)
            throw ImSendRejectedException(QStringLiteral("对方聊天账号尚未启用，请稍后再试"), 20003,
                                          ImFailureKind::unknown);
        std::rethrow_exception(
            classifyImSendError(core->operationError(QStringLiteral("发送消息失败"), result.code)));
    }
    core->requireAccount(user, epoch);
    V2TimMessage sent = *result.data;
    // If the SDK's copy of a shared message comes back without its custom data, the data just sent
    // is written into the JSON, so that the mapped message still carries the share.
    if (options.share && !sent.cloudCustomData() && cloudCustomData) {
        Json json = sent.toJson();
        json[imkeys::message::cloudCustomData] = cloudCustomData->toStdString();
        sent = V2TimMessage(std::move(json));
    }
    co_return core->mapAndRemember(sent, user);
}

QCoro::Task<ImMessagePtr> sendAttachment(CorePtr core, ImConversationKey key, ImBinarySource source,
                                         UpdateCallback onUpdate, ImMessageKind kind)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    const bool image = kind == ImMessageKind::image;
    // Only the image kind gets the image limit and an image message; any other kind is handled as
    // a file.
    validateSource(source, image ? QStringLiteral("图片") : QStringLiteral("文件"),
                   image ? kLargestImage : kLargestFile);
    auto &messages = core->sdk->getMessageManager();
    V2TimValueCallback<V2TimMsgCreateInfoResult> created;
    if (image)
        created = co_await messages.createImageMessage(source.path);
    else
        created = co_await messages.createFileMessage(source.path, source.name);
    core->requireAccount(user, epoch);
    const auto createdMessage = created.data ? created.data->messageInfo() : std::nullopt;
    if (created.code != 0 || !createdMessage)
        throw core->operationError(image ? QStringLiteral("创建图片消息失败")
                                         : QStringLiteral("创建文件消息失败"),
                                   created.code);
    // The callback is handed to core->uploads, so it holds Core weakly; a strong pointer there
    // could let Core keep itself alive. Updates are dropped once Core is gone or disposed, or the
    // user or epoch has changed.
    const std::weak_ptr<Core> weak = core;
    auto notify = [weak, user, epoch, onUpdate](const ImMediaSendUpdate &update) {
        const auto alive = weak.lock();
        if (alive && !alive->disposed && alive->loggedInUser == user && alive->epoch == epoch &&
            onUpdate)
            onUpdate(update);
    };
    // The ticket is opened under the ids known so far before the send starts, so that progress
    // arriving during the upload has something to match. onMsgId binds the SDK's id to it later.
    const auto ticket = core->uploads.begin(
        {created.data->id(), createdMessage->id(), createdMessage->msgID()}, notify);
    try {
        notify({createdMessage->msgID() ? createdMessage->msgID() : createdMessage->id(),
                std::nullopt});
        std::function<void(const QString &)> onMsgId = [ticket](const QString &id) {
            ticket->bind(id);
        };
        const auto result = co_await send(core, key, *createdMessage, std::move(onMsgId), user,
                                          std::optional<QString>());
        core->requireAccount(user, epoch);
        if (result.code != 0 || !result.data)
            std::rethrow_exception(classifyImSendError(
                core->operationError(QStringLiteral("发送消息失败"), result.code)));
        ImMessagePtr mapped = core->mapAndRemember(*result.data, user);
        ticket->close();
        co_return mapped;
    } catch (...) {
        // The ticket is closed on failure as well as on success, including when requireAccount or
        // the mapping throws, so no upload stays registered after the operation ends.
        ticket->close();
        throw;
    }
}

QCoro::Task<ImMessagePtr> sendVoice(CorePtr core)
{
    core->requireReady();
    throw ImClientException(QStringLiteral("当前平台不支持发送语音消息"));
    // Never reached, but the co_return makes this function a coroutine. The exception is therefore
    // stored in the task and appears when it is awaited, as with the other operations, rather than
    // at the call.
    co_return ImMessagePtr();
}

} // namespace orvat::tencentim

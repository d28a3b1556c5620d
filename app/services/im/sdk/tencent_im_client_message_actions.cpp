/*
 * Carries out what a user does with a single message, such as recalling, deleting, opening or
 * playing it, and handles group read receipts. The public operations capture user and epoch right
 * after requireReady() and check them again after waiting on the SDK, so a result that arrives
 * after an account switch ends in an exception instead of reaching the new account. Recall,
 * deletion and downloads need the SDK's own message object, which lookupHandle() takes from the
 * handle cache or recovers from history. Downloads land under a temporary name in the account's
 * media folder and get their lasting name only when complete.
 */
#include "app/models/im/im_message_action_errors.h"
#include "app/services/voice/voice_media_files.h"
#include "framework/crypto/sha256.h"
#include "framework/json/json.h"
#include "im_sdk_values.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_message_manager.h"
#include "tencent_im_client_operations.h"

#include <QFileInfo>
#include <QSet>

namespace orvat::tencentim {

namespace {

// How far back recovery looks. If the wanted message lies behind the latest 100 of its
// conversation, lookupHandle() stays empty and the operation reports the message as not found.
constexpr int kRecoveredMessages = 100;
// The endings under which downloadVoice() looks for a cached copy, in this order. A file stored
// with an ending missing here would not be found again and would be downloaded anew.
const QStringList kVoiceExtensions{
    QStringLiteral("m4a"),  QStringLiteral("amr"), QStringLiteral("wav"), QStringLiteral("ogg"),
    QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("aac"), QStringLiteral("audio"),
};

QString trimmedOr(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

bool isHttps(const QString &url)
{
    // The comparison is case-sensitive, and an address with plain http fails it, so the callers
    // treat such an address as unusable.
    return url.startsWith(QStringLiteral("https://"));
}

bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Handle recovery: the last messages of the conversation refill the handle
// cache (and the read cache); a refusal ends quietly.
QCoro::Task<> recoverHandles(CorePtr core, ImConversationKey key, QString user, qint64 epoch)
{
    const auto result = co_await core->sdk->getMessageManager().getHistoryMessageList(
        Core::historyOf(key, kRecoveredMessages));
    // Comes before mapPage(), which files messages under `user`; without it a late page would fill
    // the caches after that account had left.
    core->requireAccount(user, epoch);
    if (result.code == 0)
        core->mapPage(result.data.value_or(QList<V2TimMessage>()), user);
}

// Looks in the cache, refills it once from history and looks again. An empty result means not
// found and is left to the caller to report; an account switch during the refill throws. The id is
// trimmed here, so code that removes a handle has to trim it too.
QCoro::Task<std::optional<V2TimMessage>> lookupHandle(CorePtr core, ImMessagePtr message,
                                                      QString user, qint64 epoch)
{
    const QString id = message->providerMessageId.trimmed();
    if (auto handle = core->handles.get(user, message->conversationKey, id))
        co_return handle;
    co_await recoverHandles(core, message->conversationKey, user, epoch);
    co_return core->handles.get(user, message->conversationKey, id);
}

// A local path of a message counts only as a file of ours directly inside
// the account's media folder; any other is treated as not downloaded yet.
bool isOwnMedia(const Core &core, const QString &user, const std::optional<QString> &path)
{
    // Both tests must hold: the path lies in this user's folder, and the file there passes
    // isOwnFile(). A path left over from another account fails the first.
    const std::optional<QString> inside =
        imsdkvalues::ownMediaPath(core.mediaCache.accountFolder(user), path);
    return inside && ImMediaCache::isOwnFile(*inside);
}

bool isRecallCandidate(const ImMessage &message)
{
    // Covers only what the message itself can tell. Whether the time for a recall has run out is
    // not tested here; revokeMessage() learns that from the SDK's result code.
    return message.mine && message.delivery == ImMessageDeliveryState::sent &&
           message.isOrdinaryRecallableKind() &&
           message.visibility == ImMessageVisibility::normal &&
           !message.providerMessageId.trimmed().isEmpty();
}

// Downloads into a private temporary file and moves it over `finalPath` only
// when complete; returns where the file now is.
QCoro::Task<std::optional<QString>> downloadToFile(CorePtr core, QString user, qint64 epoch,
                                                   V2TimMessage handle, QString finalPath)
{
    // An empty result means the file could not be fetched and leaves the caller free to fall back
    // to an address; an exception means the SDK call threw or the account changed. The temporary
    // file is discarded on each of these ways out once it has been reserved.
    const std::optional<QString> temporary = ImMediaCache::reserveTemporary(finalPath);
    if (!temporary)
        co_return std::nullopt;
    // Only the file written to our own temporary name is ever served, so the
    // path the SDK reports back is not needed.
    V2TimCallback result;
    try {
        result = co_await core->sdk->getMessageManager().downloadMessage(handle, *temporary);
    } catch (...) {
        ImMediaCache::discard(*temporary);
        throw;
    }
    if (result.code != 0) {
        ImMediaCache::discard(*temporary);
        // Checked on a refusal as well, so that a download refused because of an account switch is
        // reported as the switch and does not lead to the fallback address.
        core->requireAccount(user, epoch);
        co_return std::nullopt;
    }
    try {
        core->requireAccount(user, epoch);
    } catch (...) {
        ImMediaCache::discard(*temporary);
        throw;
    }
    if (!ImMediaCache::commit(*temporary, finalPath)) {
        ImMediaCache::discard(*temporary);
        co_return std::nullopt;
    }
    co_return finalPath;
}

// The file's copy in the account's media cache, downloading it when missing.
QCoro::Task<std::optional<QString>> downloadForOpening(CorePtr core, QString user, qint64 epoch,
                                                       QString messageId, QString fileName,
                                                       V2TimMessage handle)
{
    const std::optional<QString> directory = core->mediaCache.accountDirectory(user);
    if (!directory)
        co_return std::nullopt;
    // The name is built from message id and file name, so opening the same message again finds the
    // earlier copy and returns it without asking the SDK.
    const QString path =
        *directory + QLatin1Char('/') + ImMediaCache::fileName(messageId, fileName);
    if (ImMediaCache::isOwnFile(path))
        co_return path;
    co_return co_await downloadToFile(core, user, epoch, handle, path);
}

// The name of a message's voice file: the same for every sign-in of the
// account, so a cached copy outlives a reconnection.
QString voiceFileKey(const QString &user, const QString &messageId)
{
    // Hashing an array keeps the two ids apart. Joined as plain text, user "ab" with message "c"
    // and user "a" with message "bc" would both give "abc"; as arrays they differ. The hex digest
    // also fits a file name whatever characters the ids contain.
    Json key = Json::array();
    key.push_back(toStdString(user));
    key.push_back(toStdString(messageId));
    return Sha256::hex(toJsonBytes(key));
}

// A regular file of ours that holds playable audio.
QCoro::Task<bool> isUsableVoiceFile(QString path)
{
    // Ownership is tested first, so the content of a file that is not ours is never examined.
    if (path.isEmpty() || !ImMediaCache::isOwnFile(path))
        co_return false;
    co_return co_await isUsableVoiceCache(path);
}

// Ends in one of three ways: the path of a playable file, an empty result when nothing could be
// fetched or stored, or ImVoiceUnavailableException when a file arrived that cannot be played. The
// caller falls back to the online address only for the empty result.
QCoro::Task<std::optional<QString>> downloadVoice(CorePtr core, QString user, qint64 epoch,
                                                  QString key, V2TimMessage handle)
{
    const std::optional<QString> directory = core->mediaCache.accountDirectory(user);
    core->requireAccount(user, epoch);
    if (!directory)
        co_return std::nullopt;
    const QString base = *directory + QStringLiteral("/im-voice-") + key;
    // The ending depends on the audio found at download time and is not part of the key, so the
    // candidates are tried one by one. The account is checked after each wait.
    for (const QString &extension : kVoiceExtensions) {
        const QString cached = base + QLatin1Char('.') + extension;
        const bool usable = co_await isUsableVoiceFile(cached);
        core->requireAccount(user, epoch);
        if (usable)
            co_return cached;
    }
    const std::optional<QString> temporary =
        ImMediaCache::reserveTemporary(base + QStringLiteral(".audio"));
    if (!temporary)
        co_return std::nullopt;
    // Shared with the callback, so the string is still there if the SDK calls back after this
    // coroutine has ended.
    auto reported = std::make_shared<QString>();
    V2TimCallback result;
    try {
        const std::function<void(const V2TimMessage &)> onDownloaded =
            [reported](const V2TimMessage &downloaded) {
                if (const auto sound = downloaded.soundElem())
                    *reported = trimmedOr(sound->path());
            };
        result = co_await core->sdk->getMessageManager().downloadMessage(handle, *temporary,
                                                                         onDownloaded);
        core->requireAccount(user, epoch);
    } catch (...) {
        ImMediaCache::discard(*temporary);
        throw;
    }
    if (result.code != 0) {
        ImMediaCache::discard(*temporary);
        co_return std::nullopt;
    }
    // The reported path counts only inside the account's folder, like every
    // local path a message carries.
    const QString candidate =
        imsdkvalues::ownMediaPath(directory, *reported) ? *reported : *temporary;
    bool usable = false;
    QString extension;
    try {
        usable = co_await isUsableVoiceFile(candidate);
        core->requireAccount(user, epoch);
        // Only a file under our temporary name still needs an ending; one the SDK placed elsewhere
        // in the account's folder keeps the name it has.
        if (usable && candidate == *temporary) {
            extension = co_await voiceCacheExtension(*temporary);
            core->requireAccount(user, epoch);
        }
    } catch (...) {
        ImMediaCache::discard(*temporary);
        throw;
    }
    if (!usable) {
        // Looked up before the discard, which concerns this very file when `candidate` is the
        // temporary one.
        const bool arrived = exists(candidate);
        ImMediaCache::discard(*temporary);
        if (arrived)
            throw ImVoiceUnavailableException();
        co_return std::nullopt;
    }
    if (candidate != *temporary) {
        ImMediaCache::discard(*temporary);
        co_return candidate;
    }
    // Follows the pattern of the cache lookup above: a download whose ending turns out to be "amr"
    // is stored as "im-voice-<key>.amr", which the next request tries as its second candidate.
    const QString finalPath = base + QLatin1Char('.') + extension;
    if (!ImMediaCache::commit(*temporary, finalPath)) {
        ImMediaCache::discard(*temporary);
        co_return std::nullopt;
    }
    co_return finalPath;
}

QCoro::Task<std::optional<QString>> sharedVoiceDownload(CorePtr core, QString user, qint64 epoch,
                                                        QString messageId, V2TimMessage handle)
{
    const QString fileKey = voiceFileKey(user, messageId);
    // A download of an earlier sign-in is not shared: it ends in its account check.
    const QString key = fileKey + QLatin1Char('/') + QString::number(epoch);
    // A finished task is not reused: the next request starts downloadVoice() again, which finds
    // the stored copy or, after a failure, makes a fresh try.
    auto running = core->voiceDownloads.constFind(key);
    if (running != core->voiceDownloads.cend() && !running->isDone()) {
        // Copied out of the hash, because entries may be added or removed during the wait and the
        // iterator would then no longer be valid.
        const SharedTask<std::optional<QString>> shared = *running;
        co_return co_await shared;
    }
    SharedTask<std::optional<QString>> download(downloadVoice(core, user, epoch, fileKey, handle));
    // Entered before the wait below, so that a request arriving in the meantime finds this
    // download and joins it.
    core->voiceDownloads.insert(key, download);
    // A strong pointer would let the map inside Core hold a task whose callback holds Core.
    std::weak_ptr<Core> weak = core;
    download.whenDone([weak, key, download] {
        const auto c = weak.lock();
        // A later request may have put a new download under the same key once this one was done;
        // that entry has to stay.
        if (c && c->voiceDownloads.value(key) == download)
            c->voiceDownloads.remove(key);
    });
    co_return co_await download;
}

} // namespace

// Changes nothing on our side until the SDK has confirmed the recall with code 0. Other codes end
// in an exception, and the message and its handle stay as they were.
QCoro::Task<> revokeMessage(CorePtr core, ImMessagePtr message)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    if (!message || !isRecallCandidate(*message))
        throw ImClientException(QStringLiteral("该消息不可撤回"));
    const auto handle = co_await lookupHandle(core, message, user, epoch);
    core->requireAccount(user, epoch);
    if (!handle)
        throw ImClientException(QStringLiteral("当前会话未找到该消息，请刷新后重试"));
    const auto result = co_await core->sdk->getMessageManager().revokeMessage(*handle);
    core->requireAccount(user, epoch);
    // The type of the exception carries the meaning. ImClientException stands for a recall that
    // did not happen, while ImRecallOutcomeUnknownException says that it may have happened, so the
    // caller must not show it as failed before the outcome is confirmed.
    switch (result.code) {
    case 0:
        break;
    case 20016:
    case 10031:
    case 6223:
        throw ImClientException(QStringLiteral("已超过消息可撤回时间"), result.code);
    case 10030:
        throw ImRecallOutcomeUnknownException(QStringLiteral("消息状态已变化，正在确认撤回结果"),
                                              result.code);
    case 10032:
    case 10033:
        throw ImClientException(QStringLiteral("当前消息不支持撤回"), result.code);
    case 6012:
        throw ImRecallOutcomeUnknownException(QStringLiteral("撤回请求超时，正在确认最终结果"),
                                              result.code);
    // Goes through operationError(), so that credential, configuration and account failures also
    // reach the event stream.
    default:
        throw core->operationError(QStringLiteral("撤回消息失败"), result.code);
    }
    const QString id = message->providerMessageId.trimmed();
    // Key and send time are taken from the message at hand, so the announcement does not depend on
    // what was remembered about it.
    core->handleRecall(id, message->conversationKey, message->sentAt);
    core->handles.remove(user, message->conversationKey, id);
}

// Unlike a recall, this accepts messages from other people, since only the local copy goes. The
// order is SDK storage, read cache, handle: if an earlier step throws, the handle is still there
// for another try.
QCoro::Task<> deleteMessageLocally(CorePtr core, ImMessagePtr message)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    if (!message || message->conversationKey.targetId.trimmed().isEmpty() ||
        message->providerMessageId.trimmed().isEmpty() ||
        message->visibility != ImMessageVisibility::normal)
        throw ImClientException(QStringLiteral("该消息不可删除"));
    const auto handle = co_await lookupHandle(core, message, user, epoch);
    core->requireAccount(user, epoch);
    if (!handle)
        throw ImClientException(QStringLiteral("当前会话未找到该消息，请刷新后重试"));
    const auto result =
        co_await core->sdk->getMessageManager().deleteMessageFromLocalStorage(*handle);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw core->operationError(QStringLiteral("删除消息失败"), result.code);
    // Null when the cache's generation has moved on since the login; there is then nothing of this
    // login to delete from it.
    if (ChatReadCache *cache = core->currentCache()) {
        const ImConversationKey key = message->conversationKey;
        const QString id = message->providerMessageId.trimmed();
        co_await cache->deleteMessage(key, id);
        core->requireAccount(user, epoch);
    }
    core->handles.remove(user, message->conversationKey, message->providerMessageId.trimmed());
}

// Tries the sources from nearest to farthest: the message's own local file, a copy in the media
// folder or a new download, and last the https address. Apart from the first case, which returns
// the content unchanged, the result carries either a path or an address, not both.
QCoro::Task<ImFileContent> resolveFileOpenSource(CorePtr core, ImMessagePtr message)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    if (!message || message->kind != ImMessageKind::file ||
        message->providerMessageId.trimmed().isEmpty() || !message->file)
        throw ImClientException(QStringLiteral("该文件不可打开"));
    const ImFileContent content = *message->file;
    if (isOwnMedia(*core, user, content.localPath))
        co_return content;

    const auto handle = co_await lookupHandle(core, message, user, epoch);
    core->requireAccount(user, epoch);
    if (!handle)
        throw ImClientException(QStringLiteral("当前会话未找到该文件，请刷新后重试"));
    // The address in the SDK's message object goes first; the one stored with the message serves
    // only when that is missing or blank.
    QString url;
    if (const auto element = handle->fileElem())
        url = trimmedOr(element->url());
    if (url.isEmpty())
        url = trimmedOr(content.url);

    const std::optional<QString> path = co_await downloadForOpening(
        core, user, epoch, message->providerMessageId, content.name, *handle);
    if (path)
        co_return ImFileContent{content.name, content.size, std::nullopt, *path};
    if (isHttps(url))
        co_return ImFileContent{content.name, content.size, url, std::nullopt};
    throw ImClientException(QStringLiteral("文件下载失败，且下载地址不可用"));
}

// Returns the message's own file when it is ours and playable. Otherwise it asks for the online
// address and then for a download; a downloaded file is returned together with its https address,
// and without a file the address alone has to do.
QCoro::Task<ImVoiceContent> resolveVoicePlaybackSource(CorePtr core, ImMessagePtr message)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    if (!message || message->kind != ImMessageKind::voice ||
        message->providerMessageId.trimmed().isEmpty() || !message->voice)
        throw ImClientException(QStringLiteral("该语音消息不可播放"));
    const ImVoiceContent content = *message->voice;
    // A path that is not ours becomes empty, which isUsableVoiceFile() answers with false, so the
    // message is treated as not downloaded.
    const QString local =
        isOwnMedia(*core, user, content.localPath) ? trimmedOr(content.localPath) : QString();
    const bool localUsable = co_await isUsableVoiceFile(local);
    core->requireAccount(user, epoch);
    if (localUsable)
        co_return content;

    const auto handle = co_await lookupHandle(core, message, user, epoch);
    core->requireAccount(user, epoch);
    if (!handle)
        throw ImClientException(QStringLiteral("当前会话未找到该语音，请刷新后重试"));
    const auto online = co_await core->sdk->getMessageManager().getMessageOnlineUrl(*handle);
    core->requireAccount(user, epoch);
    if (online.code != 0)
        throw core->operationError(QStringLiteral("获取语音播放地址失败"), online.code);
    QString url;
    if (online.data) {
        if (const auto sound = online.data->soundElem())
            url = trimmedOr(sound->url());
    }

    // Several requests for the same voice message under one login wait for the same download.
    // ImVoiceUnavailableException passes through here, so a file that arrived but cannot be played
    // does not lead to the online address.
    const std::optional<QString> path =
        co_await sharedVoiceDownload(core, user, epoch, message->providerMessageId, *handle);
    core->requireAccount(user, epoch);
    if (path) {
        co_return ImVoiceContent{content.durationSeconds,
                                 isHttps(url) ? std::optional<QString>(url) : std::nullopt, *path,
                                 content.size};
    }
    if (isHttps(url))
        co_return ImVoiceContent{content.durationSeconds, url, std::nullopt, content.size};
    throw ImClientException(QStringLiteral("语音文件下载失败，且播放地址不可用"));
}

QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(CorePtr core, QStringList messageIds)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    if (messageIds.isEmpty())
        co_return QList<ImGroupReadReceipt>();
    const auto result = co_await core->sdk->getMessageManager().getMessageReadReceipts(messageIds);
    core->requireAccount(user, epoch);
    // Thrown directly and not through operationError(), so a failed receipt query shows up only at
    // the caller and not on the event stream.
    if (result.code != 0)
        throw ImClientException(QStringLiteral("读取群消息回执失败"), result.code);
    const QList<ImGroupReadReceipt> receipts =
        core->mapper.groupReadReceipts(result.data.value_or(QList<V2TimMessageReceipt>()));
    // Fetched after the wait and not before, so receipts are stored only if the cache still
    // belongs to this login.
    if (ChatReadCache *cache = core->currentCache()) {
        for (const ImGroupReadReceipt &receipt : receipts)
            cache->event(receipt);
    }
    co_return receipts;
}

QCoro::Task<> reportGroupReadReceipts(CorePtr core, QStringList messageIds)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    // An empty list counts as done and makes no SDK call.
    if (messageIds.isEmpty())
        co_return;
    const auto result = co_await core->sdk->getMessageManager().sendMessageReadReceipts(messageIds);
    core->requireAccount(user, epoch);
    if (result.code != 0)
        throw ImClientException(QStringLiteral("上报群消息回执失败"), result.code);
}

// Returns one page of the members who have, or have not, read a group message of the user's own.
// The caller passes `nextCursor` of one page as `cursor` of the next until `finished` is true.
QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(CorePtr core, ImMessagePtr message,
                                                        QString cursor, bool read)
{
    core->requireReady();
    const QString user = *core->loggedInUser;
    const qint64 epoch = core->epoch;
    if (!message || !message->mine || !message->needsReadReceipt ||
        message->visibility != ImMessageVisibility::normal ||
        message->conversationKey.kind != ImConversationKind::group)
        throw ImClientException(QStringLiteral("该消息不支持查看群已读成员"));
    // The cursor is the SDK's sequence number as decimal text: "37" continues at 37, an empty
    // cursor starts at 0, and text such as "abc" is a caller's mistake and throws
    // std::invalid_argument.
    qint64 nextSequence = 0;
    if (!cursor.isEmpty()) {
        bool ok = false;
        nextSequence = cursor.toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument("group read member cursor is not a decimal integer");
    }
    const int filter = read ? V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ
                            : V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD;
    const auto result = co_await core->sdk->getMessageManager().getGroupMessageReadMemberList(
        message->providerMessageId, filter, nextSequence);
    core->requireAccount(user, epoch);
    const QString failed = QStringLiteral("群消息成员名单加载失败");
    if (result.code != 0 || !result.data)
        throw ImClientException(failed, result.code);
    const V2TimGroupMessageReadMemberList &page = *result.data;
    // A page that does not say whether it is the last counts as unfinished and must then name a
    // next sequence.
    const bool finished = page.isFinished().value_or(false);
    const qint64 next = page.nextSeq().value_or(0);
    // With next = 0 the cursor would be "0", which asks for the first page again, and a caller
    // paging until `finished` would never get to the end.
    if (!finished && next <= 0)
        throw ImClientException(failed, 0);

    const QList<V2TimGroupMemberInfo> members =
        page.memberInfoList().value_or(QList<V2TimGroupMemberInfo>());
    // Blank and repeated ids are left out of the profile query; the order of first appearance is
    // kept.
    QStringList ids;
    QSet<QString> seen;
    for (const V2TimGroupMemberInfo &member : members) {
        const QString id = trimmedOr(member.userID());
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    QHash<QString, ImGroupReadMember> profiles;
    if (!ids.isEmpty()) {
        const auto info = co_await core->sdk->getUsersInfo(ids);
        // Profiles are an extra. If the query is refused, `profiles` stays empty and the names and
        // pictures that came with the page are used.
        if (info.code == 0) {
            for (const V2TimUserFullInfo &profile :
                 info.data.value_or(QList<V2TimUserFullInfo>())) {
                const QString id = trimmedOr(profile.userID());
                if (!id.isEmpty())
                    profiles.insert(id, ImGroupReadMember::fromFields(id, profile.nickName(),
                                                                      profile.faceUrl()));
            }
        }
        core->requireAccount(user, epoch);
    }

    ImGroupReadMemberPage out;
    // Runs over the page and not over `ids`, so the members keep their order and number. An entry
    // without an id, skipped above, makes the whole page fail here.
    for (const V2TimGroupMemberInfo &member : members) {
        const QString id = trimmedOr(member.userID());
        if (id.isEmpty())
            throw ImClientException(QStringLiteral("群消息成员名单响应不完整"));
        const auto profile = profiles.constFind(id);
        const bool known = profile != profiles.cend();
        // A display name equal to the id counts as no name. For id "u7" with profile name "u7" and
        // page nickname "Tea", the result uses "Tea"; with profile name "Mint" it uses "Mint".
        const std::optional<QString> nickname = known && profile->displayName != id
                                                    ? std::optional<QString>(profile->displayName)
                                                    : member.nickName();
        const std::optional<QString> avatar = known && !profile->avatarUrl.trimmed().isEmpty()
                                                  ? std::optional<QString>(profile->avatarUrl)
                                                  : member.faceUrl();
        out.members.append(ImGroupReadMember::fromFields(id, nickname, avatar, member.nameCard()));
    }
    // Filled in on the last page too, where it may be "0", so callers have to go by `finished` and
    // not by the cursor.
    out.nextCursor = QString::number(next);
    out.finished = finished;
    co_return out;
}

} // namespace orvat::tencentim

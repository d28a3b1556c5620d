/*
 * Builds message drafts, sends them, reads history, and revokes, deletes and downloads messages
 * for one SDK instance. A public method packs its arguments into JSON and hands SdkCore::run a
 * lambda that starts the operation; the sdkresult helpers turn the RawResult it ends with into the
 * typed callback. The operations share two pieces of state in the core: `created`, the drafts by
 * local id, and the per-user message store that history, sending, revoking and downloading keep up
 * to date. Creating a draft needs an initialised SDK, sending one needs a login. Operations that
 * wait for the service note the login user and the alive flag first and compare both before they
 * change that state.
 */
#include "v2tim_message_manager.h"

#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "imsdk/model/model_keys.h"
#include "media_io.h"
#include "result_mapping.h"
#include "sdk_core.h"
#include "v2tim_error_codes.h"

#include <QFileInfo>

namespace orvat {

namespace {

namespace mk = imkeys::message;
namespace ek = imkeys::elem;

// 100 * 1024 * 1024 bytes, so 100 MiB; the limit handed to readFileAsync when a media file is read
// for sending.
constexpr qint64 kMaxMediaBytes = 104857600;
// A larger history count is lowered to this without an error: 250 is read as 100.
constexpr int kMaxHistoryCount = 100;
// The receipt calls refuse longer lists instead of cutting them: 100 ids pass, 101 do not. Their
// error text spells the number out, so change both together.
constexpr qsizetype kMaxIdsPerCall = 100;

// The data is null JSON, so readers that look for a member or an object in it find nothing.
RawResult invalid(const QString &what)
{
    return RawResult{ERR_INVALID_PARAMETERS, what, Json()};
}

// The answer of an operation whose core is gone or whose login changed while it waited. It is
// built without the core, so it can be returned when the alive flag is already false.
RawResult accountChanged()
{
    return RawResult{ERR_SDK_NOT_LOGGED_IN, QStringLiteral("login changed"), Json()};
}

// Gives a null string when the key is absent, the value is not a string or `json` is not an object
// at all. Callers test isEmpty, so an absent text and an empty one are treated alike.
QString textOf(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                               : QString();
}

// Gives 0 when the key is absent or the value is not an integer; a number stored as 3.0 also reads
// as 0. A caller cannot tell a real 0 from an absent value.
qint64 intOf(const Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// Returns a copy of element 0, or an empty object when there is none, so callers can read fields
// without further checks. Sending carries this one element; later elements of a message are not
// looked at.
Json firstElement(const Json &message)
{
    const auto it = message.find(mk::elements);
    if (it == message.end() || !it->is_array() || it->empty() || !(*it)[0].is_object())
        return Json::object();
    return (*it)[0];
}

// Makes the draft that sendOperation later looks up by its local id. It contacts no service and
// asks for initialisation but no login. `checkPath` has three meanings: null for a message without
// a file, empty for a file message whose path was not given, anything else for a path that must
// name an existing file.
QCoro::Task<RawResult> createOperation(SdkCore *core, Json element, QStringList atUserList,
                                       QString checkPath)
{
    const RawResult check = core->checkInitialised();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    // The test is isNull, not isEmpty: an empty path must still reach the check below and fail
    // there. A directory fails too, since isFile is false for it.
    if (!checkPath.isNull()) {
        const QFileInfo info(checkPath);
        if (checkPath.isEmpty() || !info.isFile())
            co_return RawResult{ERR_FILE_NOT_FOUND, QStringLiteral("file not found"), Json()};
        // The size at creation, so the draft can show it. uploadMedia writes the size of the bytes
        // it really reads, which differs if the file changed in between.
        if (element[ek::type] == V2TIM_ELEM_TYPE_FILE)
            element[ek::fileSize] = info.size();
    }
    const QString localId = core->newLocalId();
    Json message = Json::object();
    message[mk::localId] = localId.toStdString();
    message[mk::msgId] = SdkCore::newMessageId().toStdString();
    // Whoever is logged in at this moment, possibly nobody; sendOperation writes the sender again.
    message[mk::sender] = core->loginUser.toStdString();
    message[mk::isFromSelf] = true;
    // Whole seconds, rounded down: 1700000000999 ms becomes 1700000000.
    message[mk::clientTime] = core->clock().epochMillis() / 1000;
    message[mk::status] = V2TIM_MSG_STATUS_SENDING;
    // Widened to 64 bits so that the upper half of the range stays positive: 4294967295 remains
    // that number and does not become -1.
    message[mk::rand] = qint64(SecureRandom::nextUInt32());
    message[mk::platform] = 0;
    message[mk::elemType] = element[ek::type];
    message[mk::elements] = Json::array({element});
    if (!atUserList.isEmpty())
        message[mk::groupAtUserList] = atUserList;
    // Stores a copy, and must come before the move below, which would leave nothing to store. The
    // entry stays until a send of this draft succeeds.
    core->created[localId] = message;
    Json data = Json::object();
    data[imkeys::createInfo::id] = localId.toStdString();
    data[imkeys::createInfo::message] = std::move(message);
    co_return RawResult{V2TIM_SUCCESS, QString(), std::move(data)};
}

// Uploads one blob; the data of a success is {uuid, url, size}.
QCoro::Task<RawResult> upload(SdkCore *core, QByteArray bytes, QString name)
{
    // JSON text cannot hold raw bytes, hence base64, which turns every 3 bytes into 4 characters.
    // The answer is passed on unread: a success without a uuid is for the caller to catch.
    Json params = Json::object();
    params["name"] = name.toStdString();
    params["data"] = Base64::encode(bytes).toStdString();
    co_return co_await core->request(QStringLiteral("uploadBlob"), std::move(params));
}

// Turns a media element of this device (a path) into the service's (uploaded blobs).
QCoro::Task<RawResult> uploadMedia(SdkCore *core, Json element)
{
    // sendOperation calls this for images, files and sounds only; the last branch below relies on
    // that and treats what is neither image nor file as a sound.
    const int type = int(intOf(element, ek::type));
    const QString path = textOf(element, ek::path);
    // The file is read now, not when the draft was made, so it may have vanished since. An
    // unreadable file and one of zero bytes end in the same error.
    const auto bytes = co_await readFileAsync(path, kMaxMediaBytes);
    if (!bytes || bytes->isEmpty())
        co_return RawResult{ERR_FILE_NOT_FOUND, QStringLiteral("file cannot be read"), Json()};
    const QString name = QFileInfo(path).fileName();
    // A fresh element instead of a changed copy: the path on this device is left behind and does
    // not travel to the service.
    Json out = Json::object();
    out[ek::type] = type;
    if (type == V2TIM_ELEM_TYPE_IMAGE) {
        // Comes before the first upload, so a file that is no image is refused without sending
        // anything.
        const auto image = co_await prepareImageAsync(*bytes);
        if (!image)
            co_return invalid(QStringLiteral("not an image"));
        const RawResult original = co_await upload(core, *bytes, name);
        if (original.code != V2TIM_SUCCESS)
            co_return original;
        Json origin = Json::object();
        origin[ek::imageType] = V2TIM_IMAGE_TYPE_ORIGIN;
        const QString originUuid = textOf(original.data, "uuid");
        // A success without a uuid would give an element nobody could download from, so it counts
        // as a protocol error. The thumbnail and the other media get the same check.
        if (originUuid.isEmpty())
            co_return RawResult{ERR_WIRE_PROTOCOL, QStringLiteral("upload without id"), Json()};
        origin[ek::uuid] = originUuid.toStdString();
        origin[ek::width] = image->width;
        origin[ek::height] = image->height;
        origin[ek::size] = bytes->size();
        Json list = Json::array({origin});
        // Without a thumbnail the list holds just the original. When there is one its upload must
        // succeed as well: an error here fails the whole element, even though the original is
        // already uploaded.
        if (image->thumbnail) {
            const RawResult thumb = co_await upload(core, *image->thumbnail, name);
            if (thumb.code != V2TIM_SUCCESS)
                co_return thumb;
            Json small = Json::object();
            small[ek::imageType] = V2TIM_IMAGE_TYPE_THUMB;
            const QString thumbUuid = textOf(thumb.data, "uuid");
            if (thumbUuid.isEmpty())
                co_return RawResult{ERR_WIRE_PROTOCOL, QStringLiteral("upload without id"), Json()};
            small[ek::uuid] = thumbUuid.toStdString();
            small[ek::width] = image->thumbnailWidth;
            small[ek::height] = image->thumbnailHeight;
            small[ek::size] = image->thumbnail->size();
            list.push_back(std::move(small));
        }
        out[ek::imageList] = std::move(list);
        co_return RawResult{V2TIM_SUCCESS, QString(), std::move(out)};
    }
    const RawResult stored = co_await upload(core, *bytes, name);
    if (stored.code != V2TIM_SUCCESS)
        co_return stored;
    const QString uuid = textOf(stored.data, "uuid");
    if (uuid.isEmpty())
        co_return RawResult{ERR_WIRE_PROTOCOL, QStringLiteral("upload without id"), Json()};
    out[ek::uuid] = uuid.toStdString();
    if (type == V2TIM_ELEM_TYPE_FILE) {
        // The name given at creation wins over the one in the path. For /tmp/a.pdf with an empty
        // file name the receiver sees a.pdf.
        const QString fileName = textOf(element, ek::fileName);
        out[ek::fileName] = (fileName.isEmpty() ? name : fileName).toStdString();
        out[ek::fileSize] = bytes->size();
    } else {
        // The sound branch. The duration is what the draft's element holds, or 0 if it holds none;
        // it is not measured from the file.
        out[ek::dataSize] = bytes->size();
        out[ek::duration] = intOf(element, ek::duration);
    }
    co_return RawResult{V2TIM_SUCCESS, QString(), std::move(out)};
}

// Tells the message listeners about the upload through the event queue, so they do not run inside
// the send itself. sendOperation reports two values, 0 before the upload and 100 after it.
void reportProgress(SdkCore *core, const Json &message, int progress)
{
    // The queued call shares ownership of the flag, so it can read it even when the core no longer
    // exists; `core` is touched only after that test.
    const std::shared_ptr<bool> alive = core->aliveFlag();
    const V2TimMessage outgoing(message);
    core->queue().post([core, alive, outgoing, progress] {
        if (!*alive)
            return;
        core->notifyMessage([&](V2TimAdvancedMsgListener &l) {
            // A listener may leave this callback unset, and calling an empty function would throw.
            if (l.onSendMessageProgress)
                l.onSendMessageProgress(outgoing, progress);
        });
    });
}

// Sends in stages: find the draft, fill in the conversation, announce the message id, upload
// media, send the request, then swap the draft for the service's message in the store. The
// parameters are taken by value because the coroutine outlives the call that started it.
QCoro::Task<RawResult> sendOperation(SdkCore *core, V2TimSendMessageParams params)
{
    const RawResult check = core->checkLoggedIn();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    // The draft kept under the local id replaces the message passed in, so edits made to the
    // passed one have no effect while the draft exists. Without a draft, as after a successful
    // send, the passed message is used as it is.
    Json message = params.message.toJson();
    const QString localId = textOf(message, mk::localId);
    if (const auto created = core->created.find(localId); created != core->created.end())
        message = created->second;
    const bool toGroup = !params.groupID.isEmpty();
    // True when both are given (true == true) and when neither is (false == false). With exactly
    // one the sides differ and the send goes on.
    if (toGroup == !params.receiver.isEmpty())
        co_return invalid(QStringLiteral("exactly one of receiver and groupID"));
    // A draft keeps its id, so a retry after a failure goes out under the same message id. A new
    // one is made only for a message that has none.
    QString msgId = textOf(message, mk::msgId);
    if (msgId.isEmpty()) {
        msgId = SdkCore::newMessageId();
        message[mk::msgId] = msgId.toStdString();
    }
    message[mk::convType] = toGroup ? V2TIM_GROUP : V2TIM_C2C;
    message[mk::convId] = (toGroup ? params.groupID : params.receiver).toStdString();
    message[toGroup ? mk::groupId : mk::userId] = message[mk::convId];
    // Overwrites the draft's sender, since the draft may have been made before this login.
    message[mk::sender] = core->loginUser.toStdString();
    // Receipts are asked for in groups only: the flag set for a one-to-one message ends up false,
    // here and in the request below.
    message[mk::needReadReceipt] = toGroup && params.needReadReceipt;
    if (params.cloudCustomData)
        message[mk::cloudCustomData] = params.cloudCustomData->toStdString();
    // Queued before the first wait, so it stands in the queue before any upload or request begins.
    // The callback is copied into the lambda, which may run after this frame is gone.
    if (params.onMsgID) {
        const auto onMsgID = params.onMsgID;
        const std::shared_ptr<bool> alive = core->aliveFlag();
        core->queue().post([alive, onMsgID, msgId] {
            if (*alive)
                onMsgID(msgId);
        });
    }
    // Taken before the first wait, to compare with afterwards. The later checks must test `*alive`
    // first: reading core->loginUser would touch a core that may be destroyed.
    const QString user = core->loginUser;
    const std::shared_ptr<bool> alive = core->aliveFlag();
    Json element = firstElement(message);
    const int type = int(intOf(element, ek::type));
    const bool media = type == V2TIM_ELEM_TYPE_IMAGE || type == V2TIM_ELEM_TYPE_FILE ||
                       type == V2TIM_ELEM_TYPE_SOUND;
    // Text and other kinds skip this block, so their listeners get no progress at all.
    if (media) {
        reportProgress(core, message, 0);
        const RawResult uploaded = co_await uploadMedia(core, element);
        if (!*alive || core->loginUser != user)
            co_return accountChanged();
        if (uploaded.code != V2TIM_SUCCESS)
            co_return uploaded;
        // Only the element for the wire changes. `message` keeps the local one with its path, and
        // that is what the report of 100 and a failed send carry.
        element = uploaded.data;
        reportProgress(core, message, 100);
    }
    // Picks the fields the service gets from the message. Sender, status and conversation stay
    // out; the conversation goes next to the message in the request.
    Json wire = Json::object();
    wire[mk::msgId] = msgId.toStdString();
    wire[mk::localId] = localId.toStdString();
    wire[mk::clientTime] = intOf(message, mk::clientTime);
    wire[mk::rand] = intOf(message, mk::rand);
    wire[mk::platform] = intOf(message, mk::platform);
    wire[mk::elements] = Json::array({element});
    if (const auto at = message.find(mk::groupAtUserList); at != message.end() && at->is_array())
        wire[mk::groupAtUserList] = *at;
    Json request = Json::object();
    request["message"] = std::move(wire);
    request[toGroup ? "group_id" : "receiver"] = message[mk::convId];
    request["need_read_receipt"] = toGroup && params.needReadReceipt;
    if (params.offlinePushInfo)
        request["offline_push_info"] = params.offlinePushInfo->toJson();
    if (params.cloudCustomData)
        request["cloud_custom_data"] = params.cloudCustomData->toStdString();
    const RawResult result = co_await core->request(QStringLiteral("sendMessage"), request);
    if (!*alive || core->loginUser != user)
        co_return accountChanged();
    // The draft is not erased here, so the same message can be sent again. The result carries the
    // message marked as failed along with the service's code.
    if (result.code != V2TIM_SUCCESS) {
        message[mk::status] = V2TIM_MSG_STATUS_SEND_FAIL;
        co_return RawResult{result.code, result.desc, std::move(message)};
    }
    // A success whose answer holds no message object is a protocol error: there would be nothing
    // to store or return. The draft stays in this case too.
    const auto sent = result.data.find("message");
    if (sent == result.data.end() || !sent->is_object())
        co_return RawResult{ERR_WIRE_PROTOCOL, QStringLiteral("answer without message"), Json()};
    // The service's version replaces the draft, but the local id is put back so the app can match
    // it with the message it created.
    Json stored = *sent;
    if (!localId.isEmpty())
        stored[mk::localId] = localId.toStdString();
    // From here on the message lives in the user's store and no longer among the drafts.
    core->created.erase(localId);
    core->store(user).upsert(stored);
    co_return RawResult{V2TIM_SUCCESS, QString(), std::move(stored)};
}

// The conversation a history read is about, as the service and the device
// name it.
struct HistoryPlace
{
    int conversationType = V2TIM_C2C;
    QString target;
    QString conversationId;
};

// For group g1 the target is g1 and the conversation id group_g1; for user bob they are bob and
// c2c_bob. A group wins if both are set, but historyOperation has refused that before calling.
HistoryPlace placeOf(const V2TimHistoryMessageParams &params)
{
    const bool group = !params.groupID.isEmpty();
    const QString target = group ? params.groupID : params.userID;
    return {group ? V2TIM_GROUP : V2TIM_C2C, target,
            (group ? QStringLiteral("group_") : QStringLiteral("c2c_")) + target};
}

// The service's messages of the conversation older than `lastMsgId` (the
// newest when empty), at most `count`, newest first.
Json historyRequest(const HistoryPlace &place, int count, const QString &lastMsgId)
{
    Json request = Json::object();
    request["conversation_type"] = place.conversationType;
    request["target"] = place.target.toStdString();
    request["count"] = count;
    if (!lastMsgId.isEmpty())
        request["last_msg_id"] = lastMsgId.toStdString();
    return request;
}

// Asks the service for a history page on behalf of `user`; a login that
// changed meanwhile makes the answer void.
QCoro::Task<RawResult> askHistory(SdkCore *core, QString user, Json request)
{
    const std::shared_ptr<bool> alive = core->aliveFlag();
    RawResult result = co_await core->request(QStringLiteral("getHistoryMessageList"), request);
    if (!*alive || core->loginUser != user)
        co_return accountChanged();
    co_return result;
}

// Yields an empty list for null data, so a failed or void answer can be passed in unchecked.
// Entries that are not objects are skipped and do not count towards the length localOlder
// compares.
QList<Json> messagesOf(const RawResult &result)
{
    QList<Json> messages;
    if (!result.data.is_object())
        return messages;
    if (const auto list = result.data.find("message_list");
        list != result.data.end() && list->is_array()) {
        for (const auto &message : *list) {
            if (message.is_object())
                messages.append(message);
        }
    }
    return messages;
}

// Uses the service's own key, message_list, so the public method reads a local page and a service
// answer with the same mapper. The order of `page` is kept.
RawResult pageResult(const QList<Json> &page)
{
    Json list = Json::array();
    for (const Json &message : page)
        list.push_back(message);
    Json data = Json::object();
    data["message_list"] = std::move(list);
    return RawResult{V2TIM_SUCCESS, QString(), std::move(data)};
}

// Older messages as the device holds them: first what it holds without a gap,
// then the service's, which the device keeps from then on (a message deleted
// here stays out). A page reaching back from the device's whole stretch
// extends that stretch; one shorter than asked for ends the history.
// `before` is where the anchor sits on the device (none: it is not there, or
// there is no anchor); `anchoredByMessage` says the caller gave the anchor as
// a message.
QCoro::Task<RawResult> localOlder(SdkCore *core, HistoryPlace place, int count, QString anchorId,
                                  std::optional<LocalMessageStore::SortKey> before,
                                  bool anchoredByMessage)
{
    // Remembered because the login can change during the waits below; each request and each store
    // access names this user.
    const QString user = core->loginUser;
    const LocalMessageStore &held = core->store(user);
    QList<Json> page;
    // An anchor whose place is unknown skips the device's part: passing an empty `before` would
    // mean no anchor and read the wrong stretch.
    if (anchorId.isEmpty() || before) {
        page = held.olderWithinReach(place.conversationId, before, count);
        // Nothing older exists, so the page is final even when shorter than `count`, and the
        // service is not asked.
        if (held.reachesBeginning(place.conversationId))
            co_return pageResult(page);
    }

    // From where the service takes over: the oldest message read here, else
    // the anchor; joined to the device's stretch when that is within it.
    QString from = page.isEmpty() ? anchorId : textOf(page.last(), mk::msgId);
    // Without a message id the request would carry no anchor, and the service would answer with
    // its newest messages instead of those older than the anchor.
    if (from.isEmpty() && anchoredByMessage)
        co_return pageResult(page); // an anchor the service cannot place
    // Tells whether what the service sends will touch the device's gapless stretch. Take keys as
    // plain numbers and a stretch reaching back to 50: starting from 70 or 50 joins it, starting
    // from 30 leaves a gap. Without any anchor the read starts at the newest message and counts as
    // joined. Pages that are not joined are stored, but must not move the reach, or the gap would
    // pass for held history.
    const auto reach = held.reachOf(place.conversationId);
    const auto fromKey = from.isEmpty() ? std::nullopt : held.keyOf(from);
    bool joined = from.isEmpty() || (reach && fromKey && *fromKey >= *reach);
    // Repeats because messages the store refuses leave holes in the page. With count 20 and 12
    // read locally it asks for 8; if the store refuses 3 of them the page has 17, and the next
    // round asks for 3. A page already full makes no request.
    while (page.size() < count) {
        const int asked = count - int(page.size());
        const RawResult result =
            co_await askHistory(core, user, historyRequest(place, asked, from));
        // Ends the read with the error; messages gathered so far are not returned. It also leaves
        // before the store is touched when askHistory found the login changed.
        if (result.code != V2TIM_SUCCESS)
            co_return result;
        const QList<Json> fetched = messagesOf(result);
        LocalMessageStore &local = core->store(user);
        for (const Json &message : fetched) {
            if (local.upsert(message))
                page.append(message);
        }
        // Compares what the service sent, not what was kept: refused messages do not mean the
        // history ended. Only a joined page may mark the beginning as reached, since otherwise
        // there is a gap in between.
        if (fetched.size() < asked) {
            if (joined)
                local.reachBeginning(place.conversationId);
            break;
        }
        // Moves on from the last message fetched, even if the store refused it; going by the
        // page's last message could ask for the same ones again.
        from = textOf(fetched.last(), mk::msgId);
        if (joined) {
            // A message the store has no key for leaves the reach where it was.
            if (const auto key = local.keyOf(from))
                local.extendReach(place.conversationId, *key);
        }
    }
    co_return pageResult(page);
}

// Checks the request, works out the anchor, then either reads from the device with the service
// filling up, or asks the service alone.
QCoro::Task<RawResult> historyOperation(SdkCore *core, V2TimHistoryMessageParams params)
{
    const RawResult check = core->checkLoggedIn();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    if (params.count < 1)
        co_return invalid(QStringLiteral("count must be positive"));
    const int count = std::min(params.count, kMaxHistoryCount);
    // Both empty or both given makes the two sides equal and is refused, as in sendOperation.
    if (params.groupID.isEmpty() == params.userID.isEmpty())
        co_return invalid(QStringLiteral("exactly one of userID and groupID"));
    const HistoryPlace place = placeOf(params);
    const int type = params.getType.value_or(V2TIM_GET_LOCAL_OLDER_MSG);
    const QString user = core->loginUser;
    LocalMessageStore &local = core->store(user);
    // A message given as anchor overrides lastMsgID, even when it has no id; the anchor id is then
    // empty and its position or sequence has to serve.
    QString anchorId = params.lastMsgID;
    if (params.lastMsg)
        anchorId = params.lastMsg->msgID().value_or(QString());

    if (type == V2TIM_GET_LOCAL_OLDER_MSG) {
        // The store's own position comes first. Failing that, one is worked out from the message
        // passed in, so an anchor the device does not hold can still be placed.
        std::optional<LocalMessageStore::SortKey> before;
        if (!anchorId.isEmpty())
            before = local.keyOf(anchorId);
        if (!before && params.lastMsg)
            before = LocalMessageStore::keyFromMessage(params.lastMsg->toJson());
        if (params.messageSeqList.isEmpty())
            co_return co_await localOlder(core, place, count, anchorId, before,
                                          params.lastMsg.has_value());
        // Picked by sequence among what the device holds.
        if (!before && !anchorId.isEmpty())
            co_return RawResult{ERR_MESSAGE_NOT_FOUND, QStringLiteral("anchor message not found"),
                                Json()};
        // `count` is not applied here: the store is asked for up to the largest int and every
        // match is returned. The order is the store's, not that of the sequence list, and
        // sequences it does not hold are left out without an error.
        QList<Json> picked;
        for (const Json &message :
             local.older(place.conversationId, before, std::numeric_limits<int>::max())) {
            if (params.messageSeqList.contains(intOf(message, mk::seq)))
                picked.append(message);
        }
        co_return pageResult(picked);
    }
    // Of the get types, only the two that read older messages are handled.
    if (type != V2TIM_GET_CLOUD_OLDER_MSG)
        co_return invalid(QStringLiteral("unsupported get type"));
    Json request = historyRequest(place, count, anchorId);
    // For an anchor message without an id, its sequence tells the service where to start.
    if (anchorId.isEmpty() && params.lastMsg && params.lastMsg->seq())
        request["last_msg_seq"] = *params.lastMsg->seq();
    if (!params.messageSeqList.isEmpty()) {
        Json seqs = Json::array();
        for (qint64 seq : params.messageSeqList)
            seqs.push_back(seq);
        request["seq_list"] = std::move(seqs);
    }
    // A void answer has null data, so the loop below does not run and the core is left alone. The
    // answer is returned as it came: messages the store refuses are still in it, unlike in
    // localOlder.
    RawResult result = co_await askHistory(core, user, std::move(request));
    for (const Json &message : messagesOf(result))
        core->store(user).upsert(message);
    co_return result;
}

// Asks the service first and marks the stored message as revoked only after it agreed, so a
// refused revocation leaves the local status as it was. The service's data is dropped, as the
// public call has no value to fill.
QCoro::Task<RawResult> revokeOperation(SdkCore *core, QString msgId)
{
    const RawResult check = core->checkLoggedIn();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    if (msgId.isEmpty())
        co_return invalid(QStringLiteral("message without id"));
    const QString user = core->loginUser;
    const std::shared_ptr<bool> alive = core->aliveFlag();
    Json params = Json::object();
    params["msg_id"] = msgId.toStdString();
    const RawResult result = co_await core->request(QStringLiteral("revokeMessage"), params);
    if (!*alive || core->loginUser != user)
        co_return accountChanged();
    if (result.code == V2TIM_SUCCESS) {
        core->store(user).update(
            msgId, [](Json &message) { message[mk::status] = V2TIM_MSG_STATUS_LOCAL_REVOKED; });
    }
    co_return RawResult{result.code, result.desc, Json()};
}

// The uuid of what a message carries: its file, its voice or its original image.
QString mediaUuid(const V2TimMessage &message)
{
    // The first kind found decides: a file element without a uuid gives an empty string and does
    // not fall through to sound or image. downloadOperation reads empty as nothing to download.
    if (const auto file = message.fileElem())
        return file->uuid().value_or(QString());
    if (const auto sound = message.soundElem())
        return sound->uuid().value_or(QString());
    if (const auto image = message.imageElem()) {
        // A size without a type counts as the original. If the list holds only thumbnails the
        // result is empty.
        for (const auto &size : image->imageList().value_or(QList<V2TimImage>())) {
            if (size.type().value_or(V2TIM_IMAGE_TYPE_ORIGIN) == V2TIM_IMAGE_TYPE_ORIGIN)
                return size.uuid().value_or(QString());
        }
    }
    return {};
}

// Changes the JSON in place, in each element that is an object; a message without an element array
// is left as it is. downloadOperation applies it to the stored message and to the caller's copy.
void setLocalUrl(Json &message, const QString &path)
{
    auto elements = message.find(mk::elements);
    if (elements == message.end() || !elements->is_array())
        return;
    for (auto &element : *elements) {
        if (!element.is_object())
            continue;
        element[ek::localUrl] = path.toStdString();
        // A voice is played from its element's path.
        if (intOf(element, ek::type) == V2TIM_ELEM_TYPE_SOUND)
            element[ek::path] = path.toStdString();
    }
}

// Fetches the blob, writes it to `path`, then records the path in the store and reports the
// message. It waits twice, for the service and for the disk, so the login is compared after each.
QCoro::Task<RawResult> downloadOperation(SdkCore *core, V2TimMessage message, QString path,
                                         std::function<void(const V2TimMessage &)> onDownloaded)
{
    const RawResult check = core->checkLoggedIn();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    const QString msgId = message.msgID().value_or(QString());
    const QString uuid = mediaUuid(message);
    if (uuid.isEmpty() || path.isEmpty())
        co_return invalid(QStringLiteral("nothing to download"));
    const QString user = core->loginUser;
    const std::shared_ptr<bool> alive = core->aliveFlag();
    Json params = Json::object();
    params["uuid"] = uuid.toStdString();
    const RawResult result = co_await core->request(QStringLiteral("downloadBlob"), params);
    if (!*alive || core->loginUser != user)
        co_return accountChanged();
    if (result.code != V2TIM_SUCCESS)
        co_return RawResult{result.code, result.desc, Json()};
    // Absent data reads as an empty text, and an empty file is refused like undecodable base64,
    // before anything is written.
    const auto bytes = Base64::decode(textOf(result.data, "data"));
    if (!bytes || bytes->isEmpty())
        co_return RawResult{ERR_WIRE_PROTOCOL, QStringLiteral("unreadable file data"), Json()};
    const bool written = co_await writeFileAsync(path, *bytes);
    if (!*alive || core->loginUser != user)
        co_return accountChanged();
    if (!written)
        co_return RawResult{ERR_SDK_INTERNAL, QStringLiteral("cannot write the file"), Json()};
    // Comes after the write, so a failed one leaves no path to a file that is not there.
    core->store(user).update(msgId, [&path](Json &stored) { setLocalUrl(stored, path); });
    // The report is built from the message the caller passed, not from the store's copy.
    Json downloaded = message.toJson();
    setLocalUrl(downloaded, path);
    if (onDownloaded) {
        const V2TimMessage report(downloaded);
        core->queue().post([alive, onDownloaded, report] {
            if (*alive)
                onDownloaded(report);
        });
    }
    co_return RawResult{};
}

// Works on the device alone: no request is made, and nothing waits, so no second login check is
// needed. An empty id and an id the store does not hold give the same error.
QCoro::Task<RawResult> deleteLocalOperation(SdkCore *core, QString msgId)
{
    const RawResult check = core->checkLoggedIn();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    if (msgId.isEmpty() || !core->store(core->loginUser).remove(msgId))
        co_return RawResult{ERR_MESSAGE_NOT_FOUND, QStringLiteral("message not on this device"),
                            Json()};
    co_return RawResult{};
}

// The result serves both as the parameters given to run and as those sent to the service.
Json idList(const char *key, const QStringList &ids)
{
    Json params = Json::object();
    params[key] = ids;
    return params;
}

} // namespace

// Keeps a reference, so the core has to outlive this object. In V2TIMManager m_core is declared
// before m_messages and is therefore destroyed after it; keep that order.
V2TIMMessageManager::V2TIMMessageManager(SdkCore &core)
    : m_core(core)
{}

// The common end of the four create methods. The lambda holds copies and a pointer to the core
// instead of `this`, so it does not depend on the manager or on the caller's arguments. `params`
// describes the call to run, while `element` is what goes into the draft.
QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>>
V2TIMMessageManager::create(QString method, Json params, Json element, QStringList atUserList,
                            QString checkPath)
{
    SdkCore *core = &m_core;
    return sdkresult::value<V2TimMsgCreateInfoResult>(
        m_core.run(method, params,
                   [core, element, atUserList, checkPath] {
                       return createOperation(core, element, atUserList, checkPath);
                   }),
        sdkresult::model<V2TimMsgCreateInfoResult>);
}

// The null QString as last argument means there is no file to check. An empty text is accepted
// here.
QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>>
V2TIMMessageManager::createTextMessage(QString text)
{
    Json params = Json::object();
    params["text"] = text.toStdString();
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_TEXT;
    element[ek::text] = text.toStdString();
    return create(QStringLiteral("createTextMessage"), params, element, {}, QString());
}

// The element is that of a plain text message; the mentioned users are kept beside it in the
// message. With an empty list the draft gets no mention field.
QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>>
V2TIMMessageManager::createTextAtMessage(QString text, QStringList atUserList)
{
    Json params = Json::object();
    params["text"] = text.toStdString();
    params["at_user_list"] = atUserList;
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_TEXT;
    element[ek::text] = text.toStdString();
    return create(QStringLiteral("createTextAtMessage"), params, element, atUserList, QString());
}

// A null path is turned into an empty one, because createOperation takes null as "no file" and
// would skip the check. The image list stays empty until uploadMedia fills it.
QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>>
V2TIMMessageManager::createImageMessage(QString imagePath)
{
    Json params = Json::object();
    params["image_path"] = imagePath.toStdString();
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_IMAGE;
    element[ek::path] = imagePath.toStdString();
    element[ek::imageList] = Json::array();
    return create(QStringLiteral("createImageMessage"), params, element, {},
                  imagePath.isNull() ? QStringLiteral("") : imagePath);
}

// An empty `fileName` is allowed: the upload then takes the name from the path. createOperation
// adds the size, and a null path becomes an empty one as for images.
QCoro::Task<V2TimValueCallback<V2TimMsgCreateInfoResult>>
V2TIMMessageManager::createFileMessage(QString filePath, QString fileName)
{
    Json params = Json::object();
    params["file_path"] = filePath.toStdString();
    params["file_name"] = fileName.toStdString();
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_FILE;
    element[ek::path] = filePath.toStdString();
    element[ek::fileName] = fileName.toStdString();
    return create(QStringLiteral("createFileMessage"), params, element, {},
                  filePath.isNull() ? QStringLiteral("") : filePath);
}

// The JSON describes the call to run; the operation works from `params` itself, which also carries
// the onMsgID callback that JSON cannot hold.
QCoro::Task<V2TimValueCallback<V2TimMessage>>
V2TIMMessageManager::sendMessage(V2TimSendMessageParams params)
{
    Json logged = Json::object();
    logged["message"] = params.message.toJson();
    logged["receiver"] = params.receiver.toStdString();
    logged["group_id"] = params.groupID.toStdString();
    logged["need_read_receipt"] = params.needReadReceipt;
    if (params.offlinePushInfo)
        logged["offline_push_info"] = params.offlinePushInfo->toJson();
    if (params.cloudCustomData)
        logged["cloud_custom_data"] = params.cloudCustomData->toStdString();
    SdkCore *core = &m_core;
    return sdkresult::value<V2TimMessage>(
        m_core.run(QStringLiteral("sendMessage"), logged,
                   [core, params] { return sendOperation(core, params); }),
        sdkresult::model<V2TimMessage>);
}

// The default get type appears here and in historyOperation; keep them equal, or run would be told
// a type other than the one used.
QCoro::Task<V2TimValueCallback<QList<V2TimMessage>>>
V2TIMMessageManager::getHistoryMessageList(V2TimHistoryMessageParams params)
{
    Json logged = Json::object();
    logged["count"] = params.count;
    logged["get_type"] = params.getType.value_or(V2TIM_GET_LOCAL_OLDER_MSG);
    logged["user_id"] = params.userID.toStdString();
    logged["group_id"] = params.groupID.toStdString();
    logged["last_msg_id"] = params.lastMsgID.toStdString();
    if (params.lastMsg)
        logged["last_msg"] = params.lastMsg->toJson();
    Json seqs = Json::array();
    for (qint64 seq : params.messageSeqList)
        seqs.push_back(seq);
    logged["message_seq_list"] = std::move(seqs);
    SdkCore *core = &m_core;
    return sdkresult::value<QList<V2TimMessage>>(
        m_core.run(QStringLiteral("getHistoryMessageList"), logged,
                   [core, params] { return historyOperation(core, params); }),
        sdkresult::list<V2TimMessage>("message_list"));
}

// Only the id is used. A message without one becomes an empty id, which revokeOperation refuses
// after its login check.
QCoro::Task<V2TimCallback> V2TIMMessageManager::revokeMessage(V2TimMessage message)
{
    const QString msgId = message.msgID().value_or(QString());
    Json logged = Json::object();
    logged["msg_id"] = msgId.toStdString();
    SdkCore *core = &m_core;
    return sdkresult::plain(m_core.run(QStringLiteral("revokeMessage"), logged,
                                       [core, msgId] { return revokeOperation(core, msgId); }));
}

// Needs just the id as well; one that is absent or unknown to the store ends in
// ERR_MESSAGE_NOT_FOUND.
QCoro::Task<V2TimCallback> V2TIMMessageManager::deleteMessageFromLocalStorage(V2TimMessage message)
{
    const QString msgId = message.msgID().value_or(QString());
    Json logged = Json::object();
    logged["msg_id"] = msgId.toStdString();
    SdkCore *core = &m_core;
    return sdkresult::plain(
        m_core.run(QStringLiteral("deleteMessageFromLocalStorage"), logged,
                   [core, msgId] { return deleteLocalOperation(core, msgId); }));
}

// Captures the whole message, not just its id: the operation takes the media's uuid from it and
// hands it back with the local path filled in.
QCoro::Task<V2TimCallback>
V2TIMMessageManager::downloadMessage(V2TimMessage message, QString path,
                                     std::function<void(const V2TimMessage &)> onDownloaded)
{
    Json logged = Json::object();
    logged["msg_id"] = message.msgID().value_or(QString()).toStdString();
    logged["path"] = path.toStdString();
    SdkCore *core = &m_core;
    return sdkresult::plain(
        m_core.run(QStringLiteral("downloadMessage"), logged, [core, message, path, onDownloaded] {
            return downloadOperation(core, message, path, onDownloaded);
        }));
}

// Asks the service directly and takes the message from the answer's `message` member. The store is
// not updated with it.
QCoro::Task<V2TimValueCallback<V2TimMessage>>
V2TIMMessageManager::getMessageOnlineUrl(V2TimMessage message)
{
    Json params = Json::object();
    params["msg_id"] = message.msgID().value_or(QString()).toStdString();
    SdkCore *core = &m_core;
    return sdkresult::value<V2TimMessage>(
        m_core.run(
            QStringLiteral("getMessageOnlineUrl"), params,
            [core, params] { return core->remote(QStringLiteral("getMessageOnlineUrl"), params); }),
        sdkresult::member<V2TimMessage>("message"));
}

// The length is checked inside the operation, so a refusal comes back through run like any other
// answer. SdkCore::ready wraps the error so that both returns have the one type the lambda
// deduces. An empty list passes the check and goes to the service.
QCoro::Task<V2TimValueCallback<QList<V2TimMessageReceipt>>>
V2TIMMessageManager::getMessageReadReceipts(QStringList msgIDList)
{
    const Json params = idList("msg_id_list", msgIDList);
    SdkCore *core = &m_core;
    auto operation = [core, params, count = msgIDList.size()] {
        if (count > kMaxIdsPerCall)
            return SdkCore::ready(invalid(QStringLiteral("at most 100 message ids")));
        return core->remote(QStringLiteral("getMessageReadReceipts"), params);
    };
    return sdkresult::value<QList<V2TimMessageReceipt>>(
        m_core.run(QStringLiteral("getMessageReadReceipts"), params, operation),
        sdkresult::list<V2TimMessageReceipt>("receipt_list"));
}

// The same limit and the same path as getMessageReadReceipts, but the answer is reduced to code
// and description. The messages in the store are not changed.
QCoro::Task<V2TimCallback> V2TIMMessageManager::sendMessageReadReceipts(QStringList msgIDList)
{
    const Json params = idList("msg_id_list", msgIDList);
    SdkCore *core = &m_core;
    auto operation = [core, params, count = msgIDList.size()] {
        if (count > kMaxIdsPerCall)
            return SdkCore::ready(invalid(QStringLiteral("at most 100 message ids")));
        return core->remote(QStringLiteral("sendMessageReadReceipts"), params);
    };
    return sdkresult::plain(
        m_core.run(QStringLiteral("sendMessageReadReceipts"), params, operation));
}

// The filter, position and count go to the service as given; kMaxHistoryCount and kMaxIdsPerCall
// do not apply here.
QCoro::Task<V2TimValueCallback<V2TimGroupMessageReadMemberList>>
V2TIMMessageManager::getGroupMessageReadMemberList(QString msgID, int filter, qint64 nextSeq,
                                                   int count)
{
    Json params = Json::object();
    params["msg_id"] = msgID.toStdString();
    params["filter"] = filter;
    params["next_seq"] = nextSeq;
    params["count"] = count;
    SdkCore *core = &m_core;
    return sdkresult::value<V2TimGroupMessageReadMemberList>(
        m_core.run(QStringLiteral("getGroupMessageReadMemberList"), params,
                   [core, params] {
                       return core->remote(QStringLiteral("getGroupMessageReadMemberList"), params);
                   }),
        sdkresult::model<V2TimGroupMessageReadMemberList>);
}

// `opt` is passed on without a range check, so judging it is left to the service.
QCoro::Task<V2TimCallback> V2TIMMessageManager::setC2CReceiveMessageOpt(QStringList userIDList,
                                                                        int opt)
{
    Json params = idList("user_id_list", userIDList);
    params["opt"] = opt;
    return remotePlain(QStringLiteral("setC2CReceiveMessageOpt"), params);
}

// Reads the options from the answer's `opt_list`; nothing is kept on the device.
QCoro::Task<V2TimValueCallback<QList<V2TimReceiveMessageOptInfo>>>
V2TIMMessageManager::getC2CReceiveMessageOpt(QStringList userIDList)
{
    const Json params = idList("user_id_list", userIDList);
    SdkCore *core = &m_core;
    return sdkresult::value<QList<V2TimReceiveMessageOptInfo>>(
        m_core.run(QStringLiteral("getC2CReceiveMessageOpt"), params,
                   [core, params] {
                       return core->remote(QStringLiteral("getC2CReceiveMessageOpt"), params);
                   }),
        sdkresult::list<V2TimReceiveMessageOptInfo>("opt_list"));
}

// For calls that need neither local work nor a value back. The same method name and parameters go
// to run and to the service, so the two cannot drift apart.
QCoro::Task<V2TimCallback> V2TIMMessageManager::remotePlain(QString method, Json params)
{
    SdkCore *core = &m_core;
    return sdkresult::plain(m_core.run(
        method, params, [core, method, params] { return core->remote(method, params); }));
}

// Listeners are compared by pointer, so adding one twice still gives it each callback once. A null
// listener is ignored, yet the call succeeds. The list shares ownership, which keeps a listener
// alive while it is in there.
QCoro::Task<V2TimCallback>
V2TIMMessageManager::addAdvancedMsgListener(std::shared_ptr<V2TimAdvancedMsgListener> listener)
{
    SdkCore *core = &m_core;
    return sdkresult::plain(
        m_core.run(QStringLiteral("addAdvancedMsgListener"), Json::object(), [core, listener] {
            auto &listeners = core->messageListeners;
            if (listener &&
                std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
                listeners.push_back(listener);
            return SdkCore::ready({});
        }));
}

// Gives up the list's share of the listener. Removing one that was not added changes nothing and
// still succeeds.
QCoro::Task<V2TimCallback>
V2TIMMessageManager::removeAdvancedMsgListener(std::shared_ptr<V2TimAdvancedMsgListener> listener)
{
    SdkCore *core = &m_core;
    return sdkresult::plain(
        m_core.run(QStringLiteral("removeAdvancedMsgListener"), Json::object(), [core, listener] {
            std::erase(core->messageListeners, listener);
            return SdkCore::ready({});
        }));
}

} // namespace orvat

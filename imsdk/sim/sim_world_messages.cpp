/*
 * Accepts, numbers, delivers, recalls and replays messages and keeps the uploaded blobs they refer
 * to. A send runs from onSendMessage, which checks its shape, through deliver, which checks
 * accounts, membership and mutes, to store, which numbers the message and fans it out. Messages
 * live once in m_messages, while threads, groups and inboxes hold ids that are dereferenced
 * without a test, so entries must stay there even after a recall. visibleTo decides who may see a
 * message and renderMessage shapes it for one viewer. Each account's inbox gives syncFor its
 * cursor; recalls and C2C reads append the message again so that a later sync carries its new
 * state.
 */
#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/wire/im_wire.h"
#include "sim_params.h"
#include "sim_world.h"

#include <QRegularExpression>
#include <algorithm>
#include <tuple>

namespace orvat {

namespace {

namespace mk = imkeys::message;
namespace ek = imkeys::elem;

// Counted in UTF-8 bytes for text, not in characters.
constexpr qsizetype kMaxTextBytes = 12000;
constexpr qsizetype kMaxCloudCustomData = 12000;
// Caps a history page and also the id and sequence lists a client may send in one request.
constexpr int kMaxHistoryCount = 100;
// Upper bound for an incremental sync only; a full sync is bounded per conversation by the
// configuration.
constexpr int kMaxSyncEntries = 1000;

// This set decides two things: which messages raise the unread count and, in recall, which may be
// recalled. Adding a type changes both. Group tips and reports are in neither.
bool countsAsUnread(int elemType)
{
    return elemType == V2TIM_ELEM_TYPE_TEXT || elemType == V2TIM_ELEM_TYPE_CUSTOM ||
           elemType == V2TIM_ELEM_TYPE_IMAGE || elemType == V2TIM_ELEM_TYPE_SOUND ||
           elemType == V2TIM_ELEM_TYPE_FILE;
}

// For ids proposed by clients: 8 to 64 letters, digits, underscores or hyphens. The 24 hex digits
// from newMessageId fit the same pattern.
bool isValidMessageId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{8,64}$"));
    return pattern.match(id).hasMatch();
}

// The stored form of a media element: only what the service itself vouches for.
Json mediaElement(SimWorld &world, const Json &element, int type)
{
    // The result is built field by field, so a url or an extra field sent by the client does not
    // get into the stored message.
    const SimParams p(element);
    Json out = Json::object();
    out[ek::type] = type;
    // The blob has to be uploaded before the message is sent; an unknown uuid is rejected as a bad
    // parameter. The url comes from the blob store.
    auto blobUrl = [&](const QString &uuid) {
        const auto stored = world.blob(uuid);
        if (!stored)
            throw SimBadParam(ek::uuid);
        return stored->url.toStdString();
    };
    if (type == V2TIM_ELEM_TYPE_IMAGE) {
        const Json list = p.array(ek::imageList, 3);
        if (list.empty())
            throw SimBadParam(ek::imageList);
        Json images = Json::array();
        for (const auto &image : list) {
            const SimParams ip(image);
            const QString uuid = ip.text(ek::uuid, 64);
            Json stored = Json::object();
            stored[ek::imageType] = ip.integer(ek::imageType, 0, 10);
            stored[ek::uuid] = uuid.toStdString();
            stored[ek::url] = blobUrl(uuid);
            stored[ek::width] = ip.integer(ek::width, 0, 100000);
            stored[ek::height] = ip.integer(ek::height, 0, 100000);
            stored[ek::size] = ip.integer(ek::size, 0, INT64_MAX);
            images.push_back(std::move(stored));
        }
        out[ek::imageList] = std::move(images);
    } else if (type == V2TIM_ELEM_TYPE_SOUND) {
        const QString uuid = p.text(ek::uuid, 64);
        out[ek::uuid] = uuid.toStdString();
        out[ek::url] = blobUrl(uuid);
        out[ek::dataSize] = p.integer(ek::dataSize, 0, INT64_MAX);
        out[ek::duration] = p.integer(ek::duration, 0, 86400);
    } else {
        // The caller lets only image, sound and file types in, so this branch handles files.
        const QString uuid = p.text(ek::uuid, 64);
        const QString name = p.text(ek::fileName, 255);
        out[ek::uuid] = uuid.toStdString();
        out[ek::url] = blobUrl(uuid);
        out[ek::fileName] = name.toStdString();
        out[ek::fileSize] = p.integer(ek::fileSize, 0, INT64_MAX);
    }
    return out;
}

// Must yield the same strings as conversationIdOf, because the result is used to look entries up
// in an account's conversations. For C2C the key depends on the viewer and names the other party.
QString conversationKeyFor(const SimMessage &m, const QString &viewer)
{
    switch (m.scope) {
    case SimScope::c2c:
        return QStringLiteral("c2c_") + (viewer == m.sender ? m.receiver : m.sender);
    case SimScope::group:
        return QStringLiteral("group_") + m.groupId;
    case SimScope::report:
        return V2TIM_SYSTEM_CONVERSATION_ID;
    }
    return {};
}

} // namespace

QString SimWorld::newMessageId()
{
    for (;;) {
        // Twelve random bytes make 24 hex digits; another id is drawn in the unlikely case that
        // this one is in use.
        const QString id = QString::fromLatin1(SecureRandom::bytes(12).toHex());
        if (!m_messages.count(id))
            return id;
    }
}

// Puts the smaller id first, so (u2, u1) and (u1, u2) share one thread under "u1\nu2". The newline
// separates the ids; without it "ab" with "c" and "a" with "bc" would give the same key.
QString SimWorld::pairKey(const QString &a, const QString &b)
{
    return a < b ? a + QLatin1Char('\n') + b : b + QLatin1Char('\n') + a;
}

SimC2cThread &SimWorld::thread(const QString &a, const QString &b)
{
    // Creates an empty thread on first access, so merely asking for the history of a new pair adds
    // an entry.
    return m_threads[pairKey(a, b)];
}

SimMessage *SimWorld::message(const QString &msgId)
{
    const auto it = m_messages.find(msgId);
    return it == m_messages.end() ? nullptr : &it->second;
}

const SimMessage *SimWorld::message(const QString &msgId) const
{
    const auto it = m_messages.find(msgId);
    return it == m_messages.end() ? nullptr : &it->second;
}

// Replaces whatever `out` held. Group participants are the members at the time of the call, so a
// recall reaches those who are in the group now, not those who were there when the message was
// sent. A message to oneself lists the user once.
void SimWorld::participantsOf(const SimMessage &m, QStringList &out) const
{
    out.clear();
    if (m.scope == SimScope::c2c) {
        out.append(m.sender);
        if (m.receiver != m.sender)
            out.append(m.receiver);
    } else if (m.scope == SimScope::group) {
        if (const SimGroup *g = group(m.groupId)) {
            for (const auto &member : g->members)
                out.append(member.userId);
        }
    } else {
        out.append(m.recipient);
    }
}

// The single rule on who may see a message, used by history, recall, receipts and url lookup. An
// unknown viewer sees nothing.
bool SimWorld::visibleTo(const SimMessage &m, const QString &viewer) const
{
    const SimAccount *a = account(viewer);
    if (!a)
        return false;
    auto clearedBefore = [&](const QString &conversationId) -> qint64 {
        // Without a conversation entry the limit is 0, which hides nothing because sequence
        // numbers start at 1.
        const auto it = a->conversations.find(conversationId);
        return it == a->conversations.end() ? 0 : it->second.clearedBeforeSeq;
    };
    switch (m.scope) {
    case SimScope::c2c:
        return (viewer == m.sender || viewer == m.receiver) &&
               m.seq >= clearedBefore(conversationKeyFor(m, viewer));
    case SimScope::group: {
        const SimGroup *g = group(m.groupId);
        const SimGroupMember *member = g ? g->member(viewer) : nullptr;
        // Needs present membership, so leaving the group hides all of its messages. joinSeq itself
        // is excluded: someone who joined at 40 sees 41 and later.
        return member && m.seq > member->joinSeq &&
               m.seq >= clearedBefore(conversationKeyFor(m, viewer));
    }
    case SimScope::report:
        return viewer == m.recipient;
    }
    return false;
}

// Renders the message for one viewer: peer, isFromSelf, read state and local id depend on who is
// looking, so the result for one user must not be reused for another.
Json SimWorld::renderMessage(const SimMessage &m, const QString &viewer) const
{
    Json out = Json::object();
    const bool recalled = m.status == V2TIM_MSG_STATUS_LOCAL_REVOKED;
    out[mk::msgId] = m.msgId.toStdString();
    // The sender's own reference for the message; other viewers do not get it.
    if (viewer == m.sender && !m.localId.isEmpty())
        out[mk::localId] = m.localId.toStdString();
    switch (m.scope) {
    case SimScope::c2c: {
        // The conversation id here is the bare peer id, without the "c2c_" prefix used in
        // conversation lists.
        const QString peer = viewer == m.sender ? m.receiver : m.sender;
        out[mk::convType] = V2TIM_C2C;
        out[mk::convId] = peer.toStdString();
        out[mk::userId] = peer.toStdString();
        const SimAccount *receiver = account(m.receiver);
        out[mk::receiverTinyId] = receiver ? receiver->tinyId : 0;
        break;
    }
    case SimScope::group:
        out[mk::convType] = V2TIM_GROUP;
        out[mk::convId] = m.groupId.toStdString();
        out[mk::groupId] = m.groupId.toStdString();
        out[mk::receiverTinyId] = 0;
        break;
    case SimScope::report:
        out[mk::convType] = V2TIM_SYSTEM;
        out[mk::convId] = V2TIM_SYSTEM_CONVERSATION_ID.toStdString();
        out[mk::groupId] = m.groupId.toStdString();
        out[mk::receiverTinyId] = 0;
        break;
    }
    const SimAccount *sender = account(m.sender);
    out[mk::sender] = m.sender.toStdString();
    out[mk::senderTinyId] = sender ? sender->tinyId : 0;
    out[mk::clientTime] = m.clientTime;
    // Stored in milliseconds but sent in whole seconds, so 5999 becomes 5.
    out[mk::serverTime] = m.serverTimeMs / 1000;
    out[mk::isFromSelf] = viewer == m.sender;
    out[mk::platform] = m.platform;
    out[mk::status] = m.status;
    out[mk::seq] = m.seq;
    out[mk::rand] = m.random;
    out[mk::riskTypeIdentified] = 0;
    if (!recalled && !m.cloudCustomData.isEmpty())
        out[mk::cloudCustomData] = m.cloudCustomData.toStdString();
    out[mk::needReadReceipt] = m.needReadReceipt;
    if (m.scope == SimScope::c2c) {
        // Only the sender can get true here. The answer comes from the receiver's entry for the
        // sender: with readSeq 5 there, message 5 counts as read and message 6 does not.
        bool peerRead = false;
        if (viewer == m.sender) {
            if (const SimAccount *receiver = account(m.receiver)) {
                const auto it = receiver->conversations.find(QStringLiteral("c2c_") + m.sender);
                peerRead = it != receiver->conversations.end() && it->second.readSeq >= m.seq;
            }
        }
        out[mk::isPeerRead] = peerRead;
    }
    Json atList = Json::array();
    for (const QString &user : m.atUserList)
        atList.push_back(user.toStdString());
    out[mk::groupAtUserList] = std::move(atList);
    // These three were copied when the message was stored, so old messages keep the name the
    // sender had then, whereas the tiny ids above are looked up now.
    out[mk::senderNickName] = m.senderNickName.toStdString();
    out[mk::senderNameCard] = m.senderNameCard.toStdString();
    out[mk::senderFaceUrl] = m.senderFaceUrl.toStdString();
    out[mk::elemType] = m.elemType;
    if (recalled) {
        // A recalled message is not served again, only its kind.
        Json bare = Json::object();
        bare[ek::type] = m.elemType;
        out[mk::elements] = Json::array({bare});
    } else {
        out[mk::elements] = m.elements;
    }
    return out;
}

// Gives the message a new place at the end of the inbox and drops its old one, so each id occurs
// once. If it stood at 3 and the counter is 7, it moves to 8, and a device whose cursor is 7
// receives it again in its current state.
void SimWorld::appendInbox(SimAccount &a, const QString &msgId)
{
    if (const auto it = a.inboxSeqOf.find(msgId); it != a.inboxSeqOf.end())
        a.inbox.erase(it->second);
    const quint64 seq = ++a.inboxCounter;
    a.inbox[seq] = msgId;
    a.inboxSeqOf[msgId] = seq;
}

// Checks the message against accounts and groups before storing it. A non-empty groupId makes it a
// group message and clears the receiver; otherwise it is C2C. On an error nothing has been stored
// or pushed.
SimReply SimWorld::deliver(SimMessage m, quint64 senderConnection)
{
    SimAccount *sender = account(m.sender);
    if (!sender)
        return simError(ERR_SDK_NOT_LOGGED_IN, QStringLiteral("unknown sender"));
    if (m.elements.empty())
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("message without elements"));
    if (!m.groupId.isEmpty()) {
        const SimGroup *g = group(m.groupId);
        if (!g || g->dismissed)
            return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
        const SimGroupMember *member = g->member(m.sender);
        // byAdministration lets a sender outside the group through, but a sender who is a member
        // is still held to the mute check below.
        if (!member && !m.byAdministration)
            return simError(ERR_SVR_GROUP_NOT_MEMBER, QStringLiteral("not a group member"));
        // The mute ends by itself: once the clock reaches muteUntilMs the comparison fails and no
        // cleanup is needed.
        if (member && member->muteUntilMs > nowMs())
            return simError(ERR_SVR_GROUP_SHUTUP_DENY, QStringLiteral("member is muted"));
        m.scope = SimScope::group;
        m.receiver.clear();
    } else {
        const SimAccount *receiver = account(m.receiver);
        if (!receiver || receiver->disabled)
            return simError(ERR_SVR_C2C_PEER_INVALID, QStringLiteral("peer account invalid"));
        m.scope = SimScope::c2c;
    }
    for (const QString &user : m.atUserList) {
        if (user != V2TIM_AT_ALL_TAG && !isValidImUserId(user))
            return simError(ERR_INVALID_PARAMETERS, QStringLiteral("invalid at user"));
    }
    // An id supplied by the caller is kept if it is free. Sending the same id twice is an error,
    // so the message is not stored a second time.
    if (m.msgId.isEmpty())
        m.msgId = newMessageId();
    else if (m_messages.count(m.msgId))
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("message id already used"));
    const SimMessage &stored = store(std::move(m), senderConnection);
    Json data = Json::object();
    data["message"] = renderMessage(stored, stored.sender);
    return simOk(std::move(data));
}

// Numbers, files and fans out a message without judging it. The caller must have set scope,
// sender, an unused msgId and the addressee, and for a group message the group must exist because
// the pointer is dereferenced. Besides deliver, groupTips and report call it directly.
const SimMessage &SimWorld::store(SimMessage m, quint64 senderConnection)
{
    // Only missing values are filled in, so a caller may store a message with a server time of its
    // own choosing.
    if (m.serverTimeMs <= 0)
        m.serverTimeMs = nowMs();
    if (m.clientTime == 0)
        m.clientTime = m.serverTimeMs / 1000;
    if (m.random == 0)
        m.random = qint64(SecureRandom::nextUInt32());
    m.status = V2TIM_MSG_STATUS_SEND_SUCC;
    // The kind of the first element stands for the whole message. It is needed below for the
    // unread count and later by renderMessage, which shows nothing else of a recalled message.
    if (!m.elements.empty() && m.elements[0].is_object()) {
        const auto type = m.elements[0].find(ek::type);
        if (type != m.elements[0].end() && type->is_number_integer())
            m.elemType = type->get<int>();
    }
    if (const SimAccount *sender = account(m.sender)) {
        m.senderNickName = sender->nickName;
        m.senderFaceUrl = sender->faceUrl;
    }
    if (m.scope == SimScope::group) {
        SimGroup &g = *group(m.groupId);
        // Incremented first, so the first message gets 1 and 0 can mean "nothing yet" for joinSeq,
        // readSeq and clearedBeforeSeq. Each group counts on its own.
        m.seq = ++g.seqCounter;
        g.msgIds.append(m.msgId);
        if (const SimGroupMember *member = g.member(m.sender))
            m.senderNameCard = member->nameCard;
    } else if (m.scope == SimScope::c2c) {
        // Both directions share one counter, so sequence numbers order the whole dialogue and one
        // readSeq covers it.
        SimC2cThread &t = thread(m.sender, m.receiver);
        m.seq = ++t.seqCounter;
        t.msgIds.append(m.msgId);
    } else {
        // A report is kept in a thread between its recipient and the system id, numbered
        // separately for each recipient.
        SimC2cThread &t = thread(m.recipient, V2TIM_SYSTEM_CONVERSATION_ID);
        m.seq = ++t.seqCounter;
        t.msgIds.append(m.msgId);
    }
    // Copied first because `m` is moved from in the next statement, while the id is still needed
    // for the key and the inboxes.
    const QString msgId = m.msgId;
    const SimMessage &stored = m_messages.emplace(msgId, std::move(m)).first->second;
    QStringList participants;
    participantsOf(stored, participants);
    for (const QString &userId : participants) {
        SimAccount *a = account(userId);
        if (!a)
            continue;
        // The inbox entry is made before noteMessageFor pushes anything, so the message is already
        // there for a later sync.
        appendInbox(*a, msgId);
        // One's own messages do not count as unread. The connection that sent it gets no push of
        // the message, since the reply already contains it, but the sender's other devices do.
        const bool counts = userId != stored.sender && countsAsUnread(stored.elemType);
        noteMessageFor(*a, stored, counts, userId == stored.sender ? senderConnection : 0);
    }
    return stored;
}

SimReply SimWorld::onSendMessage(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const auto messageJson = p.optionalObject("message");
    if (!messageJson)
        throw SimBadParam("message");
    const SimParams mp(*messageJson);
    const auto receiver = p.optionalText("receiver", 64);
    const auto groupId = p.optionalText("group_id", 48);
    const bool needReadReceipt = p.boolean("need_read_receipt", false);
    const auto offlinePush = p.optionalObject("offline_push_info");
    const auto cloudCustomData = p.optionalText("cloud_custom_data", kMaxCloudCustomData);
    const bool toGroup = groupId && !groupId->isEmpty();
    const bool toPeer = receiver && !receiver->isEmpty();
    // The flags are equal when both addressees are given or neither is; exactly one is required.
    if (toGroup == toPeer)
        throw SimBadParam("receiver");
    if (toGroup && !isValidGroupId(*groupId))
        throw SimBadParam("group_id");
    if (toPeer && !isValidImUserId(*receiver))
        throw SimBadParam("receiver");

    SimMessage m;
    m.sender = c.session->userId;
    m.receiver = toPeer ? *receiver : QString();
    m.groupId = toGroup ? *groupId : QString();
    // Left empty when the client proposes no id; deliver then makes one.
    m.msgId = mp.optionalText(mk::msgId, 64).value_or(QString());
    if (!m.msgId.isEmpty() && !isValidMessageId(m.msgId))
        throw SimBadParam(mk::msgId);
    m.localId = mp.optionalText(mk::localId, 64).value_or(QString());
    m.clientTime = mp.optionalInteger(mk::clientTime, 0, INT64_MAX).value_or(0);
    m.random = mp.optionalInteger(mk::rand, 0, 0xFFFFFFFFLL).value_or(0);
    m.platform = int(mp.optionalInteger(mk::platform, 0, 100).value_or(0));
    // Group messages alone keep this flag. In C2C the read state comes from the peer's readSeq
    // instead.
    m.needReadReceipt = toGroup && needReadReceipt;
    m.cloudCustomData = cloudCustomData.value_or(QString());
    m.offlinePush = offlinePush.value_or(Json::object());
    const Json elements = mp.array(mk::elements, 1);
    if (elements.size() != 1 || !elements[0].is_object())
        throw SimBadParam(mk::elements);
    const SimParams ep(elements[0]);
    const int type = int(ep.integer(ek::type, 0, 100));
    if (type == V2TIM_ELEM_TYPE_TEXT) {
        // The limit for parsing is wider than the real one, so a text moderately over the limit
        // gets the size error below and not a bad parameter. 4000 characters of three bytes are
        // exactly 12000 and pass; 4001 are refused.
        const QString text = ep.text(ek::text, kMaxTextBytes * 4);
        if (text.isEmpty())
            throw SimBadParam(ek::text);
        if (text.toUtf8().size() > kMaxTextBytes)
            return simError(ERR_SVR_MSG_BODY_SIZE_LIMIT, QStringLiteral("message too long"));
        for (const QString &word : std::as_const(refusedWords)) {
            // An empty word has to be skipped: every text contains the empty string, so it would
            // refuse all messages.
            if (!word.isEmpty() && text.contains(word))
                return simError(kContentReviewRefusal,
                                QStringLiteral("message refused by content review"));
        }
        m.elements = Json::array({simTextElement(text)});
    } else if (type == V2TIM_ELEM_TYPE_CUSTOM) {
        const QString data = ep.text(ek::data, kMaxTextBytes);
        const QString desc = ep.optionalText(ek::desc, 1000).value_or(QString());
        m.elements = Json::array({simCustomElement(data, desc)});
    } else if (type == V2TIM_ELEM_TYPE_IMAGE || type == V2TIM_ELEM_TYPE_SOUND ||
               type == V2TIM_ELEM_TYPE_FILE) {
        // The raw element is replaced by the checked copy; from here on nothing of the original is
        // stored.
        m.elements = Json::array({mediaElement(*this, elements[0], type)});
    } else {
        throw SimBadParam(ek::type);
    }
    if (const auto at = messageJson->find(mk::groupAtUserList);
        at != messageJson->end() && !at->is_null())
        m.atUserList = mp.textList(mk::groupAtUserList, 100, 64);
    SimReply reply = deliver(std::move(m), c.id);
    if (reply.code == 0) {
        // A held entry is used up by the first successful send; failed sends leave it in place.
        // Only the reply is marked, since deliver has already pushed the message to the others.
        if (const auto held = heldSends.constFind(c.session->userId); held != heldSends.cend()) {
            reply.heldFor = held.value();
            heldSends.erase(held);
        }
    }
    return reply;
}

SimReply SimWorld::onUploadBlob(SimConnection &, const Json &params)
{
    const SimParams p(params);
    const QString name = p.text("name", 255);
    const QString data = p.text("data", imwire::MaxFrameBytes);
    const auto bytes = Base64::decode(data);
    if (!bytes || bytes->isEmpty())
        throw SimBadParam("data");
    // Measured on the decoded bytes; the encoded text was bounded by the frame size when it was
    // parsed.
    if (bytes->size() > config.maxBlobBytes)
        return simError(ERR_FILE_TOO_LARGE, QStringLiteral("file too large"));
    const SimBlob stored = storeBlob(*bytes, name);
    Json out = Json::object();
    out["uuid"] = stored.uuid.toStdString();
    out["url"] = stored.url.toStdString();
    out["size"] = stored.bytes.size();
    return simOk(std::move(out));
}

SimReply SimWorld::onDownloadBlob(SimConnection &, const Json &params)
{
    const QString uuid = SimParams(params).text("uuid", 64);
    const auto stored = blob(uuid);
    if (!stored)
        return simError(ERR_FILE_NOT_FOUND, QStringLiteral("no such file"));
    Json out = Json::object();
    out["name"] = stored->name.toStdString();
    out["size"] = stored->bytes.size();
    out["data"] = Base64::encode(stored->bytes).toStdString();
    return simOk(std::move(out));
}

// Without a uuid a random one of 32 hex digits is made. Passing a uuid that exists replaces that
// blob. The url is the configured base with the uuid appended directly, so the base must bring its
// own separator.
SimBlob SimWorld::storeBlob(const QByteArray &bytes, const QString &name, const QString &uuid)
{
    SimBlob stored;
    stored.uuid = uuid.isEmpty() ? QString::fromLatin1(SecureRandom::bytes(16).toHex()) : uuid;
    stored.url = config.blobUrlBase + stored.uuid;
    stored.name = name;
    stored.bytes = bytes;
    m_blobs[stored.uuid] = stored;
    return stored;
}

// Returns a copy including the bytes, so the result stays valid if the store changes afterwards.
std::optional<SimBlob> SimWorld::blob(const QString &uuid) const
{
    const auto it = m_blobs.find(uuid);
    if (it == m_blobs.end())
        return std::nullopt;
    return it->second;
}

// Returns a page of history, newest message first. A filled seq_list picks exact messages;
// otherwise the page starts just below an anchor given by message id or sequence number, and the
// id wins if both are sent.
SimReply SimWorld::onGetHistoryMessageList(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const int type = int(p.integer("conversation_type", V2TIM_C2C, V2TIM_GROUP));
    const QString target = p.text("target", 64);
    // Larger requests are cut down, not refused: 500 becomes 100.
    const int count = int(std::min<qint64>(p.integer("count", 1, 10000), kMaxHistoryCount));
    const auto lastMsgId = p.optionalText("last_msg_id", 64);
    const auto lastMsgSeq = p.optionalInteger("last_msg_seq", 0, INT64_MAX);
    const auto seqList = p.optionalIntegerList("seq_list", kMaxHistoryCount);
    const QString viewer = c.session->userId;
    QList<QString> ids;
    if (type == V2TIM_C2C) {
        if (!isValidImUserId(target))
            throw SimBadParam("target");
        ids = thread(viewer, target).msgIds;
    } else {
        const SimGroup *g = group(target);
        if (!g)
            return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
        if (!g->member(viewer))
            return simError(ERR_SVR_GROUP_NOT_MEMBER, QStringLiteral("not a group member"));
        ids = g->msgIds;
    }
    // With no anchor the largest value lets each sequence number pass the test below, so the page
    // starts at the newest message.
    qint64 anchor = std::numeric_limits<qint64>::max();
    if (lastMsgId && !lastMsgId->isEmpty()) {
        const SimMessage *m = message(*lastMsgId);
        // The anchor has to belong to this very conversation. Sequence numbers are counted per
        // thread or group, so one taken from elsewhere would point to an unrelated place.
        if (!m || !ids.contains(*lastMsgId))
            return simError(ERR_MESSAGE_NOT_FOUND, QStringLiteral("anchor message not found"));
        anchor = m->seq;
    } else if (lastMsgSeq) {
        anchor = *lastMsgSeq;
    }
    Json list = Json::array();
    // Walks from newest to oldest and counts only what was added, so hidden messages do not
    // shorten a page. The anchor is excluded: with messages 1 to 10, anchor 8 and count 3, the
    // result is 7, 6, 5.
    for (auto it = ids.crbegin(); it != ids.crend() && int(list.size()) < count; ++it) {
        const SimMessage &m = *message(*it);
        if (!visibleTo(m, viewer))
            continue;
        if (seqList ? !seqList->contains(m.seq) : m.seq >= anchor)
            continue;
        list.push_back(renderMessage(m, viewer));
    }
    Json data = Json::object();
    data["message_list"] = std::move(list);
    return simOk(std::move(data));
}

SimReply SimWorld::onRevokeMessage(SimConnection &c, const Json &params)
{
    const QString msgId = SimParams(params).text("msg_id", 64);
    const auto unknown = unknownRecalls.constFind(c.session->userId);
    // The entry is used up by this call, so a repeated recall takes the normal path and finds out
    // what really happened.
    if (unknown != unknownRecalls.cend()) {
        // The reply is lost; a recall that happened reaches every device,
        // this one too, as a recall from elsewhere would.
        const bool applied = unknown.value();
        unknownRecalls.erase(unknown);
        if (applied)
            recall(c.session->userId, msgId, 0, true);
        return simError(ERR_SDK_TIMEOUT, QStringLiteral("request timed out"));
    }
    return recall(c.session->userId, msgId, c.id, true);
}

// Marks a message as recalled and tells all its participants. Passing enforceWindow as false lifts
// the time limit but none of the other conditions, and the order of the tests decides which error
// a caller gets.
SimReply SimWorld::recall(const QString &userId, const QString &msgId, quint64 fromConnection,
                          bool enforceWindow)
{
    SimMessage *m = message(msgId);
    // A message that does not exist and one the user cannot see give the same answer.
    if (!m || !visibleTo(*m, userId))
        return simError(ERR_MESSAGE_NOT_FOUND, QStringLiteral("message not found"));
    if (m->scope == SimScope::report || m->sender != userId || !countsAsUnread(m->elemType))
        return simError(ERR_SVR_RECALL_NOT_ALLOWED, QStringLiteral("message may not be recalled"));
    if (m->status == V2TIM_MSG_STATUS_LOCAL_REVOKED)
        return simError(ERR_SVR_RECALL_ALREADY_DONE, QStringLiteral("message already recalled"));
    // A window of 120 seconds becomes 120000 ms. The test uses >, so a recall after exactly 120000
    // ms is still allowed.
    const qint64 windowMs = qint64(config.recallWindow.count()) * 1000;
    if (enforceWindow && nowMs() - m->serverTimeMs > windowMs)
        return simError(m->scope == SimScope::group ? ERR_SVR_GROUP_RECALL_TIME_LIMIT
                                                    : ERR_SVR_C2C_RECALL_TIME_LIMIT,
                        QStringLiteral("recall time limit exceeded"));
    // The message stays in the store with its elements; from now on renderMessage reduces it to
    // its kind. The status has to be set before the pushes below, which render it again.
    m->status = V2TIM_MSG_STATUS_LOCAL_REVOKED;
    m->cloudCustomData.clear();
    QStringList participants;
    participantsOf(*m, participants);
    for (const QString &participant : participants) {
        SimAccount *a = account(participant);
        if (!a)
            continue;
        // Devices that are offline now miss the push; the new inbox place brings them the recalled
        // state at their next sync.
        appendInbox(*a, msgId);
        Json data = Json::object();
        data["msg_id"] = msgId.toStdString();
        pushToUser(participant, imwire::event::messageRevoked, data, fromConnection);
        const auto state = a->conversations.find(conversationKeyFor(*m, participant));
        // If this was the latest message, the list entry shows a preview of it and has to be sent
        // again.
        if (state != a->conversations.end() && state->second.shown &&
            state->second.lastMsgId == msgId)
            pushConversation(*a, state->second, false);
    }
    return simOk();
}

SimReply SimWorld::onGetMessageOnlineUrl(SimConnection &c, const Json &params)
{
    const QString msgId = SimParams(params).text("msg_id", 64);
    const SimMessage *m = message(msgId);
    if (!m || !visibleTo(*m, c.session->userId))
        return simError(ERR_MESSAGE_NOT_FOUND, QStringLiteral("message not found"));
    Json data = Json::object();
    data["message"] = renderMessage(*m, c.session->userId);
    return simOk(std::move(data));
}

// Moves the reader's position to the end of the thread, clears the unread state and sends the peer
// a receipt if that covered new messages from them.
SimReply SimWorld::markC2cRead(const QString &readerId, const QString &peerId)
{
    SimAccount *reader = account(readerId);
    if (!reader || !isValidImUserId(peerId))
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("no such conversation"));
    SimC2cThread &t = thread(readerId, peerId);
    SimConversationState &state = conversationOf(*reader, V2TIM_C2C, peerId);
    // Saved before readSeq moves, because the loop needs the old position to find what is newly
    // read. With 4 here and peer messages 3, 5 and 7, those are 5 and 7.
    const qint64 before = state.readSeq;
    QStringList newlyRead;
    for (const QString &id : t.msgIds) {
        const SimMessage &m = *message(id);
        if (m.sender == peerId && m.seq > before)
            newlyRead.append(id);
    }
    state.readSeq = t.seqCounter;
    const bool changed = state.unread != 0 || !state.atInfos.isEmpty();
    state.unread = 0;
    state.atInfos.clear();
    if (state.shown && changed)
        pushConversation(*reader, state, false);
    // Without newly read messages there is nothing to report, and a chat with oneself needs no
    // receipt.
    if (newlyRead.isEmpty() || peerId == readerId)
        return simOk();
    if (SimAccount *peer = account(peerId)) {
        // The sender's copies now render with isPeerRead true, so they go to the end of the
        // sender's inbox for devices that miss the push. This relies on readSeq having been
        // updated above.
        for (const QString &id : newlyRead)
            appendInbox(*peer, id);
        Json receipt = Json::object();
        receipt[imkeys::receipt::userId] = readerId.toStdString();
        receipt[imkeys::receipt::timestamp] = nowSec();
        receipt[imkeys::receipt::isPeerRead] = true;
        Json data = Json::object();
        data["receipt_list"] = Json::array({receipt});
        pushToUser(peerId, imwire::event::c2cReadReceipt, data);
    }
    return simOk();
}

namespace {
// Counts over the current members, so both numbers may fall when somebody leaves. The sender and
// those who joined at or after the message are left out. Of five members, with one such latecomer
// and one reader, the result is 1 read and 2 unread.
Json groupReceipt(const SimGroup &g, const SimMessage &m)
{
    qint64 read = 0;
    qint64 unread = 0;
    for (const auto &member : g.members) {
        if (member.userId == m.sender || member.joinSeq >= m.seq)
            continue;
        if (m.readBy.contains(member.userId))
            ++read;
        else
            ++unread;
    }
    Json receipt = Json::object();
    receipt[imkeys::receipt::msgId] = m.msgId.toStdString();
    receipt[imkeys::receipt::groupId] = m.groupId.toStdString();
    receipt[imkeys::receipt::readCount] = read;
    receipt[imkeys::receipt::unreadCount] = unread;
    return receipt;
}
} // namespace

SimReply SimWorld::markGroupMessagesRead(const QString &readerId, const QStringList &msgIds)
{
    // All ids are checked before any is marked, so one bad id fails the call without leaving half
    // of the messages read.
    std::vector<SimMessage *> targets;
    for (const QString &id : msgIds) {
        SimMessage *m = message(id);
        if (!m || m->scope != SimScope::group || !visibleTo(*m, readerId))
            return simError(ERR_MESSAGE_NOT_FOUND, QStringLiteral("message not found"));
        targets.push_back(m);
    }
    QMap<QString, Json> bySender;
    for (SimMessage *m : targets) {
        // Skips the reader's own messages, those sent without a receipt request and those already
        // read. The last test also catches an id listed twice.
        if (m->sender == readerId || !m->needReadReceipt || m->readBy.contains(readerId))
            continue;
        m->readBy.insert(readerId);
        // Gathers the receipts by sender, so each sender gets one event however many messages were
        // read. A new map slot starts as null and is turned into an array first.
        Json &list = bySender[m->sender];
        if (list.is_null())
            list = Json::array();
        // Built after the insert, so the count already includes this reader. The group pointer is
        // valid because visibleTo found the reader among its members.
        list.push_back(groupReceipt(*group(m->groupId), *m));
    }
    for (auto it = bySender.cbegin(); it != bySender.cend(); ++it) {
        Json data = Json::object();
        data["receipt_list"] = it.value();
        pushToUser(it.key(), imwire::event::groupReadReceipts, data);
    }
    return simOk();
}

SimReply SimWorld::onGetMessageReadReceipts(SimConnection &c, const Json &params)
{
    const QStringList ids = SimParams(params).textList("msg_id_list", kMaxHistoryCount, 64);
    Json list = Json::array();
    for (const QString &id : ids) {
        const SimMessage *m = message(id);
        // Ids that cannot be answered are left out without an error, so the list may be shorter
        // than the request and must be matched by message id.
        if (!m || m->scope != SimScope::group || !visibleTo(*m, c.session->userId))
            continue;
        list.push_back(groupReceipt(*group(m->groupId), *m));
    }
    Json data = Json::object();
    data["receipt_list"] = std::move(list);
    return simOk(std::move(data));
}

SimReply SimWorld::onSendMessageReadReceipts(SimConnection &c, const Json &params)
{
    const QStringList ids = SimParams(params).textList("msg_id_list", kMaxHistoryCount, 64);
    return markGroupMessagesRead(c.session->userId, ids);
}

SimReply SimWorld::onGetGroupMessageReadMemberList(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const QString msgId = p.text("msg_id", 64);
    const int filter = int(p.integer("filter", V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ,
                                     V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_UNREAD));
    const qint64 offset = p.optionalInteger("next_seq", 0, INT64_MAX).value_or(0);
    const int count = int(p.optionalInteger("count", 1, 100).value_or(config.readMemberPageSize));
    const SimMessage *m = message(msgId);
    if (!m || m->scope != SimScope::group || !visibleTo(*m, c.session->userId))
        return simError(ERR_MESSAGE_NOT_FOUND, QStringLiteral("message not found"));
    // Only the sender may learn who has read a message.
    if (m->sender != c.session->userId)
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("not the sender"));
    const SimGroup &g = *group(m->groupId);
    QStringList matching;
    for (const auto &member : g.members) {
        // The same exclusions as in groupReceipt; keep them equal, or the lists would not match
        // the counts.
        if (member.userId == m->sender || member.joinSeq >= m->seq)
            continue;
        const bool read = m->readBy.contains(member.userId);
        // With the READ filter this keeps members whose flag is true; with UNREAD the right side
        // is false, so it keeps those who have not read.
        if (read == (filter == V2TIM_GROUP_MESSAGE_READ_MEMBERS_FILTER_READ))
            matching.append(member.userId);
    }
    Json members = Json::array();
    const qint64 end = std::min<qint64>(offset + count, matching.size());
    for (qint64 i = offset; i < end; ++i)
        members.push_back(memberInfo(&g, matching[i]));
    const bool finished = end >= matching.size();
    Json data = Json::object();
    data[imkeys::page::memberList] = std::move(members);
    // The last page returns 0, unlike the conversation list, which returns the end offset. An
    // offset past the end gives an empty, finished page.
    data[imkeys::page::nextSeq] = finished ? 0 : end;
    data[imkeys::page::isFinished] = finished;
    return simOk(std::move(data));
}

// Builds what a device needs after connecting: everything newer than its cursor, or a fresh start.
// The account must exist.
Json SimWorld::syncFor(const QString &userId, std::optional<qint64> cursor) const
{
    const SimAccount &a = *account(userId);
    // A cursor above the counter cannot come from this inbox, so the device starts over. A
    // negative one becomes huge in the unsigned conversion and ends up here too.
    const bool full = !cursor || quint64(*cursor) > a.inboxCounter;
    QList<QString> picked;
    if (full) {
        // Goes from newest to oldest and takes up to the configured number from each conversation,
        // so a busy one cannot crowd out the rest. Prepending restores the oldest-first order.
        QHash<QString, int> perConversation;
        for (auto it = a.inbox.crbegin(); it != a.inbox.crend(); ++it) {
            const SimMessage &m = *message(it->second);
            int &taken = perConversation[conversationKeyFor(m, userId)];
            if (taken < config.firstSyncMessagesPerConversation) {
                ++taken;
                picked.prepend(it->second);
            }
        }
    } else {
        // Strictly above the cursor: with cursor 7 and entries up to 9, it sends 8 and 9. If there
        // are more than the cap allows, the newest are kept.
        for (auto it = a.inbox.crbegin(); it != a.inbox.crend() && it->first > quint64(*cursor) &&
                                          picked.size() < kMaxSyncEntries;
             ++it)
            picked.prepend(it->second);
    }
    Json list = Json::array();
    for (const QString &id : picked)
        list.push_back(renderMessage(*message(id), userId));
    Json out = Json::object();
    // The position the device should send as its cursor next time; it covers changes to old
    // messages as well, since these are appended again.
    out["cursor"] = a.inboxCounter;
    out["full"] = full;
    out["message_list"] = std::move(list);
    return out;
}

// Used by onSendMessage for incoming text; c2cTexts reads the text back under the same key, so the
// two must agree.
Json simTextElement(const QString &text)
{
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_TEXT;
    element[ek::text] = text.toStdString();
    return element;
}

Json simCustomElement(const QString &data, const QString &desc)
{
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_CUSTOM;
    element[ek::data] = data.toStdString();
    element[ek::desc] = desc.toStdString();
    return element;
}

// Collects the texts exchanged by two users, oldest first, by scanning all stored messages. The
// order of `a` and `b` does not matter.
QStringList SimWorld::c2cTexts(const QString &a, const QString &b) const
{
    std::vector<const SimMessage *> found;
    for (const auto &[id, m] : m_messages) {
        if (m.groupId.isEmpty() &&
            ((m.sender == a && m.receiver == b) || (m.sender == b && m.receiver == a)))
            found.push_back(&m);
    }
    // The map's order says nothing about time, hence the sort. The sequence number decides between
    // messages stored in the same millisecond.
    std::sort(found.begin(), found.end(), [](const SimMessage *x, const SimMessage *y) {
        return std::tie(x->serverTimeMs, x->seq) < std::tie(y->serverTimeMs, y->seq);
    });
    QStringList texts;
    for (const SimMessage *m : found) {
        // A recalled message is no longer among the chat's texts.
        if (!m->elements.is_array() || m->elements.empty() ||
            m->status == V2TIM_MSG_STATUS_LOCAL_REVOKED)
            continue;
        const Json &first = m->elements.front();
        // Custom and media elements have no text under this key and are passed over.
        const auto text = first.find(ek::text);
        if (text != first.end() && text->is_string())
            texts.append(QString::fromStdString(text->get<std::string>()));
    }
    return texts;
}

} // namespace orvat

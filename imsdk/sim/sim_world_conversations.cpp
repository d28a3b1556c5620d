/*
 * Keeps each account's conversation list in a simulated messaging service and answers the requests
 * that page, delete, pin and mark it read. When a message is stored, noteMessageFor runs for each
 * participant: it finds or creates the entry, updates it, then pushes the message and the
 * conversation. An entry may exist without being listed; noteMessageFor turns its `shown` flag on
 * and deletion turns it off. The handlers read their parameters through SimParams, signal
 * malformed ones by throwing SimBadParam, and then act on the session's account, which must exist
 * because the pointer is not tested.
 */
#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/wire/im_wire.h"
#include "sim_params.h"
#include "sim_world.h"

#include <algorithm>

namespace orvat {

namespace {

namespace ck = imkeys::conversation;

struct ParsedConversationId
{
    int type = 0;
    QString target;
};

// The system id has to match as a whole; the other two kinds need their prefix followed by a valid
// id. A known prefix with an invalid rest ends in nullopt, just like an unknown prefix.
std::optional<ParsedConversationId> parseConversationId(const QString &id)
{
    if (id == V2TIM_SYSTEM_CONVERSATION_ID)
        return ParsedConversationId{V2TIM_SYSTEM, id};
    if (id.startsWith(QLatin1String("c2c_"))) {
        const QString target = id.mid(4);
        if (isValidImUserId(target))
            return ParsedConversationId{V2TIM_C2C, target};
    } else if (id.startsWith(QLatin1String("group_"))) {
        const QString target = id.mid(6);
        if (isValidGroupId(target))
            return ParsedConversationId{V2TIM_GROUP, target};
    }
    return std::nullopt;
}

// Inverse of parseConversationId: whatever is neither C2C nor group maps to the one system id, and
// the target is then ignored.
QString conversationIdOf(int type, const QString &target)
{
    if (type == V2TIM_C2C)
        return QStringLiteral("c2c_") + target;
    if (type == V2TIM_GROUP)
        return QStringLiteral("group_") + target;
    return V2TIM_SYSTEM_CONVERSATION_ID;
}

} // namespace

SimConversationState &SimWorld::conversationOf(SimAccount &a, int type, const QString &target)
{
    const QString id = conversationIdOf(type, target);
    // operator[] inserts a blank entry for a new id. The empty conversationId marks it as blank,
    // so type and target are filled in once and later calls leave them alone.
    SimConversationState &state = a.conversations[id];
    if (state.conversationId.isEmpty()) {
        state.conversationId = id;
        state.type = type;
        state.target = target;
    }
    return state;
}

// Renders the entry as account `a` sees it, with names and pictures looked up at call time, so a
// renamed peer or group shows its new name at the next push or page.
Json SimWorld::renderConversation(const SimAccount &a, const SimConversationState &state) const
{
    Json out = Json::object();
    out[ck::id] = state.conversationId.toStdString();
    out[ck::type] = state.type;
    // The bare target id is the fallback name; it stays when the peer or group is unknown or has
    // no name of its own.
    QString showName = state.target;
    QString faceUrl;
    if (state.type == V2TIM_C2C) {
        out[ck::userId] = state.target.toStdString();
        if (const SimAccount *peer = account(state.target)) {
            if (!peer->nickName.isEmpty())
                showName = peer->nickName;
            faceUrl = peer->faceUrl;
        }
        out[ck::recvOpt] = a.c2cReceiveOpt.value(state.target, V2TIM_RECEIVE_MESSAGE);
    } else if (state.type == V2TIM_GROUP) {
        out[ck::groupId] = state.target.toStdString();
        if (const SimGroup *g = group(state.target)) {
            out[ck::groupType] = g->type.toStdString();
            if (!g->name.isEmpty())
                showName = g->name;
            faceUrl = g->faceUrl;
        }
        out[ck::recvOpt] = V2TIM_RECEIVE_MESSAGE;
    }
    out[ck::showName] = showName.toStdString();
    out[ck::faceUrl] = faceUrl.toStdString();
    out[ck::unreadCount] = state.unread;
    // Without a known last message the key is left out altogether rather than sent as null.
    if (const SimMessage *last = message(state.lastMsgId))
        out[ck::lastMessage] = renderMessage(*last, a.userId);
    out[ck::orderKey] = state.orderKeyMs;
    out[ck::isPinned] = state.pinned;
    Json atInfos = Json::array();
    for (const SimAtInfo &info : state.atInfos) {
        Json entry = Json::object();
        entry[imkeys::atInfo::seq] = info.seq;
        entry[imkeys::atInfo::atType] = info.atType;
        atInfos.push_back(std::move(entry));
    }
    out[ck::groupAtInfoList] = std::move(atInfos);
    return out;
}

void SimWorld::pushConversation(const SimAccount &a, const SimConversationState &state, bool isNew)
{
    Json data = Json::object();
    data[imkeys::page::conversationList] = Json::array({renderConversation(a, state)});
    pushToUser(a.userId,
               isNew ? imwire::event::newConversation : imwire::event::conversationChanged, data);
}

void SimWorld::noteMessageFor(SimAccount &a, const SimMessage &m, bool counts,
                              quint64 exceptConnection)
{
    int type = V2TIM_SYSTEM;
    QString target = V2TIM_SYSTEM_CONVERSATION_ID;
    if (m.scope == SimScope::c2c) {
        type = V2TIM_C2C;
        // The two sides file the same message under different targets: the sender under the
        // receiver, the receiver under the sender.
        target = a.userId == m.sender ? m.receiver : m.sender;
    } else if (m.scope == SimScope::group) {
        type = V2TIM_GROUP;
        target = m.groupId;
    }
    SimConversationState &state = conversationOf(a, type, target);
    // Has to be read before `shown` is set. A deleted conversation has it off, so its next message
    // announces it as new again.
    const bool isNew = !state.shown;
    state.shown = true;
    state.lastMsgId = m.msgId;
    // The key never moves back: with 5000 stored, a message stamped 3000 becomes the last message
    // but leaves the key at 5000.
    state.orderKeyMs = std::max(state.orderKeyMs, m.serverTimeMs);
    if (counts) {
        ++state.unread;
        const bool atMe = m.atUserList.contains(a.userId);
        const bool atAll = m.atUserList.contains(V2TIM_AT_ALL_TAG);
        // Mentions are recorded only for messages that count as unread. One naming both the user
        // and everyone becomes a single V2TIM_AT_ALL_AT_ME entry instead of two.
        if (m.scope == SimScope::group && (atMe || atAll))
            state.atInfos.append(SimAtInfo{m.seq, atMe && atAll ? V2TIM_AT_ALL_AT_ME
                                                  : atMe        ? V2TIM_AT_ME
                                                                : V2TIM_AT_ALL});
    }
    Json data = Json::object();
    data["message"] = renderMessage(m, a.userId);
    // The excepted connection misses only the message push; the conversation push that follows
    // names no exception.
    pushToUser(a.userId, imwire::event::newMessage, data, exceptConnection);
    pushConversation(a, state, isNew);
}

// next_seq is a decimal offset into the list, which is filtered and sorted afresh for every page.
SimReply SimWorld::onGetConversationList(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const QString nextSeq = p.optionalText("next_seq", 20).value_or(QStringLiteral("0"));
    const int count = int(p.optionalInteger("count", 1, 100).value_or(config.conversationPageSize));
    bool ok = false;
    const qint64 offset = nextSeq.toLongLong(&ok);
    if (!ok || offset < 0)
        throw SimBadParam("next_seq");
    const SimAccount &a = *account(c.session->userId);
    std::vector<const SimConversationState *> shown;
    for (const auto &[id, state] : a.conversations) {
        if (state.shown)
            shown.push_back(&state);
    }
    // Pinned entries come first, then the newest. The id breaks ties, so equal keys give the same
    // order on each call and pages line up.
    std::sort(shown.begin(), shown.end(), [](const auto *x, const auto *y) {
        if (x->pinned != y->pinned)
            return x->pinned;
        if (x->orderKeyMs != y->orderKeyMs)
            return x->orderKeyMs > y->orderKeyMs;
        return x->conversationId < y->conversationId;
    });
    Json list = Json::array();
    // With 45 entries, offset 40 and count 20, end is min(60, 45) = 45: five entries, next_seq 45,
    // finished. With offset 50 the loop does not run, and max(45, 50) hands 50 back as next_seq.
    const qint64 end = std::min<qint64>(offset + count, qint64(shown.size()));
    for (qint64 i = offset; i < end; ++i)
        list.push_back(renderConversation(a, *shown[size_t(i)]));
    Json data = Json::object();
    data[imkeys::page::conversationList] = std::move(list);
    data[imkeys::page::nextSeq] = QString::number(std::max(end, offset)).toStdString();
    data[imkeys::page::isFinished] = end >= qint64(shown.size());
    return simOk(std::move(data));
}

SimReply SimWorld::onDeleteConversationList(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const QStringList ids = p.textList("conversation_id_list", 100, 80);
    const bool clearMessages = p.boolean("clear_message", false);
    if (ids.isEmpty())
        throw SimBadParam("conversation_id_list");
    SimAccount &a = *account(c.session->userId);
    Json results = Json::array();
    QStringList deleted;
    // Each id gets its own result in request order, so one malformed id does not stop the others.
    // A well-formed id without an entry still reports success.
    for (const QString &id : ids) {
        Json result = Json::object();
        result[imkeys::operation::conversationId] = id.toStdString();
        const auto parsed = parseConversationId(id);
        if (!parsed) {
            result[imkeys::operation::resultCode] = ERR_INVALID_PARAMETERS;
            result[imkeys::operation::resultInfo] = "invalid conversation id";
            results.push_back(std::move(result));
            continue;
        }
        const auto it = a.conversations.find(id);
        if (it != a.conversations.end()) {
            SimConversationState &state = it->second;
            // Only listed conversations reach the event, so an id repeated in the request gets two
            // results but one mention there.
            if (state.shown)
                deleted.append(id);
            // The entry is hidden, not erased, because it also holds readSeq and clearedBeforeSeq;
            // losing those would bring cleared messages back into view.
            state.shown = false;
            state.unread = 0;
            state.atInfos.clear();
            state.pinned = false;
            if (clearMessages) {
                qint64 last = 0;
                if (state.type == V2TIM_C2C)
                    last = thread(a.userId, state.target).seqCounter;
                else if (const SimGroup *g = group(state.target))
                    last = g->seqCounter;
                // visibleTo asks for seq >= clearedBeforeSeq. If the last message was 7, the value
                // 8 hides 1 to 7 and lets 8 through.
                state.clearedBeforeSeq = last + 1;
            }
        }
        result[imkeys::operation::resultCode] = V2TIM_SUCCESS;
        result[imkeys::operation::resultInfo] = "";
        results.push_back(std::move(result));
    }
    if (!deleted.isEmpty()) {
        Json data = Json::object();
        data["conversation_id_list"] = deleted;
        pushToUser(a.userId, imwire::event::conversationDeleted, data);
    }
    Json data = Json::object();
    data["result_list"] = std::move(results);
    return simOk(std::move(data));
}

SimReply SimWorld::onPinConversation(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const QString id = p.text("conversation_id", 80);
    const bool pinned = p.boolean("is_pinned", false);
    if (!parseConversationId(id))
        throw SimBadParam("conversation_id");
    return pinConversation(c.session->userId, id, pinned);
}

SimReply SimWorld::pinConversation(const QString &userId, const QString &id, bool pinned)
{
    SimAccount *found = account(userId);
    if (!found)
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("no such account"));
    SimAccount &a = *found;
    const auto it = a.conversations.find(id);
    // Only a listed conversation can be pinned, and the push below is sent only when the flag
    // really changes.
    if (it == a.conversations.end() || !it->second.shown)
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("no such conversation"));
    if (it->second.pinned != pinned) {
        it->second.pinned = pinned;
        pushConversation(a, it->second, false);
    }
    return simOk();
}

SimReply SimWorld::onCleanConversationUnreadMessageCount(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const QString id = p.text("conversation_id", 80);
    p.optionalInteger("clean_timestamp", 0, INT64_MAX);
    p.optionalInteger("clean_sequence", 0, INT64_MAX);
    const auto parsed = parseConversationId(id);
    if (!parsed)
        throw SimBadParam("conversation_id");
    const QString userId = c.session->userId;
    // C2C goes through markC2cRead because the peer also has to get a read receipt.
    if (parsed->type == V2TIM_C2C)
        return markC2cRead(userId, parsed->target);
    SimAccount &a = *account(userId);
    SimConversationState &state = conversationOf(a, parsed->type, parsed->target);
    if (parsed->type == V2TIM_GROUP) {
        if (const SimGroup *g = group(parsed->target))
            state.readSeq = g->seqCounter;
    }
    // Must be worked out before the two resets below, which would make it false every time.
    const bool changed = state.unread != 0 || !state.atInfos.isEmpty();
    state.unread = 0;
    state.atInfos.clear();
    if (state.shown && changed)
        pushConversation(a, state, false);
    return simOk();
}

} // namespace orvat

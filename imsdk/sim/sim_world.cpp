/*
 * Keeps the connections, login sessions and presence of the simulated service, and routes each
 * device request to its handler. A request enters through handle, which checks the session and
 * calls the handler from a fixed table; the reply is the handler's return value, while events
 * reach other devices through the sink stored with their connection. An account outlives its
 * sessions: a session hangs on one connection and is dropped by logout, kick, takeover or close.
 * Code that may change a user's presence reads userStatus first, makes the change, then calls
 * notifyStatus with the old value, which tells subscribers only if the value differs.
 */
#include "sim_world.h"

#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/usersig/user_sig.h"
#include "imsdk/wire/im_wire.h"
#include "sim_params.h"

#include <QRegularExpression>
#include <stdexcept>

namespace orvat {

namespace {
// Bounds the whole set a session holds, not the ids of one call.
constexpr qsizetype kMaxSubscriptions = 1000;
constexpr qsizetype kMaxUsersPerCall = 100;
} // namespace

SimReply simOk(Json data)
{
    return SimReply{V2TIM_SUCCESS, QString(), std::move(data)};
}

// The data is a default-constructed Json, whereas simOk called without data carries an empty
// object.
SimReply simError(int code, const QString &desc)
{
    return SimReply{code, desc, Json()};
}

bool isValidImUserId(const QString &userId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,64}$"));
    return pattern.match(userId).hasMatch();
}

// Group ids may also hold @ and #, but are shorter than user ids. The separate comparison keeps a
// group from taking the id of the system conversation, whatever the pattern allows.
bool isValidGroupId(const QString &groupId)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_@#.-]{1,48}$"));
    return pattern.match(groupId).hasMatch() && groupId != V2TIM_SYSTEM_CONVERSATION_ID;
}

// The clock is held by reference and must outlive the world; the configuration is moved in and
// stays constant.
SimWorld::SimWorld(Clock &clock, ImSimConfig config)
    : clock(clock)
    , config(std::move(config))
{}

// The expiry callbacks capture this, so pending timers are cancelled before the members go away.
SimWorld::~SimWorld()
{
    for (auto &[id, connection] : m_connections) {
        if (connection.session)
            connection.session->expiryTimer.cancel();
    }
}

// Maps method names of the wire to member functions. The table is shared by all worlds because the
// pointers are not bound to an object; handle supplies the object. A handler missing here cannot
// be reached by a device, since handle refuses unknown names.
const QHash<QString, SimWorld::Handler> &SimWorld::handlers()
{
    static const QHash<QString, Handler> table{
        {QStringLiteral("login"), &SimWorld::onLogin},
        {QStringLiteral("logout"), &SimWorld::onLogout},
        {QStringLiteral("sendMessage"), &SimWorld::onSendMessage},
        {QStringLiteral("uploadBlob"), &SimWorld::onUploadBlob},
        {QStringLiteral("downloadBlob"), &SimWorld::onDownloadBlob},
        {QStringLiteral("getHistoryMessageList"), &SimWorld::onGetHistoryMessageList},
        {QStringLiteral("revokeMessage"), &SimWorld::onRevokeMessage},
        {QStringLiteral("getMessageOnlineUrl"), &SimWorld::onGetMessageOnlineUrl},
        {QStringLiteral("getMessageReadReceipts"), &SimWorld::onGetMessageReadReceipts},
        {QStringLiteral("sendMessageReadReceipts"), &SimWorld::onSendMessageReadReceipts},
        {QStringLiteral("getGroupMessageReadMemberList"),
         &SimWorld::onGetGroupMessageReadMemberList},
        {QStringLiteral("setC2CReceiveMessageOpt"), &SimWorld::onSetC2CReceiveMessageOpt},
        {QStringLiteral("getC2CReceiveMessageOpt"), &SimWorld::onGetC2CReceiveMessageOpt},
        {QStringLiteral("getConversationList"), &SimWorld::onGetConversationList},
        {QStringLiteral("deleteConversationList"), &SimWorld::onDeleteConversationList},
        {QStringLiteral("pinConversation"), &SimWorld::onPinConversation},
        {QStringLiteral("cleanConversationUnreadMessageCount"),
         &SimWorld::onCleanConversationUnreadMessageCount},
        {QStringLiteral("setSelfInfo"), &SimWorld::onSetSelfInfo},
        {QStringLiteral("getUsersInfo"), &SimWorld::onGetUsersInfo},
        {QStringLiteral("getUserStatus"), &SimWorld::onGetUserStatus},
        {QStringLiteral("subscribeUserStatus"), &SimWorld::onSubscribeUserStatus},
        {QStringLiteral("unsubscribeUserStatus"), &SimWorld::onUnsubscribeUserStatus},
        {QStringLiteral("createGroup"), &SimWorld::onCreateGroup},
    };
    return table;
}

quint64 SimWorld::openConnection(ImSimService::PushSink sink, const QString &label)
{
    // Ids start at 1 and are not reused, which leaves 0 free to mean "no connection" as the
    // default exception in pushToUser.
    const quint64 id = ++m_nextConnection;
    SimConnection &connection = m_connections[id];
    connection.id = id;
    connection.label = label;
    connection.sink = std::move(sink);
    return id;
}

// A dropped connection is not a logout: if it held the user's last session, the user becomes
// offline rather than unlogined. An unknown id is ignored.
void SimWorld::closeConnection(quint64 id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    if (it->second.session) {
        // Copied because endSession destroys the session that owns the string.
        const QString userId = it->second.session->userId;
        const int before = userStatus(userId);
        endSession(it->second, false);
        // Erased before the notice goes out, so sinks called by notifyStatus no longer find this
        // connection.
        m_connections.erase(it);
        notifyStatus(userId, before);
        return;
    }
    m_connections.erase(it);
}

// The pointer stays valid while other connections come and go, until this one is erased.
SimConnection *SimWorld::connection(quint64 id)
{
    const auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : &it->second;
}

// Handlers other than onLogin may rely on c.session being set, because this is checked here before
// the call. Failures come back as a reply with an error code, also when a handler throws. Nothing
// is rolled back then, so handlers should read and check their parameters before changing state.
SimReply SimWorld::handle(quint64 connectionId, const QString &method, const Json &params)
{
    SimConnection *c = connection(connectionId);
    if (!c)
        return simError(ERR_SDK_NET_DISCONNECTED, QStringLiteral("connection closed"));
    const auto handler = handlers().constFind(method);
    if (handler == handlers().constEnd())
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("unknown method"));
    // Counted before the session checks, so a known method refused for a missing login or an
    // expired signature still counts, while an unknown method or a closed connection does not.
    ++m_requests[method];
    if (method != QLatin1String("login")) {
        if (!c->session)
            return simError(ERR_SDK_NOT_LOGGED_IN, QStringLiteral("not logged in"));
        // An expired signature still lets the device log out.
        if (c->session->sigExpired && method != QLatin1String("logout"))
            return simError(ERR_USER_SIG_EXPIRED, QStringLiteral("user sig expired"));
    }
    try {
        return (this->*handler.value())(*c, params);
    } catch (const SimBadParam &error) {
        return simError(ERR_INVALID_PARAMETERS,
                        QStringLiteral("invalid parameter %1").arg(error.name()));
    } catch (const std::exception &) {
        return simError(ERR_SDK_INTERNAL, QStringLiteral("internal error"));
    }
}

// Returns an existing account unchanged; only a new one takes the next tinyId.
SimAccount &SimWorld::registerAccount(const QString &userId)
{
    auto it = m_accounts.find(userId);
    if (it != m_accounts.end())
        return it->second;
    SimAccount &account = m_accounts[userId];
    account.userId = userId;
    account.tinyId = m_nextTinyId++;
    return account;
}

SimAccount *SimWorld::account(const QString &userId)
{
    const auto it = m_accounts.find(userId);
    return it == m_accounts.end() ? nullptr : &it->second;
}

const SimAccount *SimWorld::account(const QString &userId) const
{
    const auto it = m_accounts.find(userId);
    return it == m_accounts.end() ? nullptr : &it->second;
}

// Returns a separate list, so callers can end the sessions while walking it. The pointers must not
// be kept past the closing of a connection.
std::vector<SimConnection *> SimWorld::sessionsOf(const QString &userId)
{
    std::vector<SimConnection *> out;
    for (auto &[id, connection] : m_connections) {
        if (connection.session && connection.session->userId == userId)
            out.push_back(&connection);
    }
    return out;
}

bool SimWorld::isLoggedIn(const QString &userId) const
{
    for (const auto &[id, connection] : m_connections) {
        if (connection.session && connection.session->userId == userId)
            return true;
    }
    return false;
}

// The first match wins: override, live session, then how the last session ended. A user who was
// kicked or lost the connection is offline; one who logged out, never logged in or has no account
// is unlogined. An expired signature does not end the session, so that user still counts as
// online.
int SimWorld::userStatus(const QString &userId) const
{
    const SimAccount *a = account(userId);
    if (a && a->statusOverride)
        return *a->statusOverride;
    if (isLoggedIn(userId))
        return V2TIM_USER_STATUS_ONLINE;
    if (a && a->everLoggedIn && !a->loggedOutOnPurpose)
        return V2TIM_USER_STATUS_OFFLINE;
    return V2TIM_USER_STATUS_UNLOGINED;
}

// An empty optional lifts the override and the computed status shows again. Subscribers hear of it
// only if the visible value changes. Unknown users are ignored.
void SimWorld::setUserStatusOverride(const QString &userId, std::optional<int> statusType)
{
    SimAccount *a = account(userId);
    if (!a)
        return;
    const int before = userStatus(userId);
    a->statusOverride = statusType;
    notifyStatus(userId, before);
}

void SimWorld::push(SimConnection &connection, const QString &event, const Json &data)
{
    if (!connection.sink)
        return;
    try {
        connection.sink(event, data);
    } catch (...) {
        // A device that cannot take a push misses it, as over a broken network.
    }
}

void SimWorld::pushToUser(const QString &userId, const QString &event, const Json &data,
                          quint64 exceptConnection)
{
    // The default exception 0 matches no connection, so every session of the user gets the event.
    for (SimConnection *c : sessionsOf(userId)) {
        if (c->id != exceptConnection)
            push(*c, event, data);
    }
}

// Drops the session together with its subscriptions but sends nothing; callers push and notify
// themselves.
void SimWorld::endSession(SimConnection &connection, bool onPurpose)
{
    if (!connection.session)
        return;
    const QString userId = connection.session->userId;
    connection.session->expiryTimer.cancel();
    connection.session.reset();
    // Asked after the reset, so this session no longer counts. While another session of the user
    // remains, the flag is left alone, since the user has not gone away.
    if (SimAccount *a = account(userId); a && !isLoggedIn(userId))
        a->loggedOutOnPurpose = onPurpose;
}

// The caller must have read `before` ahead of its change; equal values end the call without an
// event.
void SimWorld::notifyStatus(const QString &userId, int before)
{
    const int after = userStatus(userId);
    if (after == before)
        return;
    Json status = Json::object();
    status[imkeys::user::userId] = userId.toStdString();
    status[imkeys::user::statusType] = after;
    Json data = Json::object();
    data["status_list"] = Json::array({status});
    // Watchers are collected first, so no sink runs while m_connections is being walked.
    std::vector<SimConnection *> watchers;
    for (auto &[id, connection] : m_connections) {
        if (connection.session && connection.session->subscriptions.contains(userId))
            watchers.push_back(&connection);
    }
    for (SimConnection *watcher : watchers)
        push(*watcher, imwire::event::userStatusChanged, data);
}

// Needs a session with sigExpiresAtSec and loginNumber already set. Any earlier timer of the
// session is cancelled.
void SimWorld::scheduleSigExpiry(SimConnection &connection)
{
    SimSession &session = *connection.session;
    session.expiryTimer.cancel();
    // Seconds are turned into milliseconds: an expiry at 1000 s with the clock at 990500 ms gives
    // 9500 ms. A moment already past gives 0 instead of a negative delay.
    const qint64 delayMs = std::max<qint64>(0, session.sigExpiresAtSec * 1000 - nowMs());
    const quint64 connectionId = connection.id;
    const quint64 loginNumber = session.loginNumber;
    session.expiryTimer =
        clock.singleShot(std::chrono::milliseconds(delayMs), [this, connectionId, loginNumber] {
            SimConnection *c = this->connection(connectionId);
            // The callback holds ids, not pointers, because the connection may be closed by then.
            // The login number tells a newer login on the same connection apart, so an old timer
            // cannot expire the new signature.
            if (!c || !c->session || c->session->loginNumber != loginNumber)
                return;
            c->session->sigExpired = true;
            push(*c, imwire::event::userSigExpired, Json::object());
        });
}

// Ends every session of the user, then sends subscribers a single notice. The sessions do not end
// on purpose, so the user shows as offline.
void SimWorld::kickUser(const QString &userId)
{
    const int before = userStatus(userId);
    for (SimConnection *c : sessionsOf(userId)) {
        push(*c, imwire::event::kickedOffline, Json::object());
        endSession(*c, false);
    }
    notifyStatus(userId, before);
}

// Does at once what the timer would do later. Sessions already expired are skipped, so the event
// is not sent twice; the sessions stay open, and presence does not change.
void SimWorld::expireUserSig(const QString &userId)
{
    for (SimConnection *c : sessionsOf(userId)) {
        if (c->session->sigExpired)
            continue;
        c->session->expiryTimer.cancel();
        c->session->sigExpired = true;
        push(*c, imwire::event::userSigExpired, Json::object());
    }
}

// Every refusal comes before the first change to a session, so a failed login leaves the
// connection's present session as it was. The signature is checked before the account is looked
// up, so an unknown account is registered only for a valid signature.
SimReply SimWorld::onLogin(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const qint64 appId = p.integer("sdk_app_id", 1, INT64_MAX);
    const QString userId = p.text("user_id", 64);
    const QString userSig = p.text("user_sig", 4096);
    const auto cursor = p.optionalInteger("sync_cursor", 0, INT64_MAX);
    if (!isValidImUserId(userId))
        throw SimBadParam("user_id");
    if (appId != config.sdkAppId)
        return simError(ERR_SVR_SDK_APP_ID_UNKNOWN, QStringLiteral("unknown sdk app id"));
    const UserSigVerdict verdict =
        verifyUserSig(userSig, appId, userId, nowSec(), config.userSigSecret);
    switch (verdict.check) {
    case UserSigCheck::valid:
        break;
    case UserSigCheck::expired:
        return simError(ERR_SVR_SIG_EXPIRED, QStringLiteral("user sig expired"));
    case UserSigCheck::otherApp:
        return simError(ERR_SVR_SIG_APP_MISMATCH, QStringLiteral("user sig of another app"));
    case UserSigCheck::otherUser:
        return simError(ERR_SVR_SIG_USER_MISMATCH, QStringLiteral("user sig of another user"));
    case UserSigCheck::malformed:
    case UserSigCheck::badSignature:
        return simError(ERR_SVR_SIG_INVALID, QStringLiteral("user sig invalid"));
    }
    SimAccount *a = account(userId);
    if (!a && config.registerUnknownAccountsOnLogin)
        a = &registerAccount(userId);
    if (!a)
        return simError(ERR_SVR_ACCOUNT_NOT_FOUND, QStringLiteral("account not found"));
    if (a->disabled)
        return simError(ERR_SVR_ACCOUNT_DISABLED, QStringLiteral("account disabled"));

    // A connection switching users counts as a deliberate logout of the previous one, whose
    // subscribers are told before the new login goes on.
    if (c.session && c.session->userId != userId) {
        const QString previous = c.session->userId;
        const int previousBefore = userStatus(previous);
        endSession(c, true);
        notifyStatus(previous, previousBefore);
    }
    // Read before the other sessions end: if the user moves from one device to another, the status
    // is online before and after, and subscribers see no flicker.
    const int before = userStatus(userId);
    // A second login of the same user ends the first one.
    for (SimConnection *other : sessionsOf(userId)) {
        if (other->id == c.id)
            continue;
        push(*other, imwire::event::kickedOffline, Json::object());
        endSession(*other, false);
    }
    // Logging in again as the same user on the same connection keeps the session and its
    // subscriptions; only the login data below is renewed.
    if (!c.session)
        c.session.emplace();
    c.session->userId = userId;
    // A fresh number for each login makes expiry callbacks of earlier logins void.
    c.session->loginNumber = ++m_nextLogin;
    c.session->sigExpiresAtSec = verdict.expiresAtEpochSeconds;
    c.session->sigExpired = false;
    a->everLoggedIn = true;
    // Must follow the takeover loop, where endSession may have written this flag.
    a->loggedOutOnPurpose = false;
    scheduleSigExpiry(c);
    notifyStatus(userId, before);

    Json data = Json::object();
    data["user_id"] = userId.toStdString();
    data["server_time"] = nowMs();
    data["sync"] = syncFor(userId, cursor);
    return simOk(std::move(data));
}

SimReply SimWorld::onLogout(SimConnection &c, const Json &)
{
    // Copied because endSession destroys the session.
    const QString userId = c.session->userId;
    const int before = userStatus(userId);
    endSession(c, true);
    notifyStatus(userId, before);
    return simOk();
}

SimReply SimWorld::onSetSelfInfo(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const auto info = p.optionalObject("info");
    if (!info)
        throw SimBadParam("info");
    // All three fields are read before any is stored, so an exception while reading leaves the
    // profile untouched. Absent fields keep their present value.
    const SimParams fields(*info);
    const auto nickName = fields.optionalText(imkeys::user::nickName, 64);
    const auto faceUrl = fields.optionalText(imkeys::user::faceUrl, 500);
    const auto signature = fields.optionalText(imkeys::user::selfSignature, 500);
    // Dereferenced without a check because onLogin opens a session only for an existing account.
    SimAccount &a = *account(c.session->userId);
    if (nickName)
        a.nickName = *nickName;
    if (faceUrl)
        a.faceUrl = *faceUrl;
    if (signature)
        a.selfSignature = *signature;
    return simOk();
}

SimReply SimWorld::onGetUsersInfo(SimConnection &, const Json &params)
{
    const QStringList ids = SimParams(params).textList("user_id_list", kMaxUsersPerCall, 64);
    Json list = Json::array();
    for (const QString &id : ids) {
        const SimAccount *a = account(id);
        // Unknown users are left out, so the answer can be shorter than the request and must be
        // matched by user id, not by position.
        if (!a)
            continue;
        Json info = Json::object();
        info[imkeys::user::userId] = a->userId.toStdString();
        info[imkeys::user::nickName] = a->nickName.toStdString();
        info[imkeys::user::faceUrl] = a->faceUrl.toStdString();
        info[imkeys::user::selfSignature] = a->selfSignature.toStdString();
        list.push_back(std::move(info));
    }
    Json data = Json::object();
    data["user_list"] = std::move(list);
    return simOk(std::move(data));
}

// Unlike onGetUsersInfo, a well-formed id without an account is answered too, as unlogined. One
// malformed id fails the whole request.
SimReply SimWorld::onGetUserStatus(SimConnection &, const Json &params)
{
    const QStringList ids = SimParams(params).textList("user_id_list", kMaxUsersPerCall, 64);
    Json list = Json::array();
    for (const QString &id : ids) {
        if (!isValidImUserId(id))
            throw SimBadParam("user_id_list");
        Json status = Json::object();
        status[imkeys::user::userId] = id.toStdString();
        status[imkeys::user::statusType] = userStatus(id);
        list.push_back(std::move(status));
    }
    Json data = Json::object();
    data["status_list"] = std::move(list);
    return simOk(std::move(data));
}

// Adds to the session's subscriptions; the ids need not belong to accounts. No present status is
// sent back, only later changes are pushed.
SimReply SimWorld::onSubscribeUserStatus(SimConnection &c, const Json &params)
{
    const QStringList ids = SimParams(params).textList("user_id_list", kMaxUsersPerCall, 64);
    if (ids.isEmpty())
        throw SimBadParam("user_id_list");
    // Works on a copy, so a bad id or an exceeded limit leaves the old set in place.
    QSet<QString> next = c.session->subscriptions;
    for (const QString &id : ids) {
        if (!isValidImUserId(id))
            throw SimBadParam("user_id_list");
        next.insert(id);
    }
    // Ids already held do not count twice: with 950 held, 100 new ones make 1050 and are refused,
    // but if 60 of them are held already the set has 990 and is accepted.
    if (next.size() > kMaxSubscriptions)
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("too many subscriptions"));
    c.session->subscriptions = next;
    return simOk();
}

// Ids that are not subscribed are ignored, and no id is checked for its form.
SimReply SimWorld::onUnsubscribeUserStatus(SimConnection &c, const Json &params)
{
    const QStringList ids = SimParams(params).textList("user_id_list", kMaxUsersPerCall, 64);
    for (const QString &id : ids)
        c.session->subscriptions.remove(id);
    return simOk();
}

// The option is kept in the account, not the session, so it survives a logout and holds for the
// user's next device.
SimReply SimWorld::onSetC2CReceiveMessageOpt(SimConnection &c, const Json &params)
{
    const SimParams p(params);
    const QStringList ids = p.textList("user_id_list", 30, 64);
    const int opt = int(p.integer("opt", V2TIM_RECEIVE_MESSAGE, V2TIM_RECEIVE_NOT_NOTIFY_MESSAGE));
    if (ids.isEmpty())
        throw SimBadParam("user_id_list");
    // All ids are checked before the first is stored, so a bad one changes nothing.
    for (const QString &id : ids) {
        if (!isValidImUserId(id))
            throw SimBadParam("user_id_list");
    }
    SimAccount &a = *account(c.session->userId);
    for (const QString &id : ids)
        a.c2cReceiveOpt.insert(id, opt);
    return simOk();
}

SimReply SimWorld::onGetC2CReceiveMessageOpt(SimConnection &c, const Json &params)
{
    const QStringList ids = SimParams(params).textList("user_id_list", kMaxUsersPerCall, 64);
    const SimAccount &a = *account(c.session->userId);
    Json list = Json::array();
    for (const QString &id : ids) {
        Json info = Json::object();
        info[imkeys::user::userId] = id.toStdString();
        // Users without a stored option get the default of normal receiving, whether or not they
        // have an account.
        info[imkeys::user::recvOpt] = a.c2cReceiveOpt.value(id, V2TIM_RECEIVE_MESSAGE);
        list.push_back(std::move(info));
    }
    Json data = Json::object();
    data["opt_list"] = std::move(list);
    return simOk(std::move(data));
}

} // namespace orvat

/*
 * Fronts one SDK instance: it owns the core and the message, conversation and group managers that
 * share it, and itself handles initialisation, login, user data and SDK and group listeners. A
 * call packs its arguments as JSON, gives SdkCore::run an operation, and has an sdkresult helper
 * type the answer. Session state lives in the core and is changed inside the operations. initSDK
 * has to succeed before login, and calls sent through remote need a login. Login and logout wait
 * on the service, so they check the core's alive flag before touching it again.
 */
#include "v2tim_manager.h"

#include "result_mapping.h"
#include "sdk_core.h"
#include "v2tim_conversation_manager.h"
#include "v2tim_error_codes.h"
#include "v2tim_group_manager.h"
#include "v2tim_message_manager.h"

#include <algorithm>

namespace orvat {

namespace {

// Applies to getUsersInfo and getUserStatus. Their error texts spell the number out, so change
// them together.
constexpr qsizetype kMaxUsersPerCall = 100;

Json userList(const QStringList &ids)
{
    Json params = Json::object();
    params["user_id_list"] = ids;
    return params;
}

// Adds a listener once, judged by pointer: two separate objects with the same callbacks both stay.
// Null is ignored, which keeps the lists free of null entries.
template <typename Listener>
void addListener(std::vector<std::shared_ptr<Listener>> &listeners,
                 std::shared_ptr<Listener> listener)
{
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(std::move(listener));
}

// Does nothing when the listener is not in the list.
template <typename Listener>
void removeListener(std::vector<std::shared_ptr<Listener>> &listeners,
                    const std::shared_ptr<Listener> &listener)
{
    std::erase(listeners, listener);
}

// Builds the answer for arguments refused on the device, before any request is sent.
RawResult invalid(const QString &what)
{
    return RawResult{ERR_INVALID_PARAMETERS, what, Json()};
}

} // namespace

// The managers take a reference to the core, so it must exist first. Members are initialised in
// the order they are declared, so m_core has to be declared ahead of them; that also destroys it
// after them.
V2TIMManager::V2TIMManager(std::unique_ptr<ImClientTransport> transport, Clock &clock)
    : m_core(std::make_unique<SdkCore>(std::move(transport), clock))
    , m_messages(std::make_unique<V2TIMMessageManager>(*m_core))
    , m_conversations(std::make_unique<V2TIMConversationManager>(*m_core))
    , m_groups(std::make_unique<V2TIMGroupManager>(*m_core))
{}

// Defaulted here, where the owned types are complete, as unique_ptr needs in order to delete them.
V2TIMManager::~V2TIMManager() = default;

V2TIMMessageManager &V2TIMManager::getMessageManager()
{
    return *m_messages;
}

V2TIMConversationManager &V2TIMManager::getConversationManager()
{
    return *m_conversations;
}

V2TIMGroupManager &V2TIMManager::getGroupManager()
{
    return *m_groups;
}

QCoro::Task<V2TimValueCallback<bool>>
V2TIMManager::initSDK(qint64 sdkAppID, std::shared_ptr<V2TimSDKListener> listener)
{
    Json params = Json::object();
    params["sdk_app_id"] = sdkAppID;
    SdkCore *core = m_core.get();
    auto operation = [core, sdkAppID, listener]() {
        // Refused before any state changes, so an earlier initialisation stays in force.
        if (sdkAppID < 1)
            return SdkCore::ready(invalid(QStringLiteral("invalid sdk app id")));
        // A login belongs to one app id. Initialising with 5 and then 7 stops the transport and
        // drops the login; 5 followed by 5 keeps the login and only replaces the listener.
        if (core->initialised && core->sdkAppId != sdkAppID) {
            core->stopTransport();
            core->loginStatus = V2TIM_STATUS_LOGOUT;
            core->loginUser.clear();
            core->userSig.clear();
        }
        core->initialised = true;
        core->sdkAppId = sdkAppID;
        // Replaces the listener of an earlier initSDK, and is set before the transport starts so
        // that the first connection events can find it.
        core->initListener = listener;
        core->startTransport();
        // The data must be a JSON boolean, since the converter below yields no value for anything
        // else.
        return SdkCore::ready(RawResult{V2TIM_SUCCESS, QString(), Json(true)});
    };
    return sdkresult::value<bool>(m_core->run(QStringLiteral("initSDK"), params, operation),
                                  [](const Json &data) -> std::optional<bool> {
                                      if (!data.is_boolean())
                                          return std::nullopt;
                                      return data.get<bool>();
                                  });
}

// Returns the core to its uninitialised state without sending a logout request, and succeeds even
// if initSDK was never called. Created but unsent messages are dropped, and every listener has to
// be added again afterwards. The per-user message stores are not cleared here, so a later login
// can still use a sync cursor found there.
QCoro::Task<V2TimCallback> V2TIMManager::unInitSDK()
{
    SdkCore *core = m_core.get();
    auto operation = [core]() {
        core->stopTransport();
        core->initialised = false;
        core->sdkAppId = 0;
        core->loginStatus = V2TIM_STATUS_LOGOUT;
        core->loginUser.clear();
        core->userSig.clear();
        core->created.clear();
        core->initListener.reset();
        core->sdkListeners.clear();
        core->messageListeners.clear();
        core->conversationListeners.clear();
        core->groupListeners.clear();
        return SdkCore::ready({});
    };
    return sdkresult::plain(m_core->run(QStringLiteral("unInitSDK"), Json::object(), operation));
}

// Runs in two halves around the wait: the first marks the login as under way and sends the
// request, the second records the outcome. It works on the core pointer alone, with no use of the
// manager.
QCoro::Task<RawResult> V2TIMManager::loginOperation(SdkCore *core, QString userID, QString userSig)
{
    const RawResult check = core->checkInitialised();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    if (userID.isEmpty() || userSig.isEmpty())
        co_return invalid(QStringLiteral("user id and user sig are required"));
    // Both are saved because the status is about to be overwritten, and a refusal needs them to
    // decide which status to put back.
    const int statusBefore = core->loginStatus;
    const QString userBefore = core->loginUser;
    // Set before the wait, so getLoginStatus answers 2 while the request is under way. loginUser
    // keeps its old value until the service accepts.
    core->loginStatus = V2TIM_STATUS_LOGINING;
    Json params = Json::object();
    params["sdk_app_id"] = core->sdkAppId;
    params["user_id"] = userID.toStdString();
    params["user_sig"] = userSig.toStdString();
    // A cursor is present only if this device has one stored for the user; without it the field is
    // left out. The lookup creates an empty store for a user not seen before.
    if (const auto cursor = core->store(userID).syncCursor)
        params["sync_cursor"] = *cursor;
    const std::shared_ptr<bool> alive = core->aliveFlag();
    // Uses request, not remote, because remote is for a device that is already logged in.
    const RawResult result = co_await core->request(QStringLiteral("login"), params);
    // The core may have gone during the wait, so the result is passed on without touching it.
    if (!*alive)
        co_return result;
    if (result.code != V2TIM_SUCCESS) {
        // A refused new login leaves the previous one as it was.
        core->loginStatus = userBefore == userID ? statusBefore : V2TIM_STATUS_LOGOUT;
        if (core->loginStatus == V2TIM_STATUS_LOGOUT)
            core->loginUser.clear();
        co_return RawResult{result.code, result.desc, Json()};
    }
    // Status, user and signature are stored before applySync, which may notify listeners; they
    // then see the new login in place.
    core->loginStatus = V2TIM_STATUS_LOGINED;
    core->loginUser = userID;
    core->userSig = userSig;
    // The sync part is optional: a reply without it is still a successful login.
    if (result.data.is_object() && result.data.contains("sync"))
        core->applySync(userID, result.data["sync"]);
    co_return RawResult{};
}

QCoro::Task<V2TimCallback> V2TIMManager::login(QString userID, QString userSig)
{
    Json params = Json::object();
    params["user_id"] = userID.toStdString();
    // run logs its parameters, so fixed text stands in for the signature here. The real one
    // reaches loginOperation only through the lambda's capture.
    params["user_sig"] = "[redacted]";
    SdkCore *core = m_core.get();
    return sdkresult::plain(m_core->run(QStringLiteral("login"), params, [core, userID, userSig] {
        return loginOperation(core, userID, userSig);
    }));
}

QCoro::Task<RawResult> V2TIMManager::logoutOperation(SdkCore *core)
{
    const RawResult check = core->checkInitialised();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    // Already logged out counts as success, with no request sent.
    if (core->loginStatus == V2TIM_STATUS_LOGOUT)
        co_return RawResult{};
    // Remembered so that the code after the wait can tell whether another user has logged in
    // meanwhile.
    const QString userBefore = core->loginUser;
    const std::shared_ptr<bool> alive = core->aliveFlag();
    const RawResult result = co_await core->request(QStringLiteral("logout"), Json::object());
    if (!*alive)
        co_return result;
    // A service that says "not logged in" has already reached the wanted state, so this goes on as
    // success. Any other error, such as timeout 6012, is returned and leaves the login as it is.
    if (result.code != V2TIM_SUCCESS && result.code != ERR_SDK_NOT_LOGGED_IN)
        co_return RawResult{result.code, result.desc, Json()};
    // If A's logout was waiting while B logged in, loginUser is now B and the new session must not
    // be wiped.
    if (core->loginUser == userBefore) {
        core->loginStatus = V2TIM_STATUS_LOGOUT;
        core->loginUser.clear();
        core->userSig.clear();
    }
    co_return RawResult{};
}

QCoro::Task<V2TimCallback> V2TIMManager::logout()
{
    SdkCore *core = m_core.get();
    return sdkresult::plain(m_core->run(QStringLiteral("logout"), Json::object(),
                                        [core] { return logoutOperation(core); }));
}

// Needs no initialisation: a fresh core answers 3, logged out. The status is read when the
// operation runs, not when it is built.
QCoro::Task<V2TimValueCallback<int>> V2TIMManager::getLoginStatus()
{
    SdkCore *core = m_core.get();
    auto operation = [core]() {
        return SdkCore::ready(RawResult{V2TIM_SUCCESS, QString(), Json(core->loginStatus)});
    };
    return sdkresult::value<int>(
        m_core->run(QStringLiteral("getLoginStatus"), Json::object(), operation),
        [](const Json &data) -> std::optional<int> {
            if (!data.is_number_integer())
                return std::nullopt;
            return data.get<int>();
        });
}

QCoro::Task<V2TimValueCallback<QString>> V2TIMManager::getLoginUser()
{
    SdkCore *core = m_core.get();
    auto operation = [core]() {
        // While logged out or still logging in, the answer is code 0 with null data, which the
        // converter below turns into no value.
        if (core->loginStatus != V2TIM_STATUS_LOGINED)
            return SdkCore::ready({});
        return SdkCore::ready(
            RawResult{V2TIM_SUCCESS, QString(), Json(core->loginUser.toStdString())});
    };
    return sdkresult::value<QString>(
        m_core->run(QStringLiteral("getLoginUser"), Json::object(), operation),
        [](const Json &data) -> std::optional<QString> {
            if (!data.is_string())
                return std::nullopt;
            return QString::fromStdString(data.get<std::string>());
        });
}

QCoro::Task<V2TimCallback> V2TIMManager::setSelfInfo(V2TimUserFullInfo info)
{
    Json params = Json::object();
    params["info"] = info.toJson();
    SdkCore *core = m_core.get();
    return sdkresult::plain(m_core->run(QStringLiteral("setSelfInfo"), params, [core, params] {
        // remote covers the login requirement, so no check is made here.
        return core->remote(QStringLiteral("setSelfInfo"), params);
    }));
}

QCoro::Task<V2TimValueCallback<QList<V2TimUserFullInfo>>>
V2TIMManager::getUsersInfo(QStringList userIDList)
{
    const Json params = userList(userIDList);
    SdkCore *core = m_core.get();
    // The count is checked inside the operation rather than up front, so a refused call is also
    // logged and answered on a later turn like the others.
    auto operation = [core, params, count = userIDList.size()] {
        // An empty list and one of 101 ids are refused here; 100 ids go to the service.
        if (count == 0 || count > kMaxUsersPerCall)
            return SdkCore::ready(invalid(QStringLiteral("1 to 100 user ids")));
        return core->remote(QStringLiteral("getUsersInfo"), params);
    };
    return sdkresult::value<QList<V2TimUserFullInfo>>(
        m_core->run(QStringLiteral("getUsersInfo"), params, operation),
        sdkresult::list<V2TimUserFullInfo>("user_list"));
}

QCoro::Task<V2TimValueCallback<QList<V2TimUserStatus>>>
V2TIMManager::getUserStatus(QStringList userIDList)
{
    const Json params = userList(userIDList);
    SdkCore *core = m_core.get();
    auto operation = [core, params, count = userIDList.size()] {
        // Comes before remote, so a bad count gives 6017 even when nobody is logged in.
        if (count == 0 || count > kMaxUsersPerCall)
            return SdkCore::ready(invalid(QStringLiteral("1 to 100 user ids")));
        return core->remote(QStringLiteral("getUserStatus"), params);
    };
    return sdkresult::value<QList<V2TimUserStatus>>(
        m_core->run(QStringLiteral("getUserStatus"), params, operation),
        sdkresult::list<V2TimUserStatus>("status_list"));
}

// No count limit is applied on the device: an empty or very long list goes to the service as it
// is. Changes are reported through onUserStatusChanged of the SDK listeners.
QCoro::Task<V2TimCallback> V2TIMManager::subscribeUserStatus(QStringList userIDList)
{
    const Json params = userList(userIDList);
    SdkCore *core = m_core.get();
    return sdkresult::plain(
        m_core->run(QStringLiteral("subscribeUserStatus"), params, [core, params] {
            return core->remote(QStringLiteral("subscribeUserStatus"), params);
        }));
}

QCoro::Task<V2TimCallback> V2TIMManager::unsubscribeUserStatus(QStringList userIDList)
{
    // As with subscribing, an empty list is forwarded and its meaning is left to the service.
    const Json params = userList(userIDList);
    SdkCore *core = m_core.get();
    return sdkresult::plain(
        m_core->run(QStringLiteral("unsubscribeUserStatus"), params, [core, params] {
            return core->remote(QStringLiteral("unsubscribeUserStatus"), params);
        }));
}

QCoro::Task<V2TimCallback>
V2TIMManager::addIMSDKListener(std::shared_ptr<V2TimSDKListener> listener)
{
    SdkCore *core = m_core.get();
    return sdkresult::plain(
        m_core->run(QStringLiteral("addIMSDKListener"), Json::object(), [core, listener] {
            // Works before initSDK and without a login, but unInitSDK empties the list.
            addListener(core->sdkListeners, listener);
            return SdkCore::ready({});
        }));
}

QCoro::Task<V2TimCallback>
V2TIMManager::removeIMSDKListener(std::shared_ptr<V2TimSDKListener> listener)
{
    SdkCore *core = m_core.get();
    return sdkresult::plain(
        m_core->run(QStringLiteral("removeIMSDKListener"), Json::object(), [core, listener] {
            // Searches the added listeners only; the one given to initSDK is held apart in
            // initListener and stays.
            removeListener(core->sdkListeners, listener);
            return SdkCore::ready({});
        }));
}

QCoro::Task<V2TimCallback>
V2TIMManager::addGroupListener(std::shared_ptr<V2TimGroupListener> listener)
{
    SdkCore *core = m_core.get();
    return sdkresult::plain(
        m_core->run(QStringLiteral("addGroupListener"), Json::object(), [core, listener] {
            // Group listeners are registered here rather than on the group manager, and go
            // straight into the core's list.
            addListener(core->groupListeners, listener);
            return SdkCore::ready({});
        }));
}

QCoro::Task<V2TimCallback>
V2TIMManager::removeGroupListener(std::shared_ptr<V2TimGroupListener> listener)
{
    SdkCore *core = m_core.get();
    return sdkresult::plain(
        m_core->run(QStringLiteral("removeGroupListener"), Json::object(), [core, listener] {
            // Only the core's reference is dropped; the listener lives on while others still hold
            // it.
            removeListener(core->groupListeners, listener);
            return SdkCore::ready({});
        }));
}

} // namespace orvat

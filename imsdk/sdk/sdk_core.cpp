/*
 * Carries calls to the service and news back to listeners, with the login state and each user's
 * local store shared between both paths. Calls pass through run, which applies any scripted
 * behaviour, awaits the operation and answers on a turn of the delivery queue. Pushes arrive at
 * onPush, which updates the store before telling listeners, and the sync data of a login goes
 * through applySync in the same order. Coroutines can outlast the core, so they hold a shared
 * alive flag and check it after a wait before touching members.
 */
#include "sdk_core.h"

#include "framework/async/spawn.h"
#include "framework/crypto/secure_random.h"
#include "framework/logging/exception_log_text.h"
#include "framework/logging/logger.h"
#include "imsdk/model/model_keys.h"
#include "imsdk/sim/sim_script.h"
#include "imsdk/wire/im_wire.h"
#include "v2tim_error_codes.h"

namespace orvat {

namespace {

const QString kTag = QStringLiteral("im.sdk");

// Never resumes: the end of a call whose SDK is gone.
QCoro::Task<> neverResume()
{
    Pending<bool> never;
    co_await never;
}

// The list is taken by value, so a listener may add or remove listeners during its call without
// disturbing the loop. The try block sits inside the loop, so one that throws does not keep the
// rest from being told.
template <typename Listener>
void notifyAll(std::vector<std::shared_ptr<Listener>> listeners,
               const std::function<void(Listener &)> &call)
{
    for (const auto &listener : listeners) {
        try {
            call(*listener);
        } catch (...) {
            // The type only: a listener's text may name files under the user's home.
            Logger().log(kTag, QStringLiteral("listener_failed error=%1")
                                   .arg(exceptionLogText(std::current_exception())));
        }
    }
}

// A missing or non-array member gives an empty list, and entries that are not objects are skipped,
// so malformed data shortens the list instead of failing the event.
template <typename T> QList<T> listOf(const Json &data, const char *key)
{
    QList<T> out;
    const auto it = data.find(key);
    if (it == data.end() || !it->is_array())
        return out;
    for (const auto &entry : *it) {
        if (entry.is_object())
            out.append(T(entry));
    }
    return out;
}

} // namespace

SdkCore::SdkCore(std::unique_ptr<ImClientTransport> transport, Clock &clock)
    : m_clock(clock)
    , m_queue(std::make_unique<DeliveryQueue>())
    , m_transport(std::move(transport))
{}

SdkCore::~SdkCore()
{
    *m_alive = false;
    // The transport's callbacks capture this core and it was given the delivery queue, so it goes
    // first, while the members they use still exist. The flag is already cleared, so work resumed
    // meanwhile sees that the core is gone.
    m_transport.reset();
}

// Wraps a result that is already known, for callers that must return a task.
QCoro::Task<RawResult> SdkCore::ready(RawResult result)
{
    co_return result;
}

RawResult SdkCore::checkInitialised() const
{
    if (!initialised)
        return RawResult{ERR_SDK_NOT_INITIALIZED, QStringLiteral("sdk not initialised"), Json()};
    // The default result stands for a passed check; remote compares its code with V2TIM_SUCCESS.
    return {};
}

RawResult SdkCore::checkLoggedIn() const
{
    // Checked first, so a call made before initialisation reports that error and not a missing
    // login.
    if (!initialised)
        return checkInitialised();
    if (loginStatus != V2TIM_STATUS_LOGINED)
        return RawResult{ERR_SDK_NOT_LOGGED_IN, QStringLiteral("not logged in"), Json()};
    return {};
}

// A scripted hook acts in a fixed order: delay, hang, throw, then a failure code in place of the
// operation, and last a change to successful data. Without a hook the operation simply runs and
// its result is delivered.
QCoro::Task<RawResult> SdkCore::run(QString method, Json params, Operation operation)
{
    std::optional<SimHook> hook;
    if (SimScript *script = m_transport->script()) {
        QString userId = loginUser;
        // A login is matched to the user named in its parameters, because loginUser need not be
        // the one logging in.
        if (method == QLatin1String("login") && params.contains("user_id") &&
            params["user_id"].is_string())
            userId = QString::fromStdString(params["user_id"].get<std::string>());
        hook = script->beginCall(method, userId, m_transport->deviceLabel(), params);
    }
    // Copied into the coroutine's frame, since `this` may be destroyed during a wait. After each
    // wait that is followed by member access the flag is tested first, and a call whose core is
    // gone stays suspended.
    const std::shared_ptr<bool> alive = m_alive;
    if (hook && hook->delay.count() > 0) {
        co_await m_clock.sleep(hook->delay);
        if (!*alive)
            co_await neverResume();
    }
    if (hook && hook->hang) {
        co_await hook->released;
        if (!*alive)
            co_await neverResume();
    }
    if (hook && hook->throwMessage) {
        const QString message = *hook->throwMessage;
        // The exception also waits for a turn, so the caller meets it at the same point as an
        // ordinary answer.
        co_await m_queue->nextTurn();
        throw ImSimScriptedError(message.toStdString());
    }
    RawResult result;
    // With a scripted code the operation is not started, so no request goes out and the data stays
    // empty.
    if (hook && hook->failCode) {
        result.code = *hook->failCode;
        result.desc = hook->failDesc;
    } else {
        result = co_await operation();
    }
    if (!*alive)
        co_await neverResume();
    // A failed result keeps its data unchanged; the override applies to success alone.
    if (hook && hook->overrideData && result.code == V2TIM_SUCCESS)
        hook->overrideData(result.data);
    // An operation that finishes at once still answers on a later turn, never inside the call that
    // started it.
    co_await m_queue->nextTurn();
    co_return result;
}

QCoro::Task<RawResult> SdkCore::remote(QString method, Json params)
{
    // The login check belongs to this method; request sends without one, which is how relogin uses
    // it.
    const RawResult check = checkLoggedIn();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    co_return co_await request(std::move(method), std::move(params));
}

QCoro::Task<RawResult> SdkCore::request(QString method, Json params)
{
    const ImTransportReply reply = co_await m_transport->request(method, params);
    co_return RawResult{reply.code, reply.desc, reply.data};
}

void SdkCore::startTransport()
{
    if (m_transportStarted)
        return;
    m_transportStarted = true;
    // Reset on each start, so the first connection after a restart counts as new and does not
    // trigger a relogin.
    m_everConnected = false;
    ImTransportEvents events;
    events.onConnecting = [this] {
        notifySdk([](V2TimSDKListener &l) {
            if (l.onConnecting)
                l.onConnecting();
        });
    };
    events.onConnected = [this] { onConnected(); };
    events.onConnectFailed = [this](int code, const QString &desc) {
        notifySdk([code, desc](V2TimSDKListener &l) {
            if (l.onConnectFailed)
                l.onConnectFailed(code, desc);
        });
    };
    events.onPush = [this](const QString &event, const Json &data) { onPush(event, data); };
    // The queue is passed by reference, so it has to outlive the transport's use of it; the
    // destructor's order sees to that.
    m_transport->start(*m_queue, std::move(events));
}

void SdkCore::stopTransport()
{
    if (!m_transportStarted)
        return;
    m_transportStarted = false;
    m_transport->stop();
}

void SdkCore::onConnected()
{
    // Read before the flag is set: the first connection sees false and the second sees true, which
    // is what marks a reconnection.
    const bool reconnected = m_everConnected;
    m_everConnected = true;
    notifySdk([](V2TimSDKListener &l) {
        if (l.onConnectSuccess)
            l.onConnectSuccess();
    });
    // After a lost connection the SDK logs itself in again, as a real one would.
    if (reconnected && loginStatus == V2TIM_STATUS_LOGINED && !userSig.isEmpty())
        spawn(relogin(this, m_alive, loginUser, userSig), QStringLiteral("im.sdk.relogin"));
}

// Takes its own copies of the user and signature, because the core's may change while the request
// is under way. The login status stays V2TIM_STATUS_LOGINED during the attempt, so success has
// nothing to restore.
QCoro::Task<> SdkCore::relogin(SdkCore *core, std::shared_ptr<bool> alive, QString userId,
                               QString userSig)
{
    Json params = Json::object();
    params["sdk_app_id"] = core->sdkAppId;
    params["user_id"] = userId.toStdString();
    params["user_sig"] = userSig.toStdString();
    // The cursor of the last sync goes along when there is one; applySync replaces it with the
    // cursor in the answer.
    if (const auto cursor = core->store(userId).syncCursor)
        params["sync_cursor"] = *cursor;
    const RawResult result = co_await core->request(QStringLiteral("login"), params);
    // The flag must be tested first, as reading loginUser from a destroyed core would be invalid.
    // The second test drops an answer meant for a user who has since logged out or been replaced.
    if (!*alive || core->loginUser != userId)
        co_return;
    if (result.code == V2TIM_SUCCESS) {
        if (result.data.is_object() && result.data.contains("sync"))
            core->applySync(userId, result.data["sync"]);
        co_return;
    }
    // Any failure code ends the login. The state is cleared before listeners are told, so one that
    // logs in again from its callback does not have its new state wiped afterwards.
    core->loginStatus = V2TIM_STATUS_LOGOUT;
    core->loginUser.clear();
    core->userSig.clear();
    if (result.code == ERR_SVR_SIG_EXPIRED) {
        core->notifySdk([](V2TimSDKListener &l) {
            if (l.onUserSigExpired)
                l.onUserSigExpired();
        });
        co_return;
    }
    const int code = result.code;
    const QString desc = result.desc;
    core->notifySdk([code, desc](V2TimSDKListener &l) {
        if (l.onConnectFailed)
            l.onConnectFailed(code, desc);
    });
}

// Stores the messages first, then extends the reach, then moves the cursor, and finally queues the
// news. The reach step needs the keys that storing assigns.
void SdkCore::applySync(const QString &userId, const Json &sync)
{
    if (!sync.is_object())
        return;
    LocalMessageStore &local = store(userId);
    // Read now, because the cursor may be set further down and would then make a first sync look
    // like a later one.
    const bool hadSynced = local.syncCursor.has_value();
    QList<V2TimMessage> arrived;
    QStringList recalled;
    if (const auto list = sync.find("message_list"); list != sync.end() && list->is_array()) {
        for (const auto &message : *list) {
            if (!message.is_object())
                continue;
            const QString msgId = V2TimMessage(message).msgID().value_or(QString());
            // Looked up before upsert, which replaces the stored copy and with it the old status.
            const bool wasRecalled =
                local.find(msgId).has_value() &&
                V2TimMessage(*local.find(msgId)).status() == V2TIM_MSG_STATUS_LOCAL_REVOKED;
            bool wasKnown = false;
            // A message deleted on this device is refused here, so it is counted neither as
            // arrived nor as recalled.
            if (!local.upsert(message, &wasKnown))
                continue;
            const bool isRecalled =
                V2TimMessage(message).status() == V2TIM_MSG_STATUS_LOCAL_REVOKED;
            // A new message is news unless it is already revoked, and a known one is news only
            // when this copy turns it revoked. Other known copies are refreshed silently, so a
            // repeated sync does not announce them twice.
            if (!wasKnown && !isRecalled)
                arrived.append(V2TimMessage(message));
            else if (wasKnown && isRecalled && !wasRecalled)
                recalled.append(msgId);
        }
    }
    // A full sync brings each conversation's newest messages: down to the
    // oldest of them the device now holds it whole.
    const auto full = sync.find("full");
    if (full != sync.end() && full->is_boolean() && full->get<bool>()) {
        if (const auto list = sync.find("message_list"); list != sync.end() && list->is_array()) {
            for (const auto &message : *list) {
                if (!message.is_object())
                    continue;
                const QString msgId = V2TimMessage(message).msgID().value_or(QString());
                const QString conversationId = LocalMessageStore::conversationIdOf(message);
                // The order of the list does not matter, since extendReach keeps the lowest key:
                // 30, 10, 20 leaves the reach at 10. Deleted messages count too, because keyOf
                // still knows their place.
                if (const auto key = local.keyOf(msgId); key && !conversationId.isEmpty())
                    local.extendReach(conversationId, *key);
            }
        }
    }
    // Without an integer cursor the previous one stays, and the next relogin sends that again.
    if (const auto cursor = sync.find("cursor");
        cursor != sync.end() && cursor->is_number_integer())
        local.syncCursor = cursor->get<qint64>();
    // A first sync fills the device; only what came in while a synced device was
    // away is news. It is told after the login's own answer.
    if (!hadSynced || (arrived.isEmpty() && recalled.isEmpty()))
        return;
    DeliveryQueue *queue = m_queue.get();
    const std::shared_ptr<bool> alive = m_alive;
    // Posted twice on purpose. When this runs inside an operation, run takes the turn for its
    // answer only after the operation ends, so a single post would be queued ahead of that answer.
    // The inner post goes in behind it.
    m_queue->post([this, queue, alive, arrived, recalled] {
        queue->post([this, alive, arrived, recalled] {
            if (!*alive)
                return;
            // Arrivals are told before recalls, in the order the sync listed them.
            for (const auto &message : arrived) {
                notifyMessage([&message](V2TimAdvancedMsgListener &l) {
                    if (l.onRecvNewMessage)
                        l.onRecvNewMessage(message);
                });
            }
            for (const auto &msgId : recalled) {
                notifyMessage([&msgId](V2TimAdvancedMsgListener &l) {
                    if (l.onRecvMessageRevoked)
                        l.onRecvMessageRevoked(msgId);
                });
            }
        });
    });
}

// Connection, kick, signature and status events go to SDK listeners and need only an initialised
// SDK. The events after them need a logged-in user, as several of them change that user's store.
void SdkCore::onPush(const QString &event, const Json &data)
{
    if (!initialised)
        return;
    if (event == imwire::event::connection) {
        // Missing or mistyped members read as empty text or 0, and a kind that matches none of the
        // names below calls no listener.
        const QString kind = data.contains("kind") && data["kind"].is_string()
                                 ? QString::fromStdString(data["kind"].get<std::string>())
                                 : QString();
        const int code =
            data.contains("code") && data["code"].is_number_integer() ? data["code"].get<int>() : 0;
        const QString desc = data.contains("desc") && data["desc"].is_string()
                                 ? QString::fromStdString(data["desc"].get<std::string>())
                                 : QString();
        notifySdk([&](V2TimSDKListener &l) {
            if (kind == QLatin1String("connecting") && l.onConnecting)
                l.onConnecting();
            else if (kind == QLatin1String("success") && l.onConnectSuccess)
                l.onConnectSuccess();
            else if (kind == QLatin1String("failed") && l.onConnectFailed)
                l.onConnectFailed(code, desc);
        });
        return;
    }
    if (event == imwire::event::kickedOffline) {
        // The login state is cleared before the callback, so a listener that logs in again from
        // there keeps its new state.
        loginStatus = V2TIM_STATUS_LOGOUT;
        loginUser.clear();
        userSig.clear();
        notifySdk([](V2TimSDKListener &l) {
            if (l.onKickedOffline)
                l.onKickedOffline();
        });
        return;
    }
    if (event == imwire::event::userSigExpired) {
        // Unlike kickedOffline, this leaves the login state as it is.
        notifySdk([](V2TimSDKListener &l) {
            if (l.onUserSigExpired)
                l.onUserSigExpired();
        });
        return;
    }
    if (event == imwire::event::userStatusChanged) {
        const auto statuses = listOf<V2TimUserStatus>(data, "status_list");
        notifySdk([&](V2TimSDKListener &l) {
            if (l.onUserStatusChanged)
                l.onUserStatusChanged(statuses);
        });
        return;
    }
    if (loginStatus != V2TIM_STATUS_LOGINED)
        return; // news for a user who is no longer here
    LocalMessageStore &local = store(loginUser);
    if (event == imwire::event::newMessage) {
        const auto message = data.find("message");
        if (message == data.end() || !message->is_object()) {
            Logger().log(kTag, QStringLiteral("push_dropped event=newMessage"));
            return;
        }
        bool wasKnown = false;
        // A repeated push still replaces the stored copy but is not announced again; a message
        // deleted here stops at upsert.
        if (!local.upsert(*message, &wasKnown) || wasKnown)
            return;
        const V2TimMessage received(*message);
        notifyMessage([&](V2TimAdvancedMsgListener &l) {
            if (l.onRecvNewMessage)
                l.onRecvNewMessage(received);
        });
    } else if (event == imwire::event::messageRevoked) {
        const auto msgId = data.find("msg_id");
        if (msgId == data.end() || !msgId->is_string())
            return;
        const QString id = QString::fromStdString(msgId->get<std::string>());
        // Changes nothing when the id is unknown or deleted, but listeners are told of the recall
        // either way.
        local.update(id, [](Json &message) {
            message[imkeys::message::status] = V2TIM_MSG_STATUS_LOCAL_REVOKED;
        });
        notifyMessage([&](V2TimAdvancedMsgListener &l) {
            if (l.onRecvMessageRevoked)
                l.onRecvMessageRevoked(id);
        });
    } else if (event == imwire::event::c2cReadReceipt) {
        const auto receipts = listOf<V2TimMessageReceipt>(data, "receipt_list");
        // A receipt covers the user's own messages up to its time: with 100, those stamped 90 and
        // 100 become read and 110 does not. Without a time it counts as 0, and without a reader
        // the id "c2c_" matches no stored conversation.
        for (const auto &receipt : receipts) {
            const QString reader = receipt.userID().value_or(QString());
            const qint64 upTo = receipt.timestamp().value_or(0);
            for (const QString &id : local.messageIds(QStringLiteral("c2c_") + reader)) {
                local.update(id, [upTo](Json &message) {
                    const V2TimMessage m(message);
                    if (m.isSelf().value_or(false) && m.timestamp().value_or(0) <= upTo)
                        message[imkeys::message::isPeerRead] = true;
                });
            }
        }
        notifyMessage([&](V2TimAdvancedMsgListener &l) {
            if (l.onRecvC2CReadReceipt)
                l.onRecvC2CReadReceipt(receipts);
        });
    } else if (event == imwire::event::groupReadReceipts) {
        // Group receipts are passed on without touching the stored messages.
        const auto receipts = listOf<V2TimMessageReceipt>(data, "receipt_list");
        notifyMessage([&](V2TimAdvancedMsgListener &l) {
            if (l.onRecvMessageReadReceipts)
                l.onRecvMessageReadReceipts(receipts);
        });
    } else if (event == imwire::event::newConversation ||
               event == imwire::event::conversationChanged) {
        const auto conversations = listOf<V2TimConversation>(data, imkeys::page::conversationList);
        const bool isNew = event == imwire::event::newConversation;
        notifyConversation([&](V2TimConversationListener &l) {
            if (isNew && l.onNewConversation)
                l.onNewConversation(conversations);
            else if (!isNew && l.onConversationChanged)
                l.onConversationChanged(conversations);
        });
    } else if (event == imwire::event::conversationDeleted) {
        QStringList ids;
        if (const auto list = data.find("conversation_id_list");
            list != data.end() && list->is_array()) {
            // Entries that are not strings are skipped, and listeners are called even if no id
            // remains.
            for (const auto &id : *list) {
                if (id.is_string())
                    ids.append(QString::fromStdString(id.get<std::string>()));
            }
        }
        notifyConversation([&](V2TimConversationListener &l) {
            if (l.onConversationDeleted)
                l.onConversationDeleted(ids);
        });
    } else if (event == imwire::event::groupEvent) {
        onGroupEvent(data);
    } else {
        Logger().log(kTag, QStringLiteral("push_dropped event=unknown"));
    }
}

void SdkCore::onGroupEvent(const Json &data)
{
    auto text = [&](const char *key) {
        const auto it = data.find(key);
        return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QString();
    };
    const QString kind = text("kind");
    const QString groupId = text("group_id");
    const auto opIt = data.find("op_member");
    // Without an op_member the model is built from an empty object, so the callbacks that take one
    // still receive a value.
    const V2TimGroupMemberInfo op(opIt != data.end() ? *opIt : Json::object());
    const auto members = listOf<V2TimGroupMemberInfo>(data, "member_list");
    const auto changes = listOf<V2TimGroupChangeInfo>(data, "change_info_list");
    notifyGroup([&](V2TimGroupListener &l) {
        // Each branch tests the callback along with the kind, so a listener without a handler for
        // the event is passed over. memberLeave also needs a member, because first() on an empty
        // list is invalid; the callbacks taking whole lists may receive empty ones.
        if (kind == QLatin1String("memberEnter") && l.onMemberEnter)
            l.onMemberEnter(groupId, members);
        else if (kind == QLatin1String("memberLeave") && l.onMemberLeave && !members.isEmpty())
            l.onMemberLeave(groupId, members.first());
        else if (kind == QLatin1String("memberInvited") && l.onMemberInvited)
            l.onMemberInvited(groupId, op, members);
        else if (kind == QLatin1String("memberKicked") && l.onMemberKicked)
            l.onMemberKicked(groupId, op, members);
        else if (kind == QLatin1String("grantAdministrator") && l.onGrantAdministrator)
            l.onGrantAdministrator(groupId, op, members);
        else if (kind == QLatin1String("revokeAdministrator") && l.onRevokeAdministrator)
            l.onRevokeAdministrator(groupId, op, members);
        else if (kind == QLatin1String("groupInfoChanged") && l.onGroupInfoChanged)
            l.onGroupInfoChanged(groupId, changes);
        else if (kind == QLatin1String("groupDismissed") && l.onGroupDismissed)
            l.onGroupDismissed(groupId, op);
        else if (kind == QLatin1String("groupRecycled") && l.onGroupRecycled)
            l.onGroupRecycled(groupId, op);
        else if (kind == QLatin1String("groupCreated") && l.onGroupCreated)
            l.onGroupCreated(groupId);
        else if (kind == QLatin1String("quitFromGroup") && l.onQuitFromGroup)
            l.onQuitFromGroup(groupId);
    });
}

// Gives ids such as local-0a1b2c3d-7: the counter keeps them distinct within this core, and the
// four random bytes, eight hex digits, set them apart from those of another instance.
QString SdkCore::newLocalId()
{
    return QStringLiteral("local-%1-%2")
        .arg(QString::fromLatin1(SecureRandom::bytes(4).toHex()))
        .arg(++m_nextLocalId);
}

QString SdkCore::newMessageId()
{
    // Twelve random bytes give 24 hex digits; no counter is involved, so uniqueness rests on
    // chance alone.
    return QString::fromLatin1(SecureRandom::bytes(12).toHex());
}

void SdkCore::notifySdk(const std::function<void(V2TimSDKListener &)> &call)
{
    auto listeners = sdkListeners;
    // The listener given at initialisation goes to the front of a copy, so it is told first and
    // sdkListeners itself stays unchanged.
    if (initListener)
        listeners.insert(listeners.begin(), initListener);
    notifyAll(listeners, call);
}

void SdkCore::notifyMessage(const std::function<void(V2TimAdvancedMsgListener &)> &call)
{
    notifyAll(messageListeners, call);
}

void SdkCore::notifyConversation(const std::function<void(V2TimConversationListener &)> &call)
{
    notifyAll(conversationListeners, call);
}

void SdkCore::notifyGroup(const std::function<void(V2TimGroupListener &)> &call)
{
    notifyAll(groupListeners, call);
}

} // namespace orvat

#pragma once

#include "imsdk/model/v2tim_results.h"
#include "imsdk/model/v2tim_user_models.h"
#include "v2tim_listeners.h"

#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class SdkCore;
struct RawResult;
class ImClientTransport;
class Clock;
class V2TIMMessageManager;
class V2TIMConversationManager;
class V2TIMGroupManager;

// The SDK's entry object: initialisation, login, profiles, online status and
// the listeners of the connection and of groups; it hands out the message,
// conversation and group managers. One instance is one device. Every call is
// asynchronous and answers a code (0 is success), a description and, where the
// call has one, data; answers and callbacks come on later turns of the event
// loop, in order. Make one with createInProcessImSdk or createWebSocketImSdk.
class V2TIMManager
{
public:
    V2TIMManager(std::unique_ptr<ImClientTransport> transport, Clock &clock);
    ~V2TIMManager();
    V2TIMManager(const V2TIMManager &) = delete;
    V2TIMManager &operator=(const V2TIMManager &) = delete;

    // Starts the SDK for an app and connects; `listener` gets the connection callbacks.
    QCoro::Task<V2TimValueCallback<bool>> initSDK(qint64 sdkAppID,
                                                  std::shared_ptr<V2TimSDKListener> listener);
    // Disconnects and forgets the login and every listener.
    QCoro::Task<V2TimCallback> unInitSDK();
    QCoro::Task<V2TimCallback> login(QString userID, QString userSig);
    QCoro::Task<V2TimCallback> logout();
    // V2TIM_STATUS_LOGINED, _LOGINING or _LOGOUT.
    QCoro::Task<V2TimValueCallback<int>> getLoginStatus();
    QCoro::Task<V2TimValueCallback<QString>> getLoginUser();

    QCoro::Task<V2TimCallback> setSelfInfo(V2TimUserFullInfo info);
    QCoro::Task<V2TimValueCallback<QList<V2TimUserFullInfo>>> getUsersInfo(QStringList userIDList);
    QCoro::Task<V2TimValueCallback<QList<V2TimUserStatus>>> getUserStatus(QStringList userIDList);
    QCoro::Task<V2TimCallback> subscribeUserStatus(QStringList userIDList);
    QCoro::Task<V2TimCallback> unsubscribeUserStatus(QStringList userIDList);

    QCoro::Task<V2TimCallback> addIMSDKListener(std::shared_ptr<V2TimSDKListener> listener);
    QCoro::Task<V2TimCallback> removeIMSDKListener(std::shared_ptr<V2TimSDKListener> listener);
    QCoro::Task<V2TimCallback> addGroupListener(std::shared_ptr<V2TimGroupListener> listener);
    QCoro::Task<V2TimCallback> removeGroupListener(std::shared_ptr<V2TimGroupListener> listener);

    V2TIMMessageManager &getMessageManager();
    V2TIMConversationManager &getConversationManager();
    V2TIMGroupManager &getGroupManager();

private:
    static QCoro::Task<RawResult> loginOperation(SdkCore *core, QString userID, QString userSig);
    static QCoro::Task<RawResult> logoutOperation(SdkCore *core);

    std::unique_ptr<SdkCore> m_core;
    std::unique_ptr<V2TIMMessageManager> m_messages;
    std::unique_ptr<V2TIMConversationManager> m_conversations;
    std::unique_ptr<V2TIMGroupManager> m_groups;
};

} // namespace orvat

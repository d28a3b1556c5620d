#pragma once

#include "delivery_queue.h"
#include "framework/async/clock.h"
#include "imsdk/sim/sim_script.h"
#include "imsdk/transport/im_client_transport.h"
#include "local_message_store.h"
#include "v2tim_constants.h"
#include "v2tim_listeners.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvat {

class SimScript;

// What an SDK call produced before it is typed for its caller.
struct RawResult
{
    int code = 0;
    QString desc;
    Json data;
};

// The inside of one SDK instance (one device): its transport, login, local
// message stores, listeners and the ordered delivery of everything it reports.
// The manager objects are thin faces over it.
class SdkCore
{
public:
    SdkCore(std::unique_ptr<ImClientTransport> transport, Clock &clock);
    ~SdkCore();
    SdkCore(const SdkCore &) = delete;
    SdkCore &operator=(const SdkCore &) = delete;

    using Operation = std::function<QCoro::Task<RawResult>()>;
    // One SDK call: logged and shaped by the test script (in process), then the
    // operation, answered on a later turn of the event loop.
    QCoro::Task<RawResult> run(QString method, Json params, Operation operation);
    // A request to the service by a logged-in device.
    QCoro::Task<RawResult> remote(QString method, Json params);
    QCoro::Task<RawResult> request(QString method, Json params);
    static QCoro::Task<RawResult> ready(RawResult result);
    // Code 0 when the SDK is initialised and logged in, else why not.
    RawResult checkLoggedIn() const;
    RawResult checkInitialised() const;

    Clock &clock() const { return m_clock; }
    DeliveryQueue &queue() { return *m_queue; }
    ImClientTransport &transport() { return *m_transport; }
    std::shared_ptr<bool> aliveFlag() const { return m_alive; }

    void startTransport();
    void stopTransport();

    // The messages of a user on this device.
    LocalMessageStore &store(const QString &userId) { return m_stores[userId]; }
    // Keeps what a login brought; reports news only when this device had synced before.
    void applySync(const QString &userId, const Json &sync);

    QString newLocalId();
    static QString newMessageId();

    // Calls every listener of a kind, on the current turn (callers are already
    // on a delivery turn) or later through post().
    void notifySdk(const std::function<void(V2TimSDKListener &)> &call);
    void notifyMessage(const std::function<void(V2TimAdvancedMsgListener &)> &call);
    void notifyConversation(const std::function<void(V2TimConversationListener &)> &call);
    void notifyGroup(const std::function<void(V2TimGroupListener &)> &call);

    // State of the SDK, read and written by the managers.
    bool initialised = false;
    qint64 sdkAppId = 0;
    int loginStatus = V2TIM_STATUS_LOGOUT;
    QString loginUser;
    QString userSig;
    std::map<QString, Json> created; // created, not yet sent messages by creation id

    std::shared_ptr<V2TimSDKListener> initListener;
    std::vector<std::shared_ptr<V2TimSDKListener>> sdkListeners;
    std::vector<std::shared_ptr<V2TimAdvancedMsgListener>> messageListeners;
    std::vector<std::shared_ptr<V2TimConversationListener>> conversationListeners;
    std::vector<std::shared_ptr<V2TimGroupListener>> groupListeners;

private:
    void onPush(const QString &event, const Json &data);
    void onGroupEvent(const Json &data);
    void onConnected();
    static QCoro::Task<> relogin(SdkCore *core, std::shared_ptr<bool> alive, QString userId,
                                 QString userSig);

    Clock &m_clock;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<DeliveryQueue> m_queue;
    std::unique_ptr<ImClientTransport> m_transport; // after the queue: it goes first
    std::map<QString, LocalMessageStore> m_stores;
    bool m_transportStarted = false;
    bool m_everConnected = false;
    quint64 m_nextLocalId = 0;
};

} // namespace orvat

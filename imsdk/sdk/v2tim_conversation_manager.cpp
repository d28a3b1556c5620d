/*
 * Turns each conversation-list call into a JSON parameter object plus an operation, passes both to
 * SdkCore::run, and converts the RawResult that comes back into the typed callback. No list is
 * cached here: paging, pinning and clearing unread counts go to the service, and listeners sit in
 * the core. The operations capture the core pointer and copies of the arguments, not the manager.
 * Deletion alone has a second step on the device, which erases stored messages once the service
 * has agreed.
 */
#include "v2tim_conversation_manager.h"

#include "imsdk/model/model_keys.h"
#include "result_mapping.h"
#include "sdk_core.h"
#include "v2tim_error_codes.h"

namespace orvat {

namespace {

// Parameters are taken by value so that they live in the coroutine frame across the wait. The
// login check comes first because the user it confirms is the one whose local store is cleaned
// afterwards.
QCoro::Task<RawResult> deleteOperation(SdkCore *core, Json params, QStringList ids,
                                       bool clearMessage)
{
    const RawResult check = core->checkLoggedIn();
    if (check.code != V2TIM_SUCCESS)
        co_return check;
    // Copied now, since the core's field can change while the request is under way.
    const QString user = core->loginUser;
    // The raw core pointer keeps nothing alive, so this shared flag tells after the wait whether
    // the core may still be touched.
    const std::shared_ptr<bool> alive = core->aliveFlag();
    const RawResult result =
        co_await core->request(QStringLiteral("deleteConversationList"), params);
    // The flag has to be tested first: short-circuiting keeps loginUser from being read on a core
    // that is gone. If A asked and B has logged in meanwhile, the call reports 6014 and no local
    // messages are removed.
    if (!*alive || core->loginUser != user)
        co_return RawResult{ERR_SDK_NOT_LOGGED_IN, QStringLiteral("login changed"), Json()};
    // Local messages go only after the service has succeeded, so a refused deletion leaves this
    // device's history whole.
    if (result.code == V2TIM_SUCCESS && clearMessage) {
        LocalMessageStore &local = core->store(user);
        for (const QString &id : ids) {
            for (const QString &msgId : local.messageIds(id))
                local.remove(msgId);
        }
    }
    co_return result;
}

} // namespace

V2TIMConversationManager::V2TIMConversationManager(SdkCore &core)
    : m_core(core)
{}

QCoro::Task<V2TimValueCallback<V2TimConversationResult>>
V2TIMConversationManager::getConversationList(QString nextSeq, int count)
{
    Json params = Json::object();
    params["next_seq"] = nextSeq.toStdString();
    // Sent as given; no range is checked on the device.
    params["count"] = count;
    SdkCore *core = &m_core;
    return sdkresult::value<V2TimConversationResult>(
        m_core.run(
            QStringLiteral("getConversationList"), params,
            [core, params] { return core->remote(QStringLiteral("getConversationList"), params); }),
        sdkresult::model<V2TimConversationResult>);
}

QCoro::Task<V2TimValueCallback<QList<V2TimConversationOperationResult>>>
V2TIMConversationManager::deleteConversationList(QStringList conversationIDList, bool clearMessage)
{
    Json params = Json::object();
    params["conversation_id_list"] = conversationIDList;
    params["clear_message"] = clearMessage;
    SdkCore *core = &m_core;
    // The ids are captured beside params because the local clean-up needs them as a QStringList,
    // while the request uses the JSON form.
    return sdkresult::value<QList<V2TimConversationOperationResult>>(
        m_core.run(QStringLiteral("deleteConversationList"), params,
                   [core, params, conversationIDList, clearMessage] {
                       return deleteOperation(core, params, conversationIDList, clearMessage);
                   }),
        sdkresult::list<V2TimConversationOperationResult>("result_list"));
}

QCoro::Task<V2TimCallback> V2TIMConversationManager::pinConversation(QString conversationID,
                                                                     bool isPinned)
{
    Json params = Json::object();
    params["conversation_id"] = conversationID.toStdString();
    params["is_pinned"] = isPinned;
    SdkCore *core = &m_core;
    return sdkresult::plain(m_core.run(QStringLiteral("pinConversation"), params, [core, params] {
        return core->remote(QStringLiteral("pinConversation"), params);
    }));
}

QCoro::Task<V2TimCallback> V2TIMConversationManager::cleanConversationUnreadMessageCount(
    QString conversationID, qint64 cleanTimestamp, qint64 cleanSequence)
{
    Json params = Json::object();
    params["conversation_id"] = conversationID.toStdString();
    // Both positions are sent even when they are the default 0.
    params["clean_timestamp"] = cleanTimestamp;
    params["clean_sequence"] = cleanSequence;
    SdkCore *core = &m_core;
    return sdkresult::plain(
        m_core.run(QStringLiteral("cleanConversationUnreadMessageCount"), params, [core, params] {
            return core->remote(QStringLiteral("cleanConversationUnreadMessageCount"), params);
        }));
}

QCoro::Task<V2TimCallback> V2TIMConversationManager::addConversationListener(
    std::shared_ptr<V2TimConversationListener> listener)
{
    SdkCore *core = &m_core;
    return sdkresult::plain(
        m_core.run(QStringLiteral("addConversationListener"), Json::object(), [core, listener] {
            auto &listeners = core->conversationListeners;
            // Listeners are compared by pointer, so adding the same one twice keeps one entry and
            // one call per event. A null listener is ignored, and the caller still gets success.
            if (listener &&
                std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
                listeners.push_back(listener);
            return SdkCore::ready({});
        }));
}

QCoro::Task<V2TimCallback> V2TIMConversationManager::removeConversationListener(
    std::shared_ptr<V2TimConversationListener> listener)
{
    SdkCore *core = &m_core;
    return sdkresult::plain(
        m_core.run(QStringLiteral("removeConversationListener"), Json::object(), [core, listener] {
            // Removing a listener that was never added changes nothing and also succeeds.
            std::erase(core->conversationListeners, listener);
            return SdkCore::ready({});
        }));
}

} // namespace orvat

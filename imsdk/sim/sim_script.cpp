/*
 * Lets a test steer and observe the simulated IM through two paths. Hooks queue up in m_hooks
 * until beginCall() logs a device's call and hands out the first hook that matches; the device,
 * not this class, acts on it. Injected events go straight to the service instead, and where it
 * returns a reply, require() turns a refusal into an exception. Calls that hang share one release
 * source, which is replaced on each release.
 */
#include "sim_script.h"

#include "imsdk/sdk/v2tim_constants.h"

#include <stdexcept>

namespace orvat {

SimScript::SimScript(ImSimService &service)
    : m_service(service)
{}

void SimScript::add(SimHook hook)
{
    // A count of 0 or less still gives one use, so an added hook can match at least one call.
    if (hook.times < 1)
        hook.times = 1;
    m_hooks.push_back(std::move(hook));
}

void SimScript::failNext(const QString &method, int code, const QString &desc,
                         std::optional<QString> userId)
{
    SimHook hook;
    hook.method = method;
    hook.userId = std::move(userId);
    hook.failCode = code;
    // An empty description gets a default text, so the failure can be recognised as scripted.
    hook.failDesc = desc.isEmpty() ? QStringLiteral("scripted failure") : desc;
    add(std::move(hook));
}

void SimScript::throwNext(const QString &method, const QString &what, std::optional<QString> userId)
{
    SimHook hook;
    hook.method = method;
    hook.userId = std::move(userId);
    hook.throwMessage = what;
    add(std::move(hook));
}

void SimScript::hangNext(const QString &method, std::optional<QString> userId)
{
    SimHook hook;
    hook.method = method;
    hook.userId = std::move(userId);
    // No release task is set yet: beginCall() attaches it when a call takes the hook.
    hook.hang = true;
    add(std::move(hook));
}

void SimScript::delayNext(const QString &method, std::chrono::milliseconds delay,
                          std::optional<QString> userId)
{
    SimHook hook;
    hook.method = method;
    hook.userId = std::move(userId);
    // Only the delay is set, so the call otherwise runs normally. To combine a delay with a
    // failure or a hang, fill a SimHook and pass it to add().
    hook.delay = delay;
    add(std::move(hook));
}

void SimScript::overrideNext(const QString &method, std::function<void(Json &)> change,
                             std::optional<QString> userId)
{
    SimHook hook;
    hook.method = method;
    hook.userId = std::move(userId);
    // The function is stored and runs later, so whatever it captures by reference must still exist
    // when the hook is used.
    hook.overrideData = std::move(change);
    add(std::move(hook));
}

void SimScript::clearHooks()
{
    // Drops only hooks still waiting. A call that already took a hanging hook has its own copy and
    // still needs releaseHung().
    m_hooks.clear();
}

std::optional<SimHook> SimScript::beginCall(const QString &method, const QString &userId,
                                            const QString &device, const Json &params)
{
    // The signature is masked in a copy, so the caller's parameters stay intact for the call
    // itself.
    Json kept = params;
    if (kept.is_object() && kept.contains("user_sig"))
        kept["user_sig"] = "[redacted]";
    // Logged before the hooks are searched, so calls that are scripted to fail, throw or hang are
    // recorded as well.
    m_calls.append(SimCallRecord{
        method, userId, device, std::move(kept), m_service.clock().epochMillis(),
        std::chrono::duration_cast<std::chrono::milliseconds>(m_service.clock().monotonic())});
    for (auto it = m_hooks.begin(); it != m_hooks.end(); ++it) {
        // A hook for another method or user is passed over and keeps its place. With a login hook
        // for u2 queued before one for anyone, a login by u1 takes the second and leaves the
        // first.
        if (it->method != method || (it->userId && *it->userId != userId))
            continue;
        // Copied because the erase below invalidates the iterator. A hook with `times` 3 serves
        // three matching calls and is removed at the third.
        SimHook hook = *it;
        // Calls that hang between two releases get tasks of the same source, so one releaseHung()
        // frees them together.
        if (hook.hang)
            hook.released = m_hangRelease.task();
        if (--it->times <= 0)
            m_hooks.erase(it);
        return hook;
    }
    return std::nullopt;
}

void SimScript::releaseHung()
{
    // The fresh source is in place before the old one finishes. A call that resumes and hangs
    // again at once therefore waits for the next release, not on a task that is already done.
    // Hooks not yet taken by a call are unaffected.
    std::exchange(m_hangRelease, SharedTaskSource<>()).setDone();
}

QStringList SimScript::calledMethods(const std::optional<QString> &userId) const
{
    QStringList out;
    for (const auto &call : m_calls) {
        // Without a user, the calls of every device are listed. Order and repeats are kept, so a
        // test can compare whole sequences.
        if (!userId || call.userId == *userId)
            out.append(call.method);
    }
    return out;
}

int SimScript::callCount(const QString &method) const
{
    int count = 0;
    for (const auto &call : m_calls) {
        // Counts across all users since the last clearCalls().
        if (call.method == method)
            ++count;
    }
    return count;
}

void SimScript::require(const SimReply &reply, const char *what) const
{
    // Code 0 means success. A reply with code 7 and text "denied" for "recall" throws "recall
    // refused: 7 denied".
    if (reply.code != 0)
        throw std::runtime_error(std::string(what) + " refused: " + std::to_string(reply.code) +
                                 " " + reply.desc.toStdString());
}

QString SimScript::inject(const SimOutgoingMessage &message)
{
    const SimReply reply = m_service.sendMessageAs(message);
    // Must come before the id is read, since a refused reply need not carry a message.
    require(reply, "message");
    return QString::fromStdString(reply.data["message"]["message_msg_id"].get<std::string>());
}

QString SimScript::injectText(const QString &from, const QString &to, const QString &text)
{
    SimOutgoingMessage message;
    message.sender = from;
    message.receiver = to;
    // The group id stays empty, which leaves the message addressed to `to` alone.
    message.elements = Json::array({simTextElement(text)});
    return inject(message);
}

QString SimScript::injectGroupText(const QString &from, const QString &groupId, const QString &text,
                                   const QStringList &atUserList, bool needReadReceipt)
{
    SimOutgoingMessage message;
    message.sender = from;
    message.groupId = groupId;
    message.elements = Json::array({simTextElement(text)});
    message.atUserList = atUserList;
    message.needReadReceipt = needReadReceipt;
    return inject(message);
}

QString SimScript::injectCustom(const QString &from, const QString &to, const QString &groupId,
                                const QString &data)
{
    SimOutgoingMessage message;
    message.sender = from;
    // Both targets are passed on as given, so the caller chooses between a peer and a group by
    // which one it fills.
    message.receiver = to;
    message.groupId = groupId;
    message.elements = Json::array({simCustomElement(data)});
    return inject(message);
}

QString SimScript::injectImage(const QString &from, const QString &to, const QByteArray &bytes,
                               int width, int height)
{
    SimOutgoingMessage message;
    message.sender = from;
    message.receiver = to;
    // The bytes are stored before the message is sent, so they stay stored even if the service
    // refuses it. Width and height are the caller's figures and are not read from the image.
    message.elements = Json::array(
        {simImageElement(m_service.storeBlob(bytes, QStringLiteral("image")), width, height)});
    return inject(message);
}

QString SimScript::injectFile(const QString &from, const QString &to, const QByteArray &bytes,
                              const QString &fileName)
{
    SimOutgoingMessage message;
    message.sender = from;
    message.receiver = to;
    // The same name goes to the stored blob and to the element the receiver sees.
    message.elements =
        Json::array({simFileElement(m_service.storeBlob(bytes, fileName), fileName)});
    return inject(message);
}

QString SimScript::injectVoice(const QString &from, const QString &to, const QByteArray &bytes,
                               int durationSeconds)
{
    SimOutgoingMessage message;
    message.sender = from;
    message.receiver = to;
    // The duration is taken from the caller in seconds, not measured from the bytes.
    message.elements = Json::array(
        {simSoundElement(m_service.storeBlob(bytes, QStringLiteral("voice")), durationSeconds)});
    return inject(message);
}

void SimScript::peerRecall(const QString &msgId)
{
    const auto stored = m_service.storedMessage(msgId);
    // The recall is made in the sender's name, which only the stored message tells, so an unknown
    // id has to fail here before the service is asked.
    if (!stored)
        throw std::runtime_error("recall refused: no such message");
    const QString sender = QString::fromStdString((*stored)["message_sender"].get<std::string>());
    require(m_service.recallMessageAs(sender, msgId, SimRecallWindow::ignored), "recall");
}

void SimScript::c2cReadReceipt(const QString &readerId, const QString &peerId)
{
    require(m_service.markC2cReadAs(readerId, peerId), "read receipt");
}

void SimScript::groupReadReceipts(const QString &readerId, const QStringList &msgIds)
{
    require(m_service.markGroupMessagesReadAs(readerId, msgIds), "group read receipt");
}

QString SimScript::createGroup(const QString &ownerId, const QString &groupId,
                               const QStringList &members, const QString &groupType,
                               const QString &name)
{
    const SimReply reply = m_service.createGroupAs(ownerId, groupId, groupType, name, members);
    require(reply, "group creation");
    // Returns the id from the service's answer, not the argument; later calls should use this one.
    return QString::fromStdString(reply.data["group_id"].get<std::string>());
}

void SimScript::addMembers(const QString &groupId, const QString &operatorId,
                           const QStringList &users)
{
    require(m_service.addGroupMembers(groupId, operatorId, users), "adding members");
}

void SimScript::kickMembers(const QString &groupId, const QString &operatorId,
                            const QStringList &users)
{
    require(m_service.kickGroupMembers(groupId, operatorId, users), "removing members");
}

void SimScript::quitGroup(const QString &groupId, const QString &userId)
{
    // There is no operator here: the user leaves on their own account, unlike in kickMembers().
    require(m_service.quitGroup(groupId, userId), "quitting");
}

void SimScript::grantAdmin(const QString &groupId, const QString &operatorId,
                           const QStringList &users)
{
    // Granting and revoking use the same service call and differ only in the role they set;
    // revoking puts the users back to plain member.
    require(m_service.setGroupMemberRole(groupId, operatorId, users, V2TIM_GROUP_MEMBER_ROLE_ADMIN),
            "granting admin");
}

void SimScript::revokeAdmin(const QString &groupId, const QString &operatorId,
                            const QStringList &users)
{
    require(
        m_service.setGroupMemberRole(groupId, operatorId, users, V2TIM_GROUP_MEMBER_ROLE_MEMBER),
        "revoking admin");
}

void SimScript::transferOwner(const QString &groupId, const QString &operatorId,
                              const QString &newOwner)
{
    require(m_service.transferGroupOwner(groupId, operatorId, newOwner), "owner transfer");
}

void SimScript::changeGroupInfo(const QString &groupId, const QString &operatorId,
                                const SimGroupInfoChange &change)
{
    require(m_service.changeGroupInfo(groupId, operatorId, change), "group change");
}

void SimScript::dismissGroup(const QString &groupId, const QString &operatorId)
{
    require(m_service.dismissGroup(groupId, operatorId), "dismissal");
}

void SimScript::recycleGroup(const QString &groupId)
{
    require(m_service.recycleGroup(groupId), "recycling");
}

void SimScript::groupTips(const QString &groupId, const QString &operatorId, int tipsType,
                          const QStringList &members)
{
    require(m_service.sendGroupTips(groupId, operatorId, tipsType, members), "group tips");
}

void SimScript::setUserStatus(const QString &userId, int statusType)
{
    // No reply is checked for this and the calls below, so require() never throws for them.
    m_service.setUserStatusOverride(userId, statusType);
}

void SimScript::clearUserStatus(const QString &userId)
{
    // Passing nullopt to the same setter removes the override, whereas a status value would
    // replace it.
    m_service.setUserStatusOverride(userId, std::nullopt);
}

void SimScript::kick(const QString &userId)
{
    m_service.kickUser(userId);
}

void SimScript::expireUserSig(const QString &userId)
{
    m_service.expireUserSig(userId);
}

void SimScript::connectionEvent(const QString &userId, const QString &kind, int code,
                                const QString &desc)
{
    // The kind and code are forwarded as given, so the caller must use a kind that the devices
    // know.
    m_service.pushConnectionEvent(userId, kind, code, desc);
}

} // namespace orvat

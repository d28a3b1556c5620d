#pragma once

#include "framework/async/shared_task.h"
#include "im_sim_service.h"

#include <QList>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

namespace orvat {

// Thrown by an SDK call that a test scripted to throw.
class ImSimScriptedError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// How the next call of an SDK method ends, when a test says so. A delay runs
// first; then the call hangs (until the test releases it), throws, fails or
// runs, and a successful answer's data passes through `overrideData` (drop a
// member, repeat a sequence, change the case of an id). `userId` limits the
// hook to calls of that user's device.
struct SimHook
{
    QString method;
    std::optional<QString> userId;
    std::chrono::milliseconds delay{0};
    bool hang = false;
    std::optional<QString> throwMessage;
    std::optional<int> failCode;
    QString failDesc;
    std::function<void(Json &data)> overrideData;
    int times = 1;
    // Handed out with a hook that hangs: finishes when the test releases it.
    SharedTask<> released;
};

// One SDK call as a device made it, with the virtual time it was made at.
struct SimCallRecord
{
    QString method;
    QString userId; // the device's user (for login, the user logging in)
    QString device;
    Json params; // the user signature is never kept
    qint64 atEpochMs = 0;
    std::chrono::milliseconds atMonotonic{0};
};

// The test's handle on the simulated IM: hooks on the SDK calls of in-process
// devices, a log of those calls, and events injected as if they happened on the
// service (messages from peers, recalls, group events, receipts, status changes,
// kicks and expiries). Injections throw std::runtime_error when the service
// refuses them.
class SimScript
{
public:
    explicit SimScript(ImSimService &service);

    // Hooks, consumed in the order they were added.
    void add(SimHook hook);
    void failNext(const QString &method, int code, const QString &desc = {},
                  std::optional<QString> userId = std::nullopt);
    void throwNext(const QString &method, const QString &what,
                   std::optional<QString> userId = std::nullopt);
    void hangNext(const QString &method, std::optional<QString> userId = std::nullopt);
    void delayNext(const QString &method, std::chrono::milliseconds delay,
                   std::optional<QString> userId = std::nullopt);
    void overrideNext(const QString &method, std::function<void(Json &data)> change,
                      std::optional<QString> userId = std::nullopt);
    void clearHooks();
    int pendingHooks() const { return int(m_hooks.size()); }
    // Lets every call that hangs so far go on, as if the device woke up; a
    // test that hangs a call releases it before it ends.
    void releaseHung();

    // Used by in-process devices: logs the call and hands out its hook, if any.
    std::optional<SimHook> beginCall(const QString &method, const QString &userId,
                                     const QString &device, const Json &params);

    // The call log.
    const QList<SimCallRecord> &calls() const { return m_calls; }
    QStringList calledMethods(const std::optional<QString> &userId = std::nullopt) const;
    int callCount(const QString &method) const;
    void clearCalls() { m_calls.clear(); }

    // Messages; each returns the new message id.
    QString injectText(const QString &from, const QString &to, const QString &text);
    QString injectGroupText(const QString &from, const QString &groupId, const QString &text,
                            const QStringList &atUserList = {}, bool needReadReceipt = false);
    QString injectCustom(const QString &from, const QString &to, const QString &groupId,
                         const QString &data);
    QString injectImage(const QString &from, const QString &to, const QByteArray &bytes, int width,
                        int height);
    QString injectFile(const QString &from, const QString &to, const QByteArray &bytes,
                       const QString &fileName);
    QString injectVoice(const QString &from, const QString &to, const QByteArray &bytes,
                        int durationSeconds);
    QString inject(const SimOutgoingMessage &message);
    // The sender recalls the message, whatever its age.
    void peerRecall(const QString &msgId);
    void c2cReadReceipt(const QString &readerId, const QString &peerId);
    void groupReadReceipts(const QString &readerId, const QStringList &msgIds);

    // Groups.
    QString createGroup(const QString &ownerId, const QString &groupId, const QStringList &members,
                        const QString &groupType = QStringLiteral("Work"),
                        const QString &name = QStringLiteral("Group"));
    void addMembers(const QString &groupId, const QString &operatorId, const QStringList &users);
    void kickMembers(const QString &groupId, const QString &operatorId, const QStringList &users);
    void quitGroup(const QString &groupId, const QString &userId);
    void grantAdmin(const QString &groupId, const QString &operatorId, const QStringList &users);
    void revokeAdmin(const QString &groupId, const QString &operatorId, const QStringList &users);
    void transferOwner(const QString &groupId, const QString &operatorId, const QString &newOwner);
    void changeGroupInfo(const QString &groupId, const QString &operatorId,
                         const SimGroupInfoChange &change);
    void dismissGroup(const QString &groupId, const QString &operatorId);
    void recycleGroup(const QString &groupId);
    void groupTips(const QString &groupId, const QString &operatorId, int tipsType,
                   const QStringList &members);

    // Presence and sessions.
    void setUserStatus(const QString &userId, int statusType);
    void clearUserStatus(const QString &userId);
    void kick(const QString &userId);
    void expireUserSig(const QString &userId);
    // "connecting", "success" or "failed" (with the code) on every device of the user.
    void connectionEvent(const QString &userId, const QString &kind, int code = 0,
                         const QString &desc = {});

private:
    void require(const SimReply &reply, const char *what) const;

    ImSimService &m_service;
    std::deque<SimHook> m_hooks;
    QList<SimCallRecord> m_calls;
    SharedTaskSource<> m_hangRelease;
};

} // namespace orvat

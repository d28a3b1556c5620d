#pragma once

#include "framework/async/timer_handle.h"
#include "im_sim_service.h"

#include <QHash>
#include <QSet>
#include <map>
#include <vector>

namespace orvat {

// The state of the simulated service and the calls that change it. Internal to
// the service; ImSimService is its face. Its methods are spread over files by
// area (sessions and presence, messages, conversations, groups).

enum class SimScope { c2c, group, report };

struct SimMessage
{
    QString msgId;
    SimScope scope = SimScope::c2c;
    QString sender;
    QString receiver;  // c2c
    QString groupId;   // group and report
    QString recipient; // report
    QString localId;   // the sending device's creation id
    qint64 serverTimeMs = 0;
    qint64 clientTime = 0;
    qint64 seq = 0;
    qint64 random = 0;
    int status = 2;
    int platform = 0;
    int elemType = 0;
    Json elements = Json::array();
    QString cloudCustomData;
    bool needReadReceipt = false;
    QStringList atUserList;
    QString senderNickName;
    QString senderFaceUrl;
    QString senderNameCard;
    Json offlinePush;
    QSet<QString> readBy;          // group members who sent a read receipt
    bool byAdministration = false; // may post into a group it is not in
};

struct SimAtInfo
{
    qint64 seq = 0;
    int atType = 0;
};

// One conversation as one user sees it.
struct SimConversationState
{
    QString conversationId;
    int type = 0;
    QString target;
    bool shown = false; // in the list (a deletion hides it until the next message)
    qint64 unread = 0;
    bool pinned = false;
    qint64 orderKeyMs = 0;
    QString lastMsgId;
    qint64 readSeq = 0;          // read up to this sequence
    qint64 clearedBeforeSeq = 0; // history before this sequence is gone for the user
    QList<SimAtInfo> atInfos;
};

struct SimAccount
{
    QString userId;
    qint64 tinyId = 0;
    QString nickName;
    QString faceUrl;
    QString selfSignature;
    bool disabled = false;
    bool everLoggedIn = false;
    bool loggedOutOnPurpose = false;
    std::optional<int> statusOverride;
    QHash<QString, int> c2cReceiveOpt;
    // What reached the user, in order: sequence in the inbox -> message id.
    quint64 inboxCounter = 0;
    std::map<quint64, QString> inbox;
    std::map<QString, quint64> inboxSeqOf;
    std::map<QString, SimConversationState> conversations;
};

struct SimGroupMember
{
    QString userId;
    int role = 0;
    qint64 joinSeq = 0; // the member sees messages after this sequence
    qint64 joinTimeSec = 0;
    QString nameCard;
    // Until then (epoch ms) the member may not write in the group; 0: never.
    qint64 muteUntilMs = 0;
};

struct SimGroup
{
    QString id;
    QString type;
    QString name;
    QString introduction;
    QString notification;
    QString faceUrl;
    std::vector<SimGroupMember> members;
    bool dismissed = false;
    qint64 seqCounter = 0;
    QList<QString> msgIds; // in sequence order

    SimGroupMember *member(const QString &userId);
    const SimGroupMember *member(const QString &userId) const;
    QString owner() const;
};

struct SimC2cThread
{
    qint64 seqCounter = 0;
    QList<QString> msgIds; // in sequence order
};

struct SimSession
{
    QString userId;
    quint64 loginNumber = 0;
    qint64 sigExpiresAtSec = 0;
    bool sigExpired = false;
    TimerHandle expiryTimer;
    QSet<QString> subscriptions;
};

struct SimConnection
{
    quint64 id = 0;
    QString label;
    ImSimService::PushSink sink;
    std::optional<SimSession> session;
};

class SimWorld
{
public:
    SimWorld(Clock &clock, ImSimConfig config);
    ~SimWorld();

    Clock &clock;
    const ImSimConfig config;
    // A text message containing one of these is refused as content review would.
    QStringList refusedWords{QStringLiteral("违禁词")};
    // Users whose next recall answers a time-out; true: the service recalled anyway.
    QHash<QString, bool> unknownRecalls;
    // Users whose next sent message is answered only after this long.
    QHash<QString, std::chrono::milliseconds> heldSends;
    // Users whose next group creation answers a time-out; true: the group was made.
    QHash<QString, bool> unknownCreations;
    // Asked before a device's group creation is carried out.
    ImSimService::GroupCreationGate groupCreationGate;
    // The texts of the private chat of `a` and `b`, oldest first.
    QStringList c2cTexts(const QString &a, const QString &b) const;

    // Sessions, presence, dispatch (sim_world.cpp).
    quint64 openConnection(ImSimService::PushSink sink, const QString &label);
    void closeConnection(quint64 id);
    SimReply handle(quint64 connection, const QString &method, const Json &params);
    // Requests of a known method that reached the service, by method.
    int requestsOf(const QString &method) const { return m_requests.value(method); }
    SimAccount &registerAccount(const QString &userId);
    SimAccount *account(const QString &userId);
    const SimAccount *account(const QString &userId) const;
    bool isLoggedIn(const QString &userId) const;
    int userStatus(const QString &userId) const;
    void setUserStatusOverride(const QString &userId, std::optional<int> statusType);
    void kickUser(const QString &userId);
    void expireUserSig(const QString &userId);
    void pushToUser(const QString &userId, const QString &event, const Json &data,
                    quint64 exceptConnection = 0);
    qint64 nowMs() const { return clock.epochMillis(); }
    qint64 nowSec() const { return clock.epochMillis() / 1000; }

    // Messages (sim_world_messages.cpp).
    // Checks that the sender may write to the conversation, then stores the message.
    SimReply deliver(SimMessage message, quint64 senderConnection);
    // Gives the message its sequence and time, keeps it and hands it to everyone in
    // the conversation (the sending connection gets no push of its own message).
    const SimMessage &store(SimMessage message, quint64 senderConnection);
    SimReply recall(const QString &userId, const QString &msgId, quint64 fromConnection,
                    bool enforceWindow);
    SimReply markC2cRead(const QString &readerId, const QString &peerId);
    SimReply markGroupMessagesRead(const QString &readerId, const QStringList &msgIds);
    Json renderMessage(const SimMessage &message, const QString &viewer) const;
    SimMessage *message(const QString &msgId);
    const SimMessage *message(const QString &msgId) const;
    Json syncFor(const QString &userId, std::optional<qint64> cursor) const;
    SimBlob storeBlob(const QByteArray &bytes, const QString &name, const QString &uuid = {});
    std::optional<SimBlob> blob(const QString &uuid) const;
    QString newMessageId();
    static QString pairKey(const QString &a, const QString &b);
    SimC2cThread &thread(const QString &a, const QString &b);

    // Conversations (sim_world_conversations.cpp).
    SimConversationState &conversationOf(SimAccount &account, int type, const QString &target);
    Json renderConversation(const SimAccount &account, const SimConversationState &state) const;
    void noteMessageFor(SimAccount &account, const SimMessage &message, bool counts,
                        quint64 exceptConnection);
    void pushConversation(const SimAccount &account, const SimConversationState &state, bool isNew);
    SimReply pinConversation(const QString &userId, const QString &conversationId, bool pinned);

    // Groups (sim_world_groups.cpp).
    SimGroup *group(const QString &groupId);
    const SimGroup *group(const QString &groupId) const;
    // `gated`: a device asks, so the app's creation gate has its say.
    SimReply createGroup(const QString &ownerId, const Json &params, bool gated = false);
    SimReply restoreGroup(const SimGroupSnapshot &snapshot);
    SimReply addMembers(const QString &groupId, const QString &operatorId,
                        const QStringList &userIds);
    SimReply kickMembers(const QString &groupId, const QString &operatorId,
                         const QStringList &userIds);
    SimReply quit(const QString &groupId, const QString &userId);
    SimReply setRole(const QString &groupId, const QString &operatorId, const QStringList &userIds,
                     int role);
    SimReply transferOwner(const QString &groupId, const QString &operatorId,
                           const QString &newOwnerId);
    SimReply changeInfo(const QString &groupId, const QString &operatorId,
                        const SimGroupInfoChange &change);
    SimReply dismiss(const QString &groupId, const QString &operatorId);
    SimReply recycle(const QString &groupId);
    SimReply groupTips(const QString &groupId, const QString &operatorId, int tipsType,
                       const QStringList &memberIds, Json changes = Json::array());
    Json memberInfo(const SimGroup *group, const QString &userId) const;

private:
    using Handler = SimReply (SimWorld::*)(SimConnection &, const Json &);
    static const QHash<QString, Handler> &handlers();

    QHash<QString, int> m_requests;

    SimConnection *connection(quint64 id);
    std::vector<SimConnection *> sessionsOf(const QString &userId);
    void push(SimConnection &connection, const QString &event, const Json &data);
    void endSession(SimConnection &connection, bool onPurpose);
    void notifyStatus(const QString &userId, int before);
    void scheduleSigExpiry(SimConnection &connection);
    SimReply report(const QString &recipient, const QString &groupId, int reportType,
                    const QString &operatorId);
    void groupEvent(const SimGroup &group, const QStringList &recipients, const QString &kind,
                    const QString &operatorId, const QStringList &memberIds,
                    Json changes = Json::array());
    void appendInbox(SimAccount &account, const QString &msgId);
    void participantsOf(const SimMessage &message, QStringList &out) const;
    bool visibleTo(const SimMessage &message, const QString &viewer) const;

    // Handlers, one per method of the wire (sim_world*.cpp by area).
    SimReply onLogin(SimConnection &, const Json &);
    SimReply onLogout(SimConnection &, const Json &);
    SimReply onSendMessage(SimConnection &, const Json &);
    SimReply onUploadBlob(SimConnection &, const Json &);
    SimReply onDownloadBlob(SimConnection &, const Json &);
    SimReply onGetHistoryMessageList(SimConnection &, const Json &);
    SimReply onRevokeMessage(SimConnection &, const Json &);
    SimReply onGetMessageOnlineUrl(SimConnection &, const Json &);
    SimReply onGetMessageReadReceipts(SimConnection &, const Json &);
    SimReply onSendMessageReadReceipts(SimConnection &, const Json &);
    SimReply onGetGroupMessageReadMemberList(SimConnection &, const Json &);
    SimReply onSetC2CReceiveMessageOpt(SimConnection &, const Json &);
    SimReply onGetC2CReceiveMessageOpt(SimConnection &, const Json &);
    SimReply onGetConversationList(SimConnection &, const Json &);
    SimReply onDeleteConversationList(SimConnection &, const Json &);
    SimReply onPinConversation(SimConnection &, const Json &);
    SimReply onCleanConversationUnreadMessageCount(SimConnection &, const Json &);
    SimReply onSetSelfInfo(SimConnection &, const Json &);
    SimReply onGetUsersInfo(SimConnection &, const Json &);
    SimReply onGetUserStatus(SimConnection &, const Json &);
    SimReply onSubscribeUserStatus(SimConnection &, const Json &);
    SimReply onUnsubscribeUserStatus(SimConnection &, const Json &);
    SimReply onCreateGroup(SimConnection &, const Json &);

    std::map<quint64, SimConnection> m_connections;
    quint64 m_nextConnection = 0;
    quint64 m_nextLogin = 0;
    qint64 m_nextTinyId = 144115200000000000;
    // Node maps: references into them stay valid while others are added.
    std::map<QString, SimAccount> m_accounts;
    std::map<QString, SimMessage> m_messages;
    std::map<QString, SimC2cThread> m_threads; // by pair key
    std::map<QString, SimGroup> m_groups;
    std::map<QString, SimBlob> m_blobs;
};

// Shapes of the wire shared by the area files.
SimReply simOk(Json data = Json::object());
SimReply simError(int code, const QString &desc);
bool isValidImUserId(const QString &userId);
bool isValidGroupId(const QString &groupId);

} // namespace orvat

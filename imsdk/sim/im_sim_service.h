#pragma once

#include "framework/async/clock.h"
#include "framework/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvat {

class SimScript;
class SimWorld;

// Settings of the simulated IM service. An app id below 1 or a user-signature
// secret shorter than 16 bytes is refused.
// What the service answers a text that content review refused.
inline constexpr int kContentReviewRefusal = 80001;
// What the service answers a group creation the app's callback refused (a
// creation grant missing, spent, expired or for another group).
inline constexpr int kGroupCreationRefusal = 10004;

struct ImSimConfig
{
    qint64 sdkAppId = 0;
    QByteArray userSigSecret;
    // A blob's URL is this base followed by its uuid; mount a route that serves
    // ImSimService::blob() there to make images and files loadable by URL.
    QString blobUrlBase = QStringLiteral("https://im-blobs.sorvane.invalid/");
    // How long after sending its sender may recall a message.
    std::chrono::seconds recallWindow{120};
    // A device that logs in for the first time gets this many recent messages of
    // each conversation; older ones it reads from the service (cloud history).
    int firstSyncMessagesPerConversation = 100;
    int conversationPageSize = 100;
    int readMemberPageSize = 100;
    qint64 maxBlobBytes = 104857600;
    // Off: only accounts the REST side registered may log in.
    bool registerUnknownAccountsOnLogin = false;
};

// What one call of the service answers: a code (0 is success), a description, data.
struct SimReply
{
    int code = 0;
    QString desc;
    Json data;
    // The device hears this reply only after so long (the service did the work at once).
    std::chrono::milliseconds heldFor{0};
};

// A message the service sends on a user's behalf (tests, the REST side).
struct SimOutgoingMessage
{
    QString sender;
    QString receiver; // the peer of a private chat...
    QString groupId;  // ...or the group
    Json elements = Json::array();
    QString cloudCustomData;
    QStringList atUserList;
    bool needReadReceipt = false;
    // When set, the message is dated then instead of now (seeded history).
    std::optional<qint64> serverTimeMs;
    // Posted through the app's administration, which may write into any
    // group without being a member of it (the service's notice accounts).
    bool byAdministration = false;
    // When set, the message keeps this id (seeded history a restarted
    // service tells again as before); it must be unused.
    QString msgId;
};

struct SimBlob
{
    QString uuid;
    QString url;
    QString name;
    QByteArray bytes;
};

// Elements for SimOutgoingMessage. Media elements refer to a stored blob.
Json simTextElement(const QString &text);
Json simCustomElement(const QString &data, const QString &desc = {});
Json simImageElement(const SimBlob &image, int width, int height);
Json simFileElement(const SimBlob &file, const QString &fileName);
Json simSoundElement(const SimBlob &sound, int durationSeconds);

// Whether a recall by the service's administration keeps to the recall window.
enum class SimRecallWindow {
    enforced,
    ignored,
};

// A change of a group's information; only the set fields change.
struct SimGroupInfoChange
{
    std::optional<QString> name;
    std::optional<QString> introduction;
    std::optional<QString> notification;
    std::optional<QString> faceUrl;
};

// A group as the service holds it, for the REST side that mirrors its own
// groups into the IM service.
struct SimGroupSnapshot
{
    struct Member
    {
        QString userId;
        int role = 0;           // V2TIM_GROUP_MEMBER_ROLE_*
        qint64 muteUntilMs = 0; // epoch ms; 0: not muted
    };
    QString id;
    QString type;
    QString name;
    QString introduction;
    QString notification;
    QString faceUrl;
    QList<Member> members; // the owner first
    bool dismissed = false;

    QString owner() const;
};

// The IM service, simulated: accounts checked by user signature, private and
// group conversations with ids, sequences, server time, status, custom data and
// read receipts, groups with roles, profiles and online status, blobs. Devices
// reach it through a connection (in process or over the WebSocket host); the
// administrative calls below are what the REST side and tests use.
// Everything runs on the UI thread, on the given clock.
class ImSimService
{
public:
    // Receives what the service pushes to one connection (events of imwire::event).
    using PushSink = std::function<void(const QString &event, const Json &data)>;
    // The app's say on a group a device asks to create, after the service's
    // own checks: code 0 lets it be made, any other code is the answer.
    using GroupCreationGate = std::function<SimReply(const QString &ownerId, const QString &groupId,
                                                     const QString &introduction)>;

    ImSimService(Clock &clock, ImSimConfig config);
    ~ImSimService();
    ImSimService(const ImSimService &) = delete;
    ImSimService &operator=(const ImSimService &) = delete;

    const ImSimConfig &config() const;
    Clock &clock() const;
    // Hooks and injections for tests.
    SimScript &script();

    // Accounts.
    void registerAccount(const QString &userId, const QString &nickName = {},
                         const QString &faceUrl = {});
    bool hasAccount(const QString &userId) const;
    void setAccountDisabled(const QString &userId, bool disabled);
    // A signature for this service's app, valid for `lifetime` from now.
    QString issueUserSig(const QString &userId, std::chrono::seconds lifetime) const;

    // Connections of devices. The sink must not call back into the service.
    quint64 openConnection(PushSink sink, const QString &label);
    void closeConnection(quint64 connection);
    // One call of a device; the reply is ready at once.
    SimReply handle(quint64 connection, const QString &method, const Json &params);
    // How many requests of `method` devices sent to the service (what an SDK
    // answered from its device alone never reaches it).
    int requestsOf(const QString &method) const;

    // Messages, as if a user sent them (no login needed) or recalled them.
    SimReply sendMessageAs(const SimOutgoingMessage &message);
    SimReply recallMessageAs(const QString &userId, const QString &msgId,
                             SimRecallWindow window = SimRecallWindow::enforced);
    // The next recall from a device of `userId` answers as a lost reply does
    // (ERR_SDK_TIMEOUT); the service recalls the message when `recalled`
    // (every device, the recalling one too, hears of it as of any recall),
    // else leaves it as it was.
    void leaveNextRecallUnknown(const QString &userId, bool recalled);
    // The next message a device of `userId` sends is delivered at once, but
    // that device hears the reply only after `hold`.
    void holdNextSend(const QString &userId, std::chrono::milliseconds hold);
    // The texts of the private chat of `a` and `b`, oldest first.
    QStringList c2cTexts(const QString &a, const QString &b) const;
    SimReply markC2cReadAs(const QString &readerId, const QString &peerId);
    // Pins or unpins a conversation in the user's list as the user's device would.
    SimReply pinConversationAs(const QString &userId, const QString &conversationId, bool pinned);
    SimReply markGroupMessagesReadAs(const QString &readerId, const QStringList &msgIds);
    // A message as the service stores it, with the offline push info it was sent with.
    std::optional<Json> storedMessage(const QString &msgId) const;

    // Groups. Creations from devices pass the gate; those made here do not.
    void setGroupCreationGate(GroupCreationGate gate);
    // The next group creation from a device of `userId` answers as a lost
    // reply does (ERR_SDK_TIMEOUT); the group is made when `created` (the
    // gate still decides), else not.
    void leaveNextGroupCreationUnknown(const QString &userId, bool created);
    SimReply createGroupAs(const QString &ownerId, const QString &groupId, const QString &groupType,
                           const QString &name, const QStringList &memberIds,
                           const QString &introduction = {});
    SimReply addGroupMembers(const QString &groupId, const QString &operatorId,
                             const QStringList &userIds);
    SimReply kickGroupMembers(const QString &groupId, const QString &operatorId,
                              const QStringList &userIds);
    SimReply quitGroup(const QString &groupId, const QString &userId);
    SimReply setGroupMemberRole(const QString &groupId, const QString &operatorId,
                                const QStringList &userIds, int role);
    SimReply transferGroupOwner(const QString &groupId, const QString &operatorId,
                                const QString &newOwnerId);
    SimReply changeGroupInfo(const QString &groupId, const QString &operatorId,
                             const SimGroupInfoChange &change);
    SimReply dismissGroup(const QString &groupId, const QString &operatorId);
    SimReply recycleGroup(const QString &groupId);
    // A group tips message of any type (for instance a pinned-message notice).
    SimReply sendGroupTips(const QString &groupId, const QString &operatorId, int tipsType,
                           const QStringList &memberIds);
    std::optional<int> groupMemberRole(const QString &groupId, const QString &userId) const;
    // Until `untilMs` (epoch ms; 0 lifts it) the member's messages to the
    // group are refused with ERR_SVR_GROUP_SHUTUP_DENY.
    SimReply setGroupMemberMuteUntil(const QString &groupId, const QString &userId, qint64 untilMs);
    std::optional<SimGroupSnapshot> groupSnapshot(const QString &groupId) const;
    // Puts back a group the service forgot (it keeps nothing across restarts)
    // as the REST side knows it: no notices, no reports, no events. Members
    // without an account here are left out; a group id in use is refused.
    SimReply restoreGroup(const SimGroupSnapshot &group);

    // Sessions and presence.
    bool isLoggedIn(const QString &userId) const;
    int userStatus(const QString &userId) const;
    // Forces a user's status (V2TIM_USER_STATUS_*) until cleared with nullopt.
    void setUserStatusOverride(const QString &userId, std::optional<int> statusType);
    // Ends every session of the user as a second login would.
    void kickUser(const QString &userId);
    // Makes the user's current signature expire now.
    void expireUserSig(const QString &userId);
    // Tells the user's devices about their connection: "connecting", "success" or "failed".
    void pushConnectionEvent(const QString &userId, const QString &kind, int code = 0,
                             const QString &desc = {});

    // Content review: a text sent from a device that contains one of these
    // words is refused with kContentReviewRefusal. The default is {"违禁词"};
    // an empty list refuses nothing.
    void setRefusedWords(const QStringList &words);
    QStringList refusedWords() const;

    // Blobs (images, files, voice).
    // `uuid`, when given, names the blob (seeded files a restarted service
    // serves again under the same address); else a fresh one.
    SimBlob storeBlob(const QByteArray &bytes, const QString &name, const QString &uuid = {});
    std::optional<SimBlob> blob(const QString &uuid) const;

private:
    std::unique_ptr<SimWorld> m_world;
    std::unique_ptr<SimScript> m_script;
};

} // namespace orvat

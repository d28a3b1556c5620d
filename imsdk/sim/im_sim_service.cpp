/*
 * Gives devices, tests and the administrative side one entry to the simulated IM service. Most
 * methods pass their arguments to the SimWorld that holds the state, so a device request through
 * handle() and an administrative call work on the same accounts, groups and messages. Calls that
 * can be refused mostly answer with a SimReply code, while bad settings and malformed account ids
 * throw. Media goes in two steps: storeBlob() first, then one of the element builders turns the
 * resulting blob into JSON for sendMessageAs().
 */
#include "im_sim_service.h"

#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/usersig/user_sig.h"
#include "imsdk/wire/im_wire.h"
#include "sim_script.h"
#include "sim_world.h"

#include <stdexcept>

namespace orvat {

namespace {

namespace ek = imkeys::elem;

// Hands back the reference it was given, so the constructor can check the settings inside its
// initializer list, before a SimWorld is built from them. Any setting out of range throws
// std::invalid_argument, and then no service comes into being.
const ImSimConfig &checked(const ImSimConfig &config)
{
    if (config.sdkAppId < 1)
        throw std::invalid_argument("the IM service needs an SDK app id");
    if (config.userSigSecret.size() < UserSigMinSecretSize)
        throw std::invalid_argument("the IM service needs a user signature secret of 16 bytes");
    // The recall window and the first sync count may be 0, but not negative. Page sizes run from 1
    // to 100 inclusive: 100 passes, 101 throws. A blob limit below 1 byte is refused too.
    if (config.recallWindow.count() < 0 || config.firstSyncMessagesPerConversation < 0 ||
        config.conversationPageSize < 1 || config.conversationPageSize > 100 ||
        config.readMemberPageSize < 1 || config.readMemberPageSize > 100 || config.maxBlobBytes < 1)
        throw std::invalid_argument("IM service limits out of range");
    return config;
}

} // namespace

// The element carries the blob's uuid, address and byte count, never the bytes themselves. Width
// and height are taken from the caller and not measured, so they must fit the stored picture.
Json simImageElement(const SimBlob &image, int width, int height)
{
    Json origin = Json::object();
    origin[ek::imageType] = V2TIM_IMAGE_TYPE_ORIGIN;
    origin[ek::uuid] = image.uuid.toStdString();
    origin[ek::url] = image.url.toStdString();
    origin[ek::width] = width;
    origin[ek::height] = height;
    origin[ek::size] = image.bytes.size();
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_IMAGE;
    // The element holds a list of image variants; here it has a single entry, the original, and no
    // thumbnail or large variant.
    element[ek::imageList] = Json::array({origin});
    return element;
}

// The name shown in the message is the fileName argument, not the name stored with the blob, so
// the two may differ. The size comes from the blob: 2048 stored bytes give a file size of 2048.
Json simFileElement(const SimBlob &file, const QString &fileName)
{
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_FILE;
    element[ek::uuid] = file.uuid.toStdString();
    element[ek::url] = file.url.toStdString();
    element[ek::fileName] = fileName.toStdString();
    element[ek::fileSize] = file.bytes.size();
    return element;
}

// The duration is whatever the caller states, in seconds; nothing here reads it from the sound
// data.
Json simSoundElement(const SimBlob &sound, int durationSeconds)
{
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_SOUND;
    element[ek::uuid] = sound.uuid.toStdString();
    element[ek::url] = sound.url.toStdString();
    element[ek::dataSize] = sound.bytes.size();
    element[ek::duration] = durationSeconds;
    return element;
}

// The world comes first because the script receives this service and may need it. Members are
// built in the order the header declares them, so m_world has to stay declared before m_script;
// destruction then runs the other way and the script goes before the world. While SimScript is
// being constructed m_script is still empty, so its constructor must not call script().
ImSimService::ImSimService(Clock &clock, ImSimConfig config)
    : m_world(std::make_unique<SimWorld>(clock, checked(config)))
    , m_script(std::make_unique<SimScript>(*this))
{}

// Defined here and not in the header, where SimWorld and SimScript are only forward declared:
// unique_ptr needs the complete types to delete them.
ImSimService::~ImSimService() = default;

const ImSimConfig &ImSimService::config() const
{
    return m_world->config;
}

Clock &ImSimService::clock() const
{
    return m_world->clock;
}

SimScript &ImSimService::script()
{
    return *m_script;
}

void ImSimService::registerAccount(const QString &userId, const QString &nickName,
                                   const QString &faceUrl)
{
    // Checked before the world is touched, so a refused id leaves no account behind.
    if (!isValidImUserId(userId))
        throw std::invalid_argument("invalid IM user id");
    SimAccount &account = m_world->registerAccount(userId);
    // An empty nickname or face address means "not given" and leaves the account's value as it is;
    // this call therefore cannot clear either one.
    if (!nickName.isEmpty())
        account.nickName = nickName;
    if (!faceUrl.isEmpty())
        account.faceUrl = faceUrl;
}

bool ImSimService::hasAccount(const QString &userId) const
{
    return m_world->account(userId) != nullptr;
}

// An unknown user id is ignored without any report. The account stays registered while disabled,
// so hasAccount() still returns true for it.
void ImSimService::setAccountDisabled(const QString &userId, bool disabled)
{
    if (SimAccount *account = m_world->account(userId))
        account->disabled = disabled;
}

QString ImSimService::issueUserSig(const QString &userId, std::chrono::seconds lifetime) const
{
    // The lifetime becomes an absolute expiry on the service's own clock: at second 1000 a
    // lifetime of 60 gives 1060. The orvat:: prefix is required, since the member function of the
    // same name would otherwise hide the free one.
    return orvat::issueUserSig(config().sdkAppId, userId, m_world->nowSec() + lifetime.count(),
                               config().userSigSecret);
}

quint64 ImSimService::openConnection(PushSink sink, const QString &label)
{
    return m_world->openConnection(std::move(sink), label);
}

void ImSimService::closeConnection(quint64 connection)
{
    m_world->closeConnection(connection);
}

SimReply ImSimService::handle(quint64 connection, const QString &method, const Json &params)
{
    return m_world->handle(connection, method, params);
}

int ImSimService::requestsOf(const QString &method) const
{
    return m_world->requestsOf(method);
}

SimReply ImSimService::sendMessageAs(const SimOutgoingMessage &message)
{
    SimMessage m;
    m.sender = message.sender;
    m.receiver = message.receiver;
    m.groupId = message.groupId;
    // Anything but a JSON array is replaced by an empty array, so deliver() can rely on the type.
    m.elements = message.elements.is_array() ? message.elements : Json::array();
    m.cloudCustomData = message.cloudCustomData;
    m.atUserList = message.atUserList;
    // Read receipts are kept for group messages only; in a private chat the request is dropped
    // silently.
    m.needReadReceipt = !message.groupId.isEmpty() && message.needReadReceipt;
    // 0 stands for "no time given", so an explicit time of 0 cannot be told apart from an unset
    // one.
    m.serverTimeMs = message.serverTimeMs.value_or(0);
    m.byAdministration = message.byAdministration;
    m.msgId = message.msgId;
    return m_world->deliver(std::move(m), 0);
}

SimReply ImSimService::pinConversationAs(const QString &userId, const QString &conversationId,
                                         bool pinned)
{
    return m_world->pinConversation(userId, conversationId, pinned);
}

void ImSimService::holdNextSend(const QString &userId, std::chrono::milliseconds hold)
{
    m_world->heldSends.insert(userId, hold);
}

QStringList ImSimService::c2cTexts(const QString &a, const QString &b) const
{
    return m_world->c2cTexts(a, b);
}

void ImSimService::leaveNextRecallUnknown(const QString &userId, bool recalled)
{
    m_world->unknownRecalls.insert(userId, recalled);
}

SimReply ImSimService::recallMessageAs(const QString &userId, const QString &msgId,
                                       SimRecallWindow window)
{
    // The enum becomes a flag: enforced gives true and holds the recall to the time window,
    // ignored gives false.
    return m_world->recall(userId, msgId, 0, window == SimRecallWindow::enforced);
}

SimReply ImSimService::markC2cReadAs(const QString &readerId, const QString &peerId)
{
    return m_world->markC2cRead(readerId, peerId);
}

SimReply ImSimService::markGroupMessagesReadAs(const QString &readerId, const QStringList &msgIds)
{
    return m_world->markGroupMessagesRead(readerId, msgIds);
}

std::optional<Json> ImSimService::storedMessage(const QString &msgId) const
{
    const SimMessage *m = m_world->message(msgId);
    if (!m)
        return std::nullopt;
    // The message is rendered with its own sender as the user, so the result is the sender's view
    // of it. The offline push info is then added on top.
    Json out = m_world->renderMessage(*m, m->sender);
    out["offline_push_info"] = m->offlinePush;
    return out;
}

void ImSimService::setGroupCreationGate(GroupCreationGate gate)
{
    m_world->groupCreationGate = std::move(gate);
}

void ImSimService::leaveNextGroupCreationUnknown(const QString &userId, bool created)
{
    m_world->unknownCreations.insert(userId, created);
}

// Packs the arguments into the JSON parameters that createGroup() reads. The owner travels as a
// separate argument, and the listed members all get the ordinary member role; another role has to
// be set afterwards with setGroupMemberRole().
SimReply ImSimService::createGroupAs(const QString &ownerId, const QString &groupId,
                                     const QString &groupType, const QString &name,
                                     const QStringList &memberIds, const QString &introduction)
{
    Json params = Json::object();
    params["group_id"] = groupId.toStdString();
    params["group_type"] = groupType.toStdString();
    params["group_name"] = name.toStdString();
    // An empty introduction leaves the key out altogether instead of sending an empty string.
    if (!introduction.isEmpty())
        params["introduction"] = introduction.toStdString();
    // Starting from an explicit array keeps member_list an empty array, not null, when there are
    // no members.
    Json members = Json::array();
    for (const QString &id : memberIds) {
        Json member = Json::object();
        member[imkeys::member::userId] = id.toStdString();
        member[imkeys::member::role] = V2TIM_GROUP_MEMBER_ROLE_MEMBER;
        members.push_back(std::move(member));
    }
    params["member_list"] = std::move(members);
    // A standard exception thrown while the group is created becomes an ERR_INVALID_PARAMETERS
    // reply carrying its text, so callers need to look at the code only.
    try {
        return m_world->createGroup(ownerId, params);
    } catch (const std::exception &error) {
        return SimReply{ERR_INVALID_PARAMETERS, QString::fromUtf8(error.what()), Json()};
    }
}

SimReply ImSimService::addGroupMembers(const QString &groupId, const QString &operatorId,
                                       const QStringList &userIds)
{
    return m_world->addMembers(groupId, operatorId, userIds);
}

SimReply ImSimService::kickGroupMembers(const QString &groupId, const QString &operatorId,
                                        const QStringList &userIds)
{
    return m_world->kickMembers(groupId, operatorId, userIds);
}

SimReply ImSimService::quitGroup(const QString &groupId, const QString &userId)
{
    return m_world->quit(groupId, userId);
}

SimReply ImSimService::setGroupMemberRole(const QString &groupId, const QString &operatorId,
                                          const QStringList &userIds, int role)
{
    return m_world->setRole(groupId, operatorId, userIds, role);
}

SimReply ImSimService::transferGroupOwner(const QString &groupId, const QString &operatorId,
                                          const QString &newOwnerId)
{
    return m_world->transferOwner(groupId, operatorId, newOwnerId);
}

SimReply ImSimService::changeGroupInfo(const QString &groupId, const QString &operatorId,
                                       const SimGroupInfoChange &change)
{
    return m_world->changeInfo(groupId, operatorId, change);
}

SimReply ImSimService::dismissGroup(const QString &groupId, const QString &operatorId)
{
    return m_world->dismiss(groupId, operatorId);
}

SimReply ImSimService::recycleGroup(const QString &groupId)
{
    return m_world->recycle(groupId);
}

SimReply ImSimService::sendGroupTips(const QString &groupId, const QString &operatorId,
                                     int tipsType, const QStringList &memberIds)
{
    return m_world->groupTips(groupId, operatorId, tipsType, memberIds);
}

// An unknown group and a user outside the group both give nullopt; the caller cannot tell which it
// was. A dismissed flag is not looked at here.
std::optional<int> ImSimService::groupMemberRole(const QString &groupId,
                                                 const QString &userId) const
{
    const SimGroup *g = m_world->group(groupId);
    const SimGroupMember *member = g ? g->member(userId) : nullptr;
    if (!member)
        return std::nullopt;
    return member->role;
}

SimReply ImSimService::setGroupMemberMuteUntil(const QString &groupId, const QString &userId,
                                               qint64 untilMs)
{
    SimGroup *g = m_world->group(groupId);
    // A dismissed group may still be held by the world, so the flag is tested along with the
    // pointer and both cases get the same answer.
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    SimGroupMember *member = g->member(userId);
    if (!member)
        return simError(ERR_SVR_GROUP_NOT_MEMBER, QStringLiteral("not a group member"));
    // Negative times are raised to 0, which means not muted: -5 is stored as 0. The template
    // argument is spelled out because the literal 0 is an int and std::max needs both arguments of
    // one type.
    member->muteUntilMs = std::max<qint64>(0, untilMs);
    return simOk();
}

// Goes by role and not by position, so it holds even if the owner is not first in the list.
// Without an owner the result is an empty string.
QString SimGroupSnapshot::owner() const
{
    for (const Member &member : members) {
        if (member.role == V2TIM_GROUP_MEMBER_ROLE_SUPER)
            return member.userId;
    }
    return {};
}

// The result is a copy, so later changes to the group do not show in it. A dismissed group that is
// still held is returned too, with its flag set; nullopt means the id is unknown.
std::optional<SimGroupSnapshot> ImSimService::groupSnapshot(const QString &groupId) const
{
    const SimGroup *g = m_world->group(groupId);
    if (!g)
        return std::nullopt;
    SimGroupSnapshot snapshot;
    snapshot.id = g->id;
    snapshot.type = g->type;
    snapshot.name = g->name;
    snapshot.introduction = g->introduction;
    snapshot.notification = g->notification;
    snapshot.faceUrl = g->faceUrl;
    snapshot.dismissed = g->dismissed;
    // Members keep the order in which the group holds them.
    for (const SimGroupMember &member : g->members)
        snapshot.members.append({member.userId, member.role});
    return snapshot;
}

SimReply ImSimService::restoreGroup(const SimGroupSnapshot &group)
{
    return m_world->restoreGroup(group);
}

bool ImSimService::isLoggedIn(const QString &userId) const
{
    return m_world->isLoggedIn(userId);
}

int ImSimService::userStatus(const QString &userId) const
{
    return m_world->userStatus(userId);
}

void ImSimService::setUserStatusOverride(const QString &userId, std::optional<int> statusType)
{
    m_world->setUserStatusOverride(userId, statusType);
}

void ImSimService::kickUser(const QString &userId)
{
    m_world->kickUser(userId);
}

// Replaces the whole list; to add a word, pass the result of refusedWords() with the word
// appended.
void ImSimService::setRefusedWords(const QStringList &words)
{
    m_world->refusedWords = words;
}

QStringList ImSimService::refusedWords() const
{
    return m_world->refusedWords;
}

void ImSimService::expireUserSig(const QString &userId)
{
    m_world->expireUserSig(userId);
}

// All three fields are sent each time, even with code 0 and an empty description. The kind is
// passed on unchecked, so a misspelt one reaches the devices as written.
void ImSimService::pushConnectionEvent(const QString &userId, const QString &kind, int code,
                                       const QString &desc)
{
    Json data = Json::object();
    data["kind"] = kind.toStdString();
    data["code"] = code;
    data["desc"] = desc.toStdString();
    m_world->pushToUser(userId, imwire::event::connection, data);
}

SimBlob ImSimService::storeBlob(const QByteArray &bytes, const QString &name, const QString &uuid)
{
    return m_world->storeBlob(bytes, name, uuid);
}

std::optional<SimBlob> ImSimService::blob(const QString &uuid) const
{
    return m_world->blob(uuid);
}

} // namespace orvat

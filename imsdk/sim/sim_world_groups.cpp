/*
 * Creates, restores, changes and ends groups in the simulated service and tells the people
 * concerned. News travels in up to three forms: a tips message stored in the group's history, an
 * event that is pushed but not stored, and a report in one user's system conversation. Methods
 * that act on an existing group look it up, refuse a missing or dismissed one, change it and
 * notify. The order of change and notification matters, since tips reach whoever is a member at
 * that moment and memberInfo reads role and name card from the live list. A dismissed group stays
 * in m_groups without members, so its id remains taken.
 */
#include "framework/crypto/secure_random.h"
#include "imsdk/model/model_keys.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sdk/v2tim_error_codes.h"
#include "imsdk/wire/im_wire.h"
#include "sim_params.h"
#include "sim_world.h"

namespace orvat {

namespace {

namespace ek = imkeys::elem;

// The types that both createGroup and restoreGroup accept; the comparison is case sensitive.
const QStringList kGroupTypes{QStringLiteral("Work"),       QStringLiteral("Public"),
                              QStringLiteral("Meeting"),    QStringLiteral("Community"),
                              QStringLiteral("AVChatRoom"), QStringLiteral("Private")};

// Builds one entry of a change list. The same list goes into the tips element and the pushed
// event, so both describe a change alike.
Json change(int type, const QString &value)
{
    Json out = Json::object();
    out[imkeys::change::type] = type;
    out[imkeys::change::key] = "";
    out[imkeys::change::value] = value.toStdString();
    return out;
}

} // namespace

// A linear search whose result points into `members`. Do not keep it across an append or erase on
// that list, which can leave it dangling.
SimGroupMember *SimGroup::member(const QString &userId)
{
    for (auto &m : members) {
        if (m.userId == userId)
            return &m;
    }
    return nullptr;
}

const SimGroupMember *SimGroup::member(const QString &userId) const
{
    for (const auto &m : members) {
        if (m.userId == userId)
            return &m;
    }
    return nullptr;
}

// Returns the first member holding the owner role, or an empty string if there is none.
// restoreGroup uses the empty result to reject a group, and transferOwner relies on there being
// one owner at a time.
QString SimGroup::owner() const
{
    for (const auto &m : members) {
        if (m.role == V2TIM_GROUP_MEMBER_ROLE_SUPER)
            return m.userId;
    }
    return {};
}

// Dismissed groups are found too, so a caller that needs a living group must also test
// `dismissed`.
SimGroup *SimWorld::group(const QString &groupId)
{
    const auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : &it->second;
}

const SimGroup *SimWorld::group(const QString &groupId) const
{
    const auto it = m_groups.find(groupId);
    return it == m_groups.end() ? nullptr : &it->second;
}

// Works with a null group, an unknown user or someone who has left. Names are then empty, the role
// is V2TIM_GROUP_MEMBER_UNDEFINED and the join time is left out. To describe a leaver with role
// and name card, call it before the member is erased.
Json SimWorld::memberInfo(const SimGroup *g, const QString &userId) const
{
    Json out = Json::object();
    out[imkeys::member::userId] = userId.toStdString();
    const SimAccount *a = account(userId);
    out[imkeys::member::nickName] = a ? a->nickName.toStdString() : std::string();
    out[imkeys::member::faceUrl] = a ? a->faceUrl.toStdString() : std::string();
    const SimGroupMember *member = g ? g->member(userId) : nullptr;
    out[imkeys::member::nameCard] = member ? member->nameCard.toStdString() : std::string();
    out[imkeys::member::role] = member ? member->role : V2TIM_GROUP_MEMBER_UNDEFINED;
    if (member)
        out[imkeys::member::joinTime] = member->joinTimeSec;
    return out;
}

// Recipients are passed separately from the group, so somebody who is no longer a member can be
// told as well. Operator and members are rendered once, and each recipient gets the same data.
void SimWorld::groupEvent(const SimGroup &g, const QStringList &recipients, const QString &kind,
                          const QString &operatorId, const QStringList &memberIds, Json changes)
{
    Json data = Json::object();
    data["kind"] = kind.toStdString();
    data["group_id"] = g.id.toStdString();
    data["op_member"] = memberInfo(&g, operatorId);
    Json members = Json::array();
    for (const QString &id : memberIds)
        members.push_back(memberInfo(&g, id));
    data["member_list"] = std::move(members);
    data["change_info_list"] = std::move(changes);
    for (const QString &recipient : recipients)
        pushToUser(recipient, imwire::event::groupEvent, data);
}

// Puts a tips message into the group's history with the operator as sender. It calls store
// directly instead of deliver, so a muted operator or one outside the group is not turned away.
// Tips are not among the types in countsAsUnread, so they raise no unread count, yet they do take
// a sequence number.
SimReply SimWorld::groupTips(const QString &groupId, const QString &operatorId, int tipsType,
                             const QStringList &memberIds, Json changes)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_GROUP_TIPS;
    element[ek::groupId] = groupId.toStdString();
    element[ek::tipsType] = tipsType;
    element[ek::opMember] = memberInfo(g, operatorId);
    Json members = Json::array();
    for (const QString &id : memberIds)
        members.push_back(memberInfo(g, id));
    element[ek::memberList] = std::move(members);
    element[ek::groupChangeInfoList] = std::move(changes);
    // The size at the time of the call: kickMembers and quit call this before erasing, so the
    // people leaving are still counted.
    element[ek::memberCount] = qint64(g->members.size());
    SimMessage m;
    m.scope = SimScope::group;
    m.groupId = groupId;
    m.sender = operatorId;
    m.msgId = newMessageId();
    m.elements = Json::array({element});
    // Connection 0 stands for no exception here, so the operator's own devices receive the tips
    // too.
    const SimMessage &stored = store(std::move(m), 0);
    Json data = Json::object();
    data["message"] = renderMessage(stored, operatorId);
    return simOk(std::move(data));
}

// Stores a message for one recipient under the system conversation. Delivery goes by `recipient`
// and not by membership, which is why it still works after a kick, a quit or a dismissal has
// emptied or shortened the member list.
SimReply SimWorld::report(const QString &recipient, const QString &groupId, int reportType,
                          const QString &operatorId)
{
    if (!account(recipient))
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("no such user"));
    Json element = Json::object();
    element[ek::type] = V2TIM_ELEM_TYPE_GROUP_REPORT;
    element[ek::reportType] = reportType;
    element[ek::groupId] = groupId.toStdString();
    element[ek::opMember] = memberInfo(group(groupId), operatorId);
    element[ek::content] = "";
    SimMessage m;
    m.scope = SimScope::report;
    m.recipient = recipient;
    m.groupId = groupId;
    m.sender = V2TIM_SYSTEM_CONVERSATION_ID;
    m.msgId = newMessageId();
    m.elements = Json::array({element});
    store(std::move(m), 0);
    return simOk();
}

SimReply SimWorld::onCreateGroup(SimConnection &c, const Json &params)
{
    const QString user = c.session->userId;
    const auto unknown = unknownCreations.constFind(user);
    // An entry for the user works once: its value is copied, the entry is erased, and the next
    // attempt takes the normal path. The result of createGroup is dropped here, so the caller gets
    // the timeout whether or not a group was made.
    if (unknown != unknownCreations.cend()) {
        // The reply is lost: the device cannot tell whether the group exists.
        const bool made = unknown.value();
        unknownCreations.erase(unknown);
        if (made)
            createGroup(user, params, true);
        return simError(ERR_SDK_TIMEOUT, QStringLiteral("request timed out"));
    }
    return createGroup(user, params, true);
}

// Nothing is stored until the parameters, the id, the gate and the member entries have all been
// handled, so a failure on the way leaves no half-made group. With `gated` false the creation gate
// is skipped.
SimReply SimWorld::createGroup(const QString &ownerId, const Json &params, bool gated)
{
    const SimParams p(params);
    QString groupId = p.optionalText("group_id", 48).value_or(QString());
    const QString type = p.text("group_type", 32);
    const QString name = p.text("group_name", 100);
    const QString introduction = p.optionalText("introduction", 400).value_or(QString());
    const QString notification = p.optionalText("notification", 400).value_or(QString());
    const QString faceUrl = p.optionalText("face_url", 500).value_or(QString());
    const Json members = p.array("member_list", 500);
    if (!kGroupTypes.contains(type))
        throw SimBadParam("group_type");
    if (name.trimmed().isEmpty())
        throw SimBadParam("group_name");
    if (groupId.isEmpty()) {
        // Six random bytes give twelve hex digits after the prefix; the loop draws again while the
        // id is in use, dismissed groups included.
        do {
            groupId = QStringLiteral("@TGS#") + QString::fromLatin1(SecureRandom::bytes(6).toHex());
        } while (m_groups.count(groupId));
    } else if (!isValidGroupId(groupId)) {
        throw SimBadParam("group_id");
    } else if (m_groups.count(groupId)) {
        return simError(ERR_SVR_GROUP_ID_IN_USE, QStringLiteral("group id already used"));
    }
    if (!account(ownerId))
        return simError(ERR_SDK_NOT_LOGGED_IN, QStringLiteral("unknown owner"));
    // Asked only now because the gate receives the final group id. A non-zero verdict goes back to
    // the caller unchanged.
    if (gated && groupCreationGate) {
        const SimReply verdict = groupCreationGate(ownerId, groupId, introduction);
        if (verdict.code != 0)
            return verdict;
    }
    SimGroup g;
    g.id = groupId;
    g.type = type;
    g.name = name;
    g.introduction = introduction;
    g.notification = notification;
    g.faceUrl = faceUrl;
    // The owner joins at sequence 0. Numbering starts at 1 and visibleTo wants seq > joinSeq, so
    // the owner sees the history from its first message.
    g.members.push_back(SimGroupMember{ownerId, V2TIM_GROUP_MEMBER_ROLE_SUPER, 0, nowSec(), {}});
    QStringList invited;
    for (const auto &entry : members) {
        const SimParams mp(entry);
        const QString userId = mp.text(imkeys::member::userId, 64);
        const qint64 role = mp.optionalInteger(imkeys::member::role, 0, 1000)
                                .value_or(V2TIM_GROUP_MEMBER_ROLE_MEMBER);
        // Unknown users, the owner and repeated ids are passed over without failing the request.
        if (!account(userId) || userId == ownerId || invited.contains(userId))
            continue;
        // Any role other than administrator becomes plain member, so an entry asking for the owner
        // role cannot give the group a second owner.
        g.members.push_back(SimGroupMember{userId,
                                           role == V2TIM_GROUP_MEMBER_ROLE_ADMIN
                                               ? V2TIM_GROUP_MEMBER_ROLE_ADMIN
                                               : V2TIM_GROUP_MEMBER_ROLE_MEMBER,
                                           0,
                                           nowSec(),
                                           {}});
        invited.append(userId);
    }
    // Has to come before the notifications, because groupTips and report look the group up by id.
    // `g` has been moved from at this point, hence the fresh lookup on the next line.
    m_groups.emplace(groupId, std::move(g));
    const SimGroup &created = *group(groupId);
    // With nobody invited, the first history entry says that the owner joined; otherwise it names
    // the invited users.
    groupTips(groupId, ownerId,
              invited.isEmpty() ? V2TIM_GROUP_TIPS_TYPE_JOIN : V2TIM_GROUP_TIPS_TYPE_INVITE,
              invited.isEmpty() ? QStringList{ownerId} : invited);
    report(ownerId, groupId, V2TIM_GROUP_REPORT_CREATE_GROUP, ownerId);
    for (const QString &userId : invited)
        report(userId, groupId, V2TIM_GROUP_REPORT_INVITED_TO_GROUP, ownerId);
    // This event goes to the owner alone; invited users hear of the group through the tips and
    // their reports.
    groupEvent(created, {ownerId}, QStringLiteral("groupCreated"), ownerId, {});
    Json data = Json::object();
    data["group_id"] = groupId.toStdString();
    return simOk(std::move(data));
}

// Recreates a group from a snapshot without gate, tips, events or reports. Roles and mutes are
// taken over as given, while the join time is the present and the join sequence 0. Bad input comes
// back as an error reply, not as SimBadParam.
SimReply SimWorld::restoreGroup(const SimGroupSnapshot &snapshot)
{
    if (!isValidGroupId(snapshot.id) || !kGroupTypes.contains(snapshot.type) ||
        snapshot.name.trimmed().isEmpty())
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("invalid group"));
    if (m_groups.count(snapshot.id))
        return simError(ERR_SVR_GROUP_ID_IN_USE, QStringLiteral("group id already used"));
    SimGroup g;
    g.id = snapshot.id;
    g.type = snapshot.type;
    g.name = snapshot.name;
    g.introduction = snapshot.introduction;
    g.notification = snapshot.notification;
    g.faceUrl = snapshot.faceUrl;
    for (const SimGroupSnapshot::Member &member : snapshot.members) {
        // Members without an account and repeated ids are dropped; for a repeated id the first
        // entry wins.
        if (!account(member.userId) || g.member(member.userId))
            continue;
        g.members.push_back(
            SimGroupMember{member.userId, member.role, 0, nowSec(), {}, member.muteUntilMs});
    }
    // Tested after the filtering on purpose: an owner whose account is missing has just been
    // dropped, and the group must not be stored without one.
    if (g.owner().isEmpty())
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("a group needs its owner"));
    m_groups.emplace(g.id, std::move(g));
    return simOk();
}

namespace {
// Returns a copy of the ids, so the result stays usable after the member list is changed or
// cleared.
QStringList memberIds(const SimGroup &g)
{
    QStringList out;
    for (const auto &m : g.members)
        out.append(m.userId);
    return out;
}
} // namespace

// Ids that are unknown, already in the group or repeated are skipped. If none remain the call
// succeeds and nobody is notified.
SimReply SimWorld::addMembers(const QString &groupId, const QString &operatorId,
                              const QStringList &userIds)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    QStringList added;
    for (const QString &id : userIds) {
        if (!account(id) || g->member(id) || added.contains(id))
            continue;
        // The join sequence is the current counter. With 40 messages stored it is 40, and
        // visibleTo shows the newcomer messages from 41 on. The invitation tips stored below
        // becomes 41, so it is the first thing they see.
        g->members.push_back(
            SimGroupMember{id, V2TIM_GROUP_MEMBER_ROLE_MEMBER, g->seqCounter, nowSec(), {}});
        added.append(id);
    }
    if (added.isEmpty())
        return simOk();
    groupTips(groupId, operatorId, V2TIM_GROUP_TIPS_TYPE_INVITE, added);
    groupEvent(*g, memberIds(*g), QStringLiteral("memberInvited"), operatorId, added);
    for (const QString &id : added)
        report(id, groupId, V2TIM_GROUP_REPORT_INVITED_TO_GROUP, operatorId);
    return simOk();
}

// Owners, non-members and repeated ids are filtered out first. Unlike addMembers, an empty
// remainder is an error here.
SimReply SimWorld::kickMembers(const QString &groupId, const QString &operatorId,
                               const QStringList &userIds)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    QStringList targets;
    for (const QString &id : userIds) {
        const SimGroupMember *m = g->member(id);
        if (m && m->role != V2TIM_GROUP_MEMBER_ROLE_SUPER && !targets.contains(id))
            targets.append(id);
    }
    if (targets.isEmpty())
        return simError(ERR_SVR_GROUP_NOT_MEMBER, QStringLiteral("no such members"));
    // Tips and event go out before the erase. The people being removed are then still participants
    // who receive both, and memberInfo can still give their role and name card.
    groupTips(groupId, operatorId, V2TIM_GROUP_TIPS_TYPE_KICKED, targets);
    groupEvent(*g, memberIds(*g), QStringLiteral("memberKicked"), operatorId, targets);
    std::erase_if(g->members, [&](const SimGroupMember &m) { return targets.contains(m.userId); });
    for (const QString &id : targets)
        report(id, groupId, V2TIM_GROUP_REPORT_KICK_OFF_FROM_GROUP, operatorId);
    return simOk();
}

// The owner is refused, since leaving would make owner() empty; ownership has to be moved with
// transferOwner first.
SimReply SimWorld::quit(const QString &groupId, const QString &userId)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    const SimGroupMember *m = g->member(userId);
    if (!m)
        return simError(ERR_SVR_GROUP_NOT_MEMBER, QStringLiteral("not a group member"));
    if (m->role == V2TIM_GROUP_MEMBER_ROLE_SUPER)
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("the owner cannot quit"));
    // Sent while the user is still a member, so the tips reaches them as well. After the erase `m`
    // must not be used any more.
    groupTips(groupId, userId, V2TIM_GROUP_TIPS_TYPE_QUIT, {userId});
    std::erase_if(g->members,
                  [&](const SimGroupMember &member) { return member.userId == userId; });
    // The two events split the audience: the remaining members get memberLeave, and the person who
    // left gets quitFromGroup. Both are rendered after the erase, so they carry an undefined role
    // and no join time.
    groupEvent(*g, memberIds(*g), QStringLiteral("memberLeave"), userId, {userId});
    groupEvent(*g, {userId}, QStringLiteral("quitFromGroup"), userId, {});
    report(userId, groupId, V2TIM_GROUP_REPORT_QUIT_FROM_GROUP, userId);
    return simOk();
}

// Switches members between administrator and plain member; the owner role cannot be given or taken
// here. Tips, event and reports name only those whose role really changed, and if that is nobody
// the call succeeds silently.
SimReply SimWorld::setRole(const QString &groupId, const QString &operatorId,
                           const QStringList &userIds, int role)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    if (role != V2TIM_GROUP_MEMBER_ROLE_ADMIN && role != V2TIM_GROUP_MEMBER_ROLE_MEMBER)
        return simError(ERR_INVALID_PARAMETERS, QStringLiteral("invalid role"));
    QStringList changed;
    for (const QString &id : userIds) {
        SimGroupMember *m = g->member(id);
        // The test for an equal role also takes care of repeated ids: the second time round the
        // role already matches, so the id is listed once.
        if (!m || m->role == V2TIM_GROUP_MEMBER_ROLE_SUPER || m->role == role)
            continue;
        m->role = role;
        changed.append(id);
    }
    if (changed.isEmpty())
        return simOk();
    const bool grant = role == V2TIM_GROUP_MEMBER_ROLE_ADMIN;
    groupTips(groupId, operatorId,
              grant ? V2TIM_GROUP_TIPS_TYPE_SET_ADMIN : V2TIM_GROUP_TIPS_TYPE_CANCEL_ADMIN,
              changed);
    groupEvent(*g, memberIds(*g),
               grant ? QStringLiteral("grantAdministrator") : QStringLiteral("revokeAdministrator"),
               operatorId, changed);
    for (const QString &id : changed)
        report(id, groupId,
               grant ? V2TIM_GROUP_REPORT_GRANT_ADMIN : V2TIM_GROUP_REPORT_CANCEL_ADMIN,
               operatorId);
    return simOk();
}

SimReply SimWorld::transferOwner(const QString &groupId, const QString &operatorId,
                                 const QString &newOwnerId)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    SimGroupMember *next = g->member(newOwnerId);
    if (!next)
        return simError(ERR_SVR_GROUP_NOT_MEMBER, QStringLiteral("not a group member"));
    // Handing the group to its present owner succeeds and notifies nobody.
    if (next->role == V2TIM_GROUP_MEMBER_ROLE_SUPER)
        return simOk();
    // The old owner is demoted before the new one is promoted. The other way round, two members
    // would hold the role for a moment and owner() might return the new one, who would then be
    // demoted.
    if (SimGroupMember *previous = g->member(g->owner()))
        previous->role = V2TIM_GROUP_MEMBER_ROLE_MEMBER;
    next->role = V2TIM_GROUP_MEMBER_ROLE_SUPER;
    const Json changes = Json::array({change(V2TIM_GROUP_INFO_CHANGE_TYPE_OWNER, newOwnerId)});
    groupTips(groupId, operatorId, V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE, {newOwnerId}, changes);
    groupEvent(*g, memberIds(*g), QStringLiteral("groupInfoChanged"), operatorId, {}, changes);
    return simOk();
}

// Applies just the fields that are set in `info`. A field that is set counts as a change even when
// it equals the current value, and setting it to an empty text clears it. With no field set the
// call succeeds without tips or event.
SimReply SimWorld::changeInfo(const QString &groupId, const QString &operatorId,
                              const SimGroupInfoChange &info)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    Json changes = Json::array();
    if (info.name) {
        g->name = *info.name;
        changes.push_back(change(V2TIM_GROUP_INFO_CHANGE_TYPE_NAME, *info.name));
    }
    if (info.introduction) {
        g->introduction = *info.introduction;
        changes.push_back(change(V2TIM_GROUP_INFO_CHANGE_TYPE_INTRODUCTION, *info.introduction));
    }
    if (info.notification) {
        g->notification = *info.notification;
        changes.push_back(change(V2TIM_GROUP_INFO_CHANGE_TYPE_NOTIFICATION, *info.notification));
    }
    if (info.faceUrl) {
        g->faceUrl = *info.faceUrl;
        changes.push_back(change(V2TIM_GROUP_INFO_CHANGE_TYPE_FACE_URL, *info.faceUrl));
    }
    if (changes.empty())
        return simOk();
    // One tips message and one event cover all the changed fields together. The member list stays
    // empty since the change concerns no particular person.
    groupTips(groupId, operatorId, V2TIM_GROUP_TIPS_TYPE_GROUP_INFO_CHANGE, {}, changes);
    groupEvent(*g, memberIds(*g), QStringLiteral("groupInfoChanged"), operatorId, {}, changes);
    return simOk();
}

// Ends the group on behalf of an operator. It stores no tips message; members learn of it from the
// event and their report.
SimReply SimWorld::dismiss(const QString &groupId, const QString &operatorId)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    // Copied before the list is cleared, because the reports below still need to know who was in
    // the group.
    const QStringList members = memberIds(*g);
    groupEvent(*g, members, QStringLiteral("groupDismissed"), operatorId, {});
    // The group stays in m_groups, where the flag makes later calls answer "group not found". With
    // the members gone, visibleTo hides its whole history from everybody.
    g->dismissed = true;
    g->members.clear();
    for (const QString &id : members)
        report(id, groupId, V2TIM_GROUP_REPORT_DELETE_GROUP, operatorId);
    return simOk();
}

// Takes the same steps as dismiss but has no operator, so the event and the reports carry an empty
// operator id. Keep the copy, the event and the clearing in the same order here.
SimReply SimWorld::recycle(const QString &groupId)
{
    SimGroup *g = group(groupId);
    if (!g || g->dismissed)
        return simError(ERR_SVR_GROUP_NOT_FOUND, QStringLiteral("group not found"));
    const QStringList members = memberIds(*g);
    groupEvent(*g, members, QStringLiteral("groupRecycled"), QString(), {});
    g->dismissed = true;
    g->members.clear();
    for (const QString &id : members)
        report(id, groupId, V2TIM_GROUP_REPORT_GROUP_RECYCLE, QString());
    return simOk();
}

} // namespace orvat

/*
 * Lets a caller outside the app play the other side of the demo: make friend requests, change
 * groups and their members, send messages and add notices. A typical handler parses the body,
 * finds accounts by phone and the group by its path id, refuses what doesn't fit the present
 * state, then writes the world's stores. Group changes are also passed on through GroupMirror to
 * the IM service, so that the two sides agree, and some handlers add social events for the
 * accounts concerned. Replies are built from the records just changed. The handlers are free
 * functions without state of their own; all they share is the endpoint context.
 */
#include "social_control.h"

#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/query_values.h"
#include "http/json_body.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "chat_group/chat_group_json.h"
#include "friend_json.h"
#include "social/friend_relations.h"
#include "chat_group/group_membership.h"
#include "chat_group/group_mirror.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {
// Times here are in milliseconds, like the epoch values `now` is compared with.
constexpr qint64 kMinute = 60LL * 1000;
// 7 * 24 * 60 = 10 080 minutes, which makes 604 800 000 ms; added to the time of the request, it
// gives its expiry.
constexpr qint64 kFriendRequestLifetime = 7 * 24 * 60 * kMinute;

// The group named by the first path parameter. A dissolved group is answered like a missing one,
// so callers work on an active group without checking again. The record is a copy: a change counts
// only once it is handed to the store.
ChatGroupRecord group(const EndpointContext &m, const RouteContext &route)
{
    const auto group = m.world.social.groups.find(pathId(route.params.value(0)));
    if (!group || !group->isActive())
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    return *group;
}

Reply sendFriendRequest(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const UserRecord from = controlAccount(m, body, "from_phone");
    const UserRecord to = controlAccount(m, body, "to_phone");
    const QString message = Fields(body).optionalText("message", 240).value_or(QString());
    if (from.id == to.id || m.world.friendships.areFriends(from.id, to.id))
        throw stateConflict(QStringLiteral("两个账号已经是好友，或是同一个账号"));
    // A request still pending from the same sender is returned as it stands: the new message is
    // dropped and no second event goes to the receiver. Only a newly added request raises one.
    auto request = m.world.social.friendRequests.pendingFrom(from.id, to.id, m.now());
    if (!request) {
        request = m.world.social.friendRequests.add(from.id, to.id, message, m.now(),
                                                    m.now() + kFriendRequestLifetime);
        m.world.socialEvents.add(to.id, QStringLiteral("friend.request"),
                                 QStringLiteral("friend_requests"), std::nullopt, true, m.now());
    }
    return Reply::data(friendRequestJson(*request, to, m.now()));
}

Reply endFriendshipRoute(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const UserRecord one = controlAccount(m, body, "phone");
    const UserRecord other = controlAccount(m, body, "other_phone");
    // endFriendship also reports whether there was a friendship to end; false becomes "not found"
    // here.
    if (!endFriendship(m.world, one.id, other.id, m.now()))
        throw ApiError::notFound(QStringLiteral("两个账号不是好友"));
    return Reply::data(OrderedJson{{"ended", true}});
}

// Two objects are filled side by side: `changed` is the whole record for the store, `change` holds
// just the touched fields for the IM side. The join policy goes into the record only. Since
// everything is validated before the update, a bad field leaves the group as it was.
Reply changeGroup(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    ChatGroupRecord changed = group(m, route);
    const Fields fields(body);
    SimGroupInfoChange change;
    if (const auto name = fields.optionalText("name", 30)) {
        changed.name = name->trimmed();
        change.name = changed.name;
    }
    // Null has a meaning here, so the raw body is asked and not an optional text: null clears the
    // notice, while a missing key leaves it alone.
    if (body.contains("pinned_notice")) {
        const Json &notice = body["pinned_notice"];
        if (!notice.is_string() && !notice.is_null())
            throw fields.invalid("pinned_notice");
        // Trimming comes before the cut, so blanks at the start don't use up the 500 characters. A
        // longer text is shortened, not refused.
        changed.pinnedNotice = notice.is_string()
                                   ? toQString(notice.get<std::string>()).trimmed().left(500)
                                   : QString();
        // Set for a cleared notice as well, so that the clearing reaches the IM side too.
        change.notification = changed.pinnedNotice;
    }
    if (const auto policy = fields.optionalText("join_policy", 16)) {
        if (*policy != QLatin1String("open") && *policy != QLatin1String("approval"))
            throw fields.invalid("join_policy");
        changed.joinPolicy = *policy;
    }
    // The version rises by one per request, however many fields it changes, and even if it changes
    // none.
    changed.version += 1;
    m.world.social.groups.update(changed);
    GroupMirror(m.world, m.im).changeInfo(changed, change, changed.ownerUserId);
    return Reply::data(chatGroupDetailJson(m.world, changed, changed.ownerUserId, m.now()));
}

// `minutes` from now (0 lifts the mute, at most 30 days), or `until`: an
// ISO-8601 time with its offset, in the future, however far (a mute until
// 2099 is how a lasting one looks).
std::optional<qint64> controlMuteUntil(const Json &body, qint64 now)
{
    if (const auto until = body.find("until"); until != body.end()) {
        const QDateTime time =
            until->is_string()
                ? QDateTime::fromString(toQString(until->get<std::string>()), Qt::ISODateWithMs)
                : QDateTime();
        // ISO text without an offset is parsed as local time, and its meaning would then depend on
        // the machine's zone: "2099-01-01T00:00:00" is refused, "2099-01-01T00:00:00Z" is
        // accepted. Sending `minutes` as well is refused, as the two could disagree.
        if (!time.isValid() || time.timeSpec() == Qt::LocalTime ||
            time.toMSecsSinceEpoch() <= now || body.contains("minutes"))
            throw Fields(body).invalid("until");
        return time.toMSecsSinceEpoch();
    }
    const auto minutes = body.find("minutes");
    // The upper limit is 43 200 minutes. The type test has to come before get<qint64>(), which
    // throws on a string.
    if (minutes == body.end() || !minutes->is_number_integer() || minutes->get<qint64>() < 0 ||
        minutes->get<qint64>() > 30 * 24 * 60)
        throw Fields(body).invalid("minutes");
    // The product is 64-bit because kMinute is: 43 200 minutes are 2 592 000 000 ms, more than a
    // 32-bit int holds. 10 minutes give now + 600 000, and 0 gives no mute at all.
    const qint64 span = minutes->get<qint64>() * kMinute;
    return span > 0 ? std::optional<qint64>(now + span) : std::nullopt;
}

Reply muteMember(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const ChatGroupRecord target = group(m, route);
    const auto user = m.world.users.byPhone(route.params.value(1));
    // An unknown phone leaves `member` empty, so it ends in the same "not found" as an account
    // outside the group.
    auto member =
        user ? m.world.social.groups.member(target.id, user->id) : std::optional<ChatGroupMember>();
    if (!member || !member->isActive() || member->isOwner())
        throw ApiError::notFound(QStringLiteral("该账号不是可禁言的群成员"));
    // A bad time throws here, before the member is saved or the IM side is told.
    member->muteUntil = controlMuteUntil(body, m.now());
    member->version += 1;
    m.world.social.groups.saveMember(*member);
    GroupMirror(m.world, m.im).setMute(target, member->userId, member->muteUntil);
    return Reply::data(chatGroupMemberJson(m.world, *member, m.now()));
}

Reply applyToJoin(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const ChatGroupRecord target = group(m, route);
    const UserRecord applicant = controlAccount(m, body, "phone");
    const auto member = m.world.social.groups.member(target.id, applicant.id);
    // A former member whose membership has ended may apply again; only an active one, or one with
    // an application still pending, is refused.
    if ((member && member->isActive()) ||
        m.world.social.joinApplications.pendingOf(target.id, applicant.id))
        throw stateConflict(QStringLiteral("该账号已在群中或已在申请"));
    const JoinApplication application = m.world.social.joinApplications.add(
        target.id, applicant.id, Fields(body).optionalText("message", 100).value_or(QString()),
        QStringLiteral("self"), std::nullopt, m.now());
    // One event goes to each active member who may manage the group; ordinary members hear nothing
    // of the application.
    for (const ChatGroupMember &manager : m.world.social.groups.activeMembers(target.id)) {
        if (manager.isManager())
            m.world.socialEvents.add(manager.userId, QStringLiteral("group.application"),
                                     QStringLiteral("group_notices"), target.id, true, m.now());
    }
    return Reply::data(joinApplicationJson(m.world, application));
}

// The owner removes a member, or the member leaves ("how": "left").
Reply endMemberRoute(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const ChatGroupRecord target = group(m, route);
    const UserRecord user = controlAccount(m, body, "phone");
    const QString how = Fields(body).optionalText("how", 16).value_or(QStringLiteral("removed"));
    if (how != QLatin1String("removed") && how != QLatin1String("left"))
        throw Fields(body).invalid("how");
    const auto member = m.world.social.groups.member(target.id, user.id);
    // The owner can neither leave nor be removed this way; a group ends through dissolveGroup.
    if (!member || !member->isActive() || member->isOwner())
        throw ApiError::notFound(QStringLiteral("该账号不是可移出的群成员"));
    GroupMirror mirror(m.world, m.im);
    // The last account passed is the one who acts: the member when leaving, the group's owner when
    // removing. It must fit the kind of ending chosen beside it.
    endMembership(m.world, mirror, target, *member,
                  how == QLatin1String("left") ? MembershipEnd::left : MembershipEnd::removed,
                  how == QLatin1String("left") ? user.id : target.ownerUserId, m.now());
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = target.id;
    data["user_id"] = user.id;
    data["status"] = toStdString(how);
    return Reply::data(data);
}

// The owner dissolves the group.
Reply dissolveGroup(EndpointContext &m, const RouteContext &route)
{
    // No field of the body is used; it is parsed only so that an unsuitable one is refused before
    // the group is touched.
    jsonObjectBody(route.request);
    ChatGroupRecord target = group(m, route);
    // The commit comes after the call to the IM side, so if that call throws, the commit isn't
    // reached.
    Database::Transaction transaction(m.world.db());
    target.status = QStringLiteral("dissolved");
    target.version += 1;
    m.world.social.groups.update(target);
    GroupMirror(m.world, m.im).dissolve(target, target.ownerUserId);
    transaction.commit();
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = target.id;
    data["status"] = "dissolved";
    return Reply::data(data);
}

// How the group's IM side takes management changes from now on.
Reply setManagementSync(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const ChatGroupRecord target = group(m, route);
    const QString mode = Fields(body).text("mode", 16);
    // "normal" is the starting value, so the last branch only has to reject other words; an
    // unknown mode throws before setSync and leaves the present one in force.
    ManagementSync sync = ManagementSync::normal;
    if (mode == QLatin1String("hold"))
        sync = ManagementSync::hold;
    else if (mode == QLatin1String("fail"))
        sync = ManagementSync::fail;
    else if (mode != QLatin1String("normal"))
        throw Fields(body).invalid("mode");
    m.world.social.managementChanges.setSync(target.id, sync);
    return Reply::data(OrderedJson{{"chat_group_id", target.id}, {"mode", toStdString(mode)}});
}

// A text from one account to another or into a group, as if typed there.
Reply sendMessage(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const UserRecord from = controlAccount(m, body, "from_phone");
    const QString text = fields.text("text", 2000);
    SimOutgoingMessage message;
    message.sender = from.imUserId;
    message.elements = Json::array({simTextElement(text)});
    const bool toGroup = fields.has("chat_group_id");
    // Equal flags mean both targets or neither, and both cases are refused: exactly one has to be
    // given.
    if (toGroup == fields.has("to_phone"))
        throw ApiError::invalidParameter(QStringLiteral("需要 to_phone 或 chat_group_id 之一"));
    if (toGroup) {
        const auto found = body.find("chat_group_id");
        // The id may come as a number or as text, 12 or "12". Any other type becomes 0 and fails
        // the test below.
        const qint64 groupId =
            found->is_number_integer()
                ? found->get<qint64>()
                : (found->is_string() ? pathId(toQString(found->get<std::string>())) : 0);
        if (groupId <= 0)
            throw fields.invalid("chat_group_id");
        const auto target = m.world.social.groups.find(groupId);
        // Beyond being active, the group must be confirmed on the provider's side, since the
        // message is addressed by its provider id.
        if (!target || !target->isActive() || !target->providerConfirmed)
            throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
        const auto member = m.world.social.groups.member(target->id, from.id);
        if (!member || !member->isActive())
            throw forbidden(QStringLiteral("发送者不是该群成员"));
        message.groupId = target->providerGroupId;
        // Mentioning everyone is a special tag in the same list that holds the IM ids of the
        // accounts mentioned, so both kinds can go out in one message.
        if (body.contains("at_all") && fields.flag("at_all"))
            message.atUserList.append(V2TIM_AT_ALL_TAG);
        if (fields.has("at_phones")) {
            for (const Json &phone : fields.array("at_phones", 20)) {
                // A value that isn't text counts as an unknown phone. One such entry fails the
                // request before anything is sent, so no message goes out with part of its
                // mentions.
                const auto user = phone.is_string()
                                      ? m.world.users.byPhone(toQString(phone.get<std::string>()))
                                      : std::nullopt;
                if (!user)
                    throw fields.invalid("at_phones");
                message.atUserList.append(user->imUserId);
            }
        }
    } else {
        const UserRecord to = controlAccount(m, body, "to_phone");
        if (to.id == from.id)
            throw fields.invalid("to_phone");
        message.receiver = to.imUserId;
    }
    // The IM service has the last word: a non-zero code becomes a state conflict carrying its
    // description.
    const SimReply sent = m.im.sendMessageAs(message);
    if (sent.code != 0)
        throw stateConflict(QStringLiteral("IM 服务拒绝了消息：%1").arg(sent.desc));
    // The IM reply and the endpoint reply use different JSON types, so the data passes from one to
    // the other as text.
    return Reply::data(OrderedJson::parse(sent.data.dump()));
}

// The target, event and read time are left unset, so the notice starts unread and noticeJson shows
// those fields as null.
Reply addNotice(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    SystemNotice notice;
    notice.userId = controlAccount(m, body, "phone").id;
    notice.type = QStringLiteral("system");
    notice.title = Fields(body).text("title", 64);
    notice.summary = Fields(body).text("summary", 500);
    notice.createdAt = m.now();
    const qint64 id = m.world.social.notices.add(notice);
    return Reply::data(OrderedJson{{"id", id}});
}
} // namespace

// The routes need no session: none of the handlers reads the caller's identity, and accounts come
// from phones in the body or path. Each closure copies the pointer to the context, which must
// therefore outlive the router.
void addSocialControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/friend-requests"), Access::Public,
               [m](const RouteContext &r) { return sendFriendRequest(*m, r); });
    router.add("POST", QStringLiteral("/control/friendships/end"), Access::Public,
               [m](const RouteContext &r) { return endFriendshipRoute(*m, r); });
    router.add("PATCH", QStringLiteral("/control/chat-groups/{id}"), Access::Public,
               [m](const RouteContext &r) { return changeGroup(*m, r); });
    router.add("PUT", QStringLiteral("/control/chat-groups/{id}/mutes/{phone}"), Access::Public,
               [m](const RouteContext &r) { return muteMember(*m, r); });
    router.add("POST", QStringLiteral("/control/chat-groups/{id}/join-applications"),
               Access::Public, [m](const RouteContext &r) { return applyToJoin(*m, r); });
    router.add("POST", QStringLiteral("/control/chat-groups/{id}/member-removals"), Access::Public,
               [m](const RouteContext &r) { return endMemberRoute(*m, r); });
    router.add("POST", QStringLiteral("/control/chat-groups/{id}/dissolution"), Access::Public,
               [m](const RouteContext &r) { return dissolveGroup(*m, r); });
    router.add("PUT", QStringLiteral("/control/chat-groups/{id}/management-sync"), Access::Public,
               [m](const RouteContext &r) { return setManagementSync(*m, r); });
    router.add("POST", QStringLiteral("/control/messages"), Access::Public,
               [m](const RouteContext &r) { return sendMessage(*m, r); });
    router.add("POST", QStringLiteral("/control/system-notices"), Access::Public,
               [m](const RouteContext &r) { return addNotice(*m, r); });
}

} // namespace orvat::standin

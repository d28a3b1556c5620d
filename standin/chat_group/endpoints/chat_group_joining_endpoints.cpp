/*
 * Handles an account's way into and out of a chat group, from joining, applying or redeeming an
 * invite code to leaving, being decided on by a manager, and the owner's dissolving of the group.
 * A direct request and a redeemed code both end in join, which either admits the account or files
 * an application for decideJoinApplication to settle later. The handlers that write check their
 * input and the caller's standing first, then do the store work in one transaction and commit
 * last. Where an IdempotentRequest is used, its answer is recorded inside that same transaction,
 * so the change and the remembered reply belong together.
 */
#include "http/endpoint_context.h"
#include "framework/crypto/secure_random.h"
#include "http/json_body.h"
#include "chat_group/chat_group_json.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "chat_group/group_membership.h"
#include "chat_group/group_mirror.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"

namespace orvat::standin {

namespace {
constexpr int kApplicationPage = 50;
// Compared with QString::size(), which counts UTF-16 units: a character outside the basic plane,
// such as most emoji, uses two of the 100.
constexpr qsizetype kMaxApplicationMessage = 100;
// Both bounds are themselves allowed, since integerIn refuses only what lies below the minimum or
// above the maximum. The longest life is 7 * 24 * 3600 = 604800 seconds.
constexpr qint64 kMinCodeSeconds = 60;
constexpr qint64 kMaxCodeSeconds = 7 * 24 * 3600;
constexpr qint64 kMaxCodeUses = 1000;
constexpr qsizetype kMaxInviteCode = 64;

// The application_id key is present in the answer either way; without an application it holds JSON
// null.
OrderedJson membershipJson(qint64 groupId, const QString &status,
                           std::optional<qint64> applicationId)
{
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = groupId;
    data["membership_status"] = toStdString(status);
    data["application_id"] = applicationId ? OrderedJson(*applicationId) : OrderedJson();
    return data;
}

// A missing field and an explicit null both give nullopt, which the callers turn into an empty
// message. Text made only of spaces comes back as an empty string, and a value of another type is
// refused.
std::optional<QString> applicationMessageOf(const Json &body)
{
    // The contains test has to come first: operator[] on a const Json must not be given a key that
    // is absent.
    if (!body.contains("application_message") || body["application_message"].is_null())
        return std::nullopt;
    const Json &value = body["application_message"];
    if (!value.is_string())
        throw Fields(body).invalid("application_message");
    const QString text = toQString(value.get<std::string>()).trimmed();
    // Measured after trimming, so spaces around the text do not count towards the limit.
    if (text.size() > kMaxApplicationMessage)
        throw ApiError::invalidParameter(QStringLiteral("申请理由最多 100 字"));
    return text;
}

// Adds one event for each active member that counts as a manager. join calls it after the
// application is stored, still inside the caller's transaction.
void tellManagers(World &world, const ChatGroupRecord &group, qint64 now)
{
    for (const ChatGroupMember &member : world.social.groups.activeMembers(group.id)) {
        if (member.isManager())
            world.socialEvents.add(member.userId, QStringLiteral("group.application"),
                                   QStringLiteral("group_notices"), group.id, true, now);
    }
}

// Joins an open group at once; asks to join one that takes applications.
// Answers where the account stands now.
OrderedJson join(EndpointContext &m, const ChatGroupRecord &group, qint64 userId,
                 qint64 operatorUserId, const QString &message)
{
    // An account that is already in gets its standing back with no write and no room check, which
    // makes repeating the request harmless.
    const auto member = m.world.social.groups.member(group.id, userId);
    if (member && member->isActive())
        return membershipJson(group.id, QStringLiteral("active"), std::nullopt);
    // Looked up before the join policy: an applicant whose group has since become open still gets
    // the pending answer and must withdraw first to enter directly. The message of the repeated
    // request is dropped.
    if (const auto pending = m.world.social.joinApplications.pendingOf(group.id, userId))
        return membershipJson(group.id, QStringLiteral("pending"), pending->id);
    // Any policy other than "open" falls through to an application.
    if (group.joinPolicy == QLatin1String("open")) {
        // Room for one more is asked for only on the way to an actual admission. An application is
        // filed without this check, and decideJoinApplication makes it on approval.
        requireRoom(m.world, group, 1);
        GroupMirror mirror(m.world, m.im);
        admitMember(m.world, mirror, group, userId, operatorUserId, m.now());
        return membershipJson(group.id, QStringLiteral("active"), std::nullopt);
    }
    // operatorUserId plays no part on this branch, so an application that came through an invite
    // code is stored just like a direct one.
    const JoinApplication application = m.world.social.joinApplications.add(
        group.id, userId, message, QStringLiteral("self"), std::nullopt, m.now());
    tellManagers(m.world, group, m.now());
    return membershipJson(group.id, QStringLiteral("pending"), application.id);
}

// Needs no idempotency record, because join answers a repeat with the membership or application
// that already exists. The account acts for itself and is therefore passed as both user and
// operator.
Reply requestMembership(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const Json body = optionalJsonObjectBody(route.request);
    const QString message = applicationMessageOf(body).value_or(QString());
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    // Spans all of join, so that an application and the notices to the managers are committed
    // together; an error thrown in join skips the commit.
    Database::Transaction transaction(m.world.db());
    const OrderedJson data = join(m, group, userId, userId, message);
    transaction.commit();
    return Reply::data(data);
}

// Withdraws a pending application, or leaves (the owner cannot).
Reply endMembershipRoute(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    Database::Transaction transaction(m.world.db());
    // Stays "none" for a member who leaves and becomes "canceled" for an applicant who withdraws.
    QString status = QStringLiteral("none");
    // A pending application takes precedence: while there is one, the request withdraws it and the
    // membership is not looked at.
    if (const auto pending = m.world.social.joinApplications.pendingOf(groupId, userId)) {
        status = QStringLiteral("canceled");
        m.world.social.joinApplications.setStatus(pending->id, QStringLiteral("canceled"), m.now());
        // Settles the invitation side under the application's id with the same status, so the two
        // records do not disagree.
        m.world.social.invitations.settleApplication(pending->id, QStringLiteral("canceled"),
                                                     m.now());
    } else {
        const auto member = m.world.social.groups.member(groupId, userId);
        if (!member || !member->isActive())
            throw ApiError::notFound(QStringLiteral("你不在该群聊中"));
        // Must come before endMembership, or the group would be left without its owner.
        if (member->isOwner())
            throw stateConflict(QStringLiteral("群主不能退出群聊，请先转让群主或解散群聊"));
        GroupMirror mirror(m.world, m.im);
        endMembership(m.world, mirror, group, *member, MembershipEnd::left, userId, m.now());
    }
    transaction.commit();
    return Reply::data(membershipJson(groupId, status, std::nullopt));
}

// Reads a required whole number with inclusive bounds. Strings, fractions and a value written as
// 60.0 are refused. An unsigned number too large for qint64 turns negative in the conversion, for
// example 18446744073709551615 into -1, and fails the lower bound, which is positive for both
// callers.
qint64 integerIn(const Json &body, const char *key, qint64 min, qint64 max)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer() || it->get<qint64>() < min ||
        it->get<qint64>() > max)
        throw Fields(body).invalid(key);
    return it->get<qint64>();
}

// Draws ten random bytes and maps each to one letter or digit. The alphabet has 32 entries and 256
// is a multiple of 32, so the remainder favours none of them; byte 255 gives 255 % 32 = 31, the
// final "9". Changing the alphabet's length to something that does not divide 256 would skew the
// codes. Capitals matter too, as redeemInviteCode upper-cases its input before hashing.
QString newInviteCode()
{
    static const QByteArray alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString code;
    // The cast to uchar matters where char is signed: a byte above 127 would otherwise be negative
    // and give a negative index.
    for (const char byte : SecureRandom::bytes(10))
        code.append(QLatin1Char(alphabet.at(static_cast<uchar>(byte) % alphabet.size())));
    return code;
}

// The code is handed out once: a retry of the same request learns only that
// it cannot be recovered.
Reply createInviteCode(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const Json body = jsonObjectBody(route.request);
    const qint64 seconds = integerIn(body, "expires_in_seconds", kMinCodeSeconds, kMaxCodeSeconds);
    const qint64 maxUses = integerIn(body, "max_uses", 1, kMaxCodeUses);
    // A retry is answered here, before access is checked again and before a second code could be
    // made.
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    requireManager(m.world, group, userId);

    const QString code = newInviteCode();
    // The record takes the hash and not the code itself, so the readable code exists only in the
    // first reply.
    GroupInviteCode stored;
    stored.codeHash = GroupInviteCodes::hashOf(code);
    stored.groupId = groupId;
    stored.createdByUserId = userId;
    // Times are in milliseconds while the request gives seconds: 3600 becomes 3600000 added to
    // now.
    stored.expiresAt = m.now() + seconds * 1000;
    // The cast loses nothing, since integerIn has already held the value to 1000 at most.
    stored.maxUses = static_cast<int>(maxUses);
    Database::Transaction transaction(m.world.db());
    m.world.social.inviteCodes.add(stored, m.now());
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = groupId;
    data["invite_code"] = toStdString(code);
    data["expires_at"] = isoUtc(stored.expiresAt);
    data["max_uses"] = maxUses;
    data["code_delivery"] = "initial";
    // A copy of the answer with the code blanked out, handed over as the version to remember; data
    // itself stays complete for this reply.
    OrderedJson remembered = data;
    remembered["invite_code"] = nullptr;
    remembered["code_delivery"] = "not_recoverable";
    Reply reply = write.answer(data, remembered, m.now());
    transaction.commit();
    return reply;
}

// Finds the group through the code instead of the path, then goes the same way as a direct
// request. Depending on the group's policy, the outcome is a membership or a pending application.
Reply redeemInviteCode(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const QString code = Fields(body).text("invite_code", kMaxInviteCode);
    const QString message = applicationMessageOf(body).value_or(QString());
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const qint64 userId = route.auth().userId;
    // Lookup is by hash, so the text must be brought to the exact form that was hashed at
    // creation: " abcd2345ef " is looked up as "ABCD2345EF".
    const QString hash = GroupInviteCodes::hashOf(code.trimmed().toUpper());
    const auto stored = m.world.social.inviteCodes.find(hash);
    const auto group =
        stored ? m.world.social.groups.find(stored->groupId) : std::optional<ChatGroupRecord>();
    // An unknown code, one that is no longer usable and one whose group is gone or inactive share
    // a single answer, so the caller cannot tell which it was.
    if (!stored || !stored->isUsableAt(m.now()) || !group || !group->isActive())
        throw ApiError::notFound(QStringLiteral("邀请码无效或已过期"));

    Database::Transaction transaction(m.world.db());
    // Read before join runs, because afterwards a newly admitted account would look as if it had
    // been in all along.
    const auto before = m.world.social.groups.member(group->id, userId);
    const bool alreadyIn = before && before->isActive();
    const OrderedJson data = join(m, *group, userId, stored->createdByUserId, message);
    // An active member who redeems a code does not use it up. For others a use is counted even
    // when join only leaves them with a pending application.
    if (!alreadyIn)
        m.world.social.inviteCodes.countUse(hash);
    Reply reply = write.answer(data, m.now());
    transaction.commit();
    return reply;
}

// Pages through one status at a time, "pending" unless the query says otherwise. The filter and
// paging values are checked before the group is looked up.
Reply joinApplications(const EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const QString status =
        route.request.queryValue(QStringLiteral("status")).value_or(QStringLiteral("pending"));
    static const QStringList statuses{QStringLiteral("pending"), QStringLiteral("approved"),
                                      QStringLiteral("rejected"), QStringLiteral("canceled")};
    if (!statuses.contains(status))
        throw ApiError::invalidParameter(QStringLiteral("查询参数 status 无效"));
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kApplicationPage);
    const qint64 userId = route.auth().userId;
    requireManager(m.world, activeGroup(m.world, groupId, userId), userId);
    const auto page = m.world.social.joinApplications.page(groupId, status, cursor, limit);
    OrderedJson items = OrderedJson::array();
    for (const JoinApplication &application : page.items)
        items.push_back(joinApplicationJson(m.world, application));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // The id of the last item on this page, sent as text, is the cursor for the next one. Without
    // a further page it is null, and last() is not called, which an empty list could not bear.
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().id).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    return Reply::data(data);
}

// "approve" (or "accept") lets the applicant in; "reject" turns it away.
Reply decideJoinApplication(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const qint64 applicationId = pathId(route.params.value(1));
    const Json body = jsonObjectBody(route.request);
    const QString decision = Fields(body).text("decision", 16);
    const bool approve =
        decision == QLatin1String("approve") || decision == QLatin1String("accept");
    if (!approve && decision != QLatin1String("reject"))
        throw Fields(body).invalid("decision");
    // Has to precede the checks below: once the first call has decided the application, a retry
    // would otherwise run into the conflict for one already handled.
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    requireManager(m.world, group, userId);
    const auto application = m.world.social.joinApplications.find(applicationId);
    // An application of another group is answered like one that does not exist, so the id alone
    // does not reveal it.
    if (!application || application->groupId != groupId)
        throw ApiError::notFound(QStringLiteral("入群申请不存在"));
    if (!application->isPending())
        throw stateConflict(QStringLiteral("申请已处理或已失效"));

    Database::Transaction transaction(m.world.db());
    // Approval takes the same steps as joining an open group, with the applicant as the member and
    // the deciding manager as the operator. Room is checked now because it was not when the
    // application was filed.
    if (approve) {
        requireRoom(m.world, group, 1);
        GroupMirror mirror(m.world, m.im);
        admitMember(m.world, mirror, group, application->userId, userId, m.now());
    } else {
        m.world.social.joinApplications.setStatus(applicationId, QStringLiteral("rejected"),
                                                  m.now());
        m.world.social.invitations.settleApplication(applicationId, QStringLiteral("rejected"),
                                                     m.now());
    }
    // The review goes with the answer: a client places the decided notice by it.
    OrderedJson decided =
        joinApplicationJson(m.world, *m.world.social.joinApplications.find(applicationId));
    // The application was read back after the decision, so its JSON shows the new state; the time
    // and the reviewer are set from this request.
    decided["reviewed_at"] = isoUtc(m.now());
    decided["reviewed_by_user_id"] = userId;
    Reply reply = write.answer(decided, m.now());
    transaction.commit();
    return reply;
}

// Dissolving needs the token the owner's detail carries.
Reply dissolve(EndpointContext &m, const RouteContext &route)
{
    const qint64 groupId = pathId(route.params.value(0));
    const Json body = jsonObjectBody(route.request);
    const QString token = Fields(body).text("confirmation_token", 128);
    // Replayed before activeGroup, since a retry after success would find the group already
    // dissolved.
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const qint64 userId = route.auth().userId;
    ChatGroupRecord group = activeGroup(m.world, groupId, userId);
    requireOwner(m.world, group, userId);
    // Compared with the token stored on the group, so a confirmation based on outdated details
    // ends in a conflict and changes nothing.
    if (token != group.dissolutionToken)
        throw stateConflict(QStringLiteral("解散确认已失效，请刷新后重试"));

    Database::Transaction transaction(m.world.db());
    // The record is marked and saved before the mirror is told, so the mirror receives the group
    // in its dissolved state.
    group.status = QStringLiteral("dissolved");
    group.version += 1;
    m.world.social.groups.update(group);
    GroupMirror(m.world, m.im).dissolve(group, userId);
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = groupId;
    data["status"] = "dissolved";
    Reply reply = write.answer(data, m.now());
    transaction.commit();
    return reply;
}
} // namespace

// The position of a placeholder in the pattern is the index its handler reads: {id} is
// params.value(0), {applicationId} is params.value(1).
void addChatGroupJoiningRoutes(Router &router, EndpointContext &context)
{
    // The handlers keep a copy of this pointer, so context has to outlive the router that calls
    // them.
    EndpointContext *m = &context;
    const auto group = QStringLiteral("/api/v1/chat-groups/{id}");
    router.add("PUT", group + QStringLiteral("/membership"), Access::SignedIn,
               [m](const RouteContext &r) { return requestMembership(*m, r); });
    router.add("DELETE", group + QStringLiteral("/membership"), Access::SignedIn,
               [m](const RouteContext &r) { return endMembershipRoute(*m, r); });
    router.add("GET", group + QStringLiteral("/join-applications"), Access::SignedIn,
               [m](const RouteContext &r) { return joinApplications(*m, r); });
    router.add("POST", group + QStringLiteral("/join-applications/{applicationId}/decisions"),
               Access::SignedIn,
               [m](const RouteContext &r) { return decideJoinApplication(*m, r); });
    // These three are spelled with "_" by the service.
    router.add("POST", QStringLiteral("/api/v1/chat_groups/{id}/invite_codes"), Access::SignedIn,
               [m](const RouteContext &r) { return createInviteCode(*m, r); });
    // Carries no group id, as the stored code names its group.
    router.add("POST", QStringLiteral("/api/v1/chat_group_invite_codes/redemptions"),
               Access::SignedIn, [m](const RouteContext &r) { return redeemInviteCode(*m, r); });
    router.add("POST", QStringLiteral("/api/v1/chat_groups/{id}/dissolutions"), Access::SignedIn,
               [m](const RouteContext &r) { return dissolve(*m, r); });
}

} // namespace orvat::standin

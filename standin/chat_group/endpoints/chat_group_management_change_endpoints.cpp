/*
 * Lets a group's owner hand over ownership or change a member's role, and tracks how far the IM
 * side has followed. submit changes the group's own records at once and stores a ManagementChange,
 * which goes from "pending" to "completed" or "needs_attention" as syncToIm makes its attempt. No
 * timer drives this here: later reads and retries call catchUp, which moves a pending change on
 * when it can. A new change is refused while the group still has an open one, so changes reach the
 * IM side one after another.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "chat_group/group_mirror.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"

#include <memory>

namespace orvat::standin {

namespace {

// The change's own id goes out as text, while the group and user ids stay numbers. Who requested
// it is not part of the answer.
OrderedJson changeJson(const ManagementChange &change)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = QString::number(change.id).toStdString();
    json["chat_group_id"] = change.groupId;
    json["target_user_id"] = change.targetUserId;
    json["member_version"] = change.memberVersion;
    json["action"] = toStdString(change.action);
    json["status"] = toStdString(change.status);
    json["attempts"] = change.attempts;
    json["created_at"] = isoUtc(change.createdAt);
    json["updated_at"] = isoUtc(change.updatedAt);
    return json;
}

// A user id sent as a number or as its decimal text.
qint64 userIdField(const Json &body, const char *key)
{
    // Both 42 and "42" are accepted. A missing key, zero or a negative number, a fraction and
    // unreadable text all end in the same error naming the field.
    const auto found = body.find(key);
    if (found != body.end()) {
        if (found->is_number_integer() && found->get<qint64>() > 0)
            return found->get<qint64>();
        if (found->is_string()) {
            // pathId reports bad text with an error of its own; catching it lets the code fall
            // through to the error that names this body field.
            try {
                return pathId(toQString(found->get<std::string>()));
            } catch (const ApiError &) {
            }
        }
    }
    throw Fields(body).invalid(key);
}

// Keeps no progress of its own between requests: the state of a change lives in its stored record,
// so any of the handlers can pick up where another stopped.
class ManagementChangeRoutes
{
public:
    explicit ManagementChangeRoutes(EndpointContext &context)
        : m(context)
    {}

    // Owners only. The group side changes at once; the IM side as it takes it.
    Reply submit(const RouteContext &route)
    {
        const qint64 groupId = pathId(route.params.value(0));
        const Json body = jsonObjectBody(route.request);
        // A field outside these three refuses the whole request, so a misspelt name is not
        // silently ignored.
        for (const auto &[key, value] : body.items()) {
            if (key != "target_user_id" && key != "member_version" && key != "action")
                throw Fields(body).invalid(key.c_str());
        }
        const qint64 targetUserId = userIdField(body, "target_user_id");
        const auto version = body.find("member_version");
        if (version == body.end() || !version->is_number_integer() || version->get<qint64>() < 1)
            throw Fields(body).invalid("member_version");
        const QString action = Fields(body).text("action", 16);
        // "owner" is not an action, because giving ownership alters two members and the group and
        // therefore has its own branch under "transfer".
        if (action != QLatin1String("transfer") && action != QLatin1String("admin") &&
            action != QLatin1String("member"))
            throw Fields(body).invalid("action");

        // Must come before requireOwner: after a successful transfer the caller is a plain member,
        // and a retry of that same request would be refused.
        IdempotentRequest write(m.world, route);
        if (auto replay = write.replay())
            return *replay;
        const qint64 userId = route.auth().userId;
        const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
        ChatGroupMember owner = requireOwner(m.world, group, userId);
        auto target = m.world.social.groups.member(groupId, targetUserId);
        if (!target || !target->isActive())
            throw ApiError::notFound(QStringLiteral("该成员不在群中"));
        if (targetUserId == userId)
            throw forbidden(QStringLiteral("不能对自己执行此操作"));
        // The client states the version it last saw. If it sent 3 and the record is at 4, someone
        // has changed the member since, and the request ends in a conflict.
        if (target->version != version->get<qint64>())
            throw versionConflict(QStringLiteral("成员信息已变化，请刷新后重试"));
        // Holds the group to one open change, so that a second one cannot overtake the first on
        // its way to the IM side.
        if (m.world.social.managementChanges.openOf(groupId))
            throw stateConflict(QStringLiteral("上一项群管理变更尚未完成"));

        Database::Transaction transaction(m.world.db());
        // A transfer has to keep three places in step: the target's role, the former owner's role
        // and the owner noted on the group. Both members' versions rise, which makes earlier views
        // of either one stale.
        if (action == QLatin1String("transfer")) {
            target->role = QStringLiteral("owner");
            owner.role = QStringLiteral("member");
            owner.version += 1;
            m.world.social.groups.saveMember(owner);
            m.world.social.groups.setOwner(groupId, targetUserId);
        } else {
            // The remaining actions, "admin" and "member", are themselves the names of the roles.
            target->role = action;
        }
        target->version += 1;
        m.world.social.groups.saveMember(*target);

        ManagementChange change;
        change.groupId = groupId;
        change.requestedBy = userId;
        change.targetUserId = targetUserId;
        // Keeps the version the client sent, not the raised one: with 3 in the request, the change
        // says 3 while the member is now at 4.
        change.memberVersion = version->get<qint64>();
        change.action = action;
        change.status = QStringLiteral("pending");
        change.createdAt = m.now();
        change.updatedAt = m.now();
        // Taken back from the store because the later steps work with the stored record, including
        // the id that the reply shows.
        change = m.world.social.managementChanges.add(change);
        recordEvent(groupId, targetUserId, action);
        // The first attempt may return without doing anything, when sync is on hold or the delay
        // has not passed. The reply then says "pending" and a later read carries on.
        syncToIm(group, change);
        Reply reply = write.answer(changeJson(change), m.now());
        transaction.commit();
        return reply;
    }

    // The group's open change, or {"status": "idle"}, for its members.
    Reply pending(const RouteContext &route)
    {
        const qint64 groupId = pathId(route.params.value(0));
        const qint64 userId = route.auth().userId;
        const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
        requireMember(m.world, group, userId);
        auto change = m.world.social.managementChanges.openOf(groupId);
        if (change)
            catchUp(group, *change);
        // Asked again after catchUp, which may just have closed the change. The caller then sees
        // "idle", and the finished record can still be read by its id.
        if (!change || !change->isOpen()) {
            OrderedJson idle = OrderedJson::object();
            idle["chat_group_id"] = groupId;
            idle["status"] = "idle";
            return Reply::data(idle);
        }
        return Reply::data(changeJson(*change));
    }

    // Reading a change can also move it on, so this GET may write to the store and call the IM
    // side.
    Reply one(const RouteContext &route)
    {
        const ChatGroupRecord group = memberGroup(route);
        ManagementChange change = changeOf(group, route);
        catchUp(group, change);
        return Reply::data(changeJson(change));
    }

    // The owner asks the IM side again; a change that is not stuck is answered as it is.
    Reply retry(const RouteContext &route)
    {
        const qint64 groupId = pathId(route.params.value(0));
        const qint64 userId = route.auth().userId;
        const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
        requireOwner(m.world, group, userId);
        ManagementChange change = changeOf(group, route);
        // Saved as "pending" before the attempt, because syncToIm can return without saving
        // anything, and the change would then stay "needs_attention" in the store. createdAt is
        // left alone, so the delay still counts from the first request.
        if (change.status == QLatin1String("needs_attention")) {
            change.status = QStringLiteral("pending");
            change.updatedAt = m.now();
            m.world.social.managementChanges.update(change);
            syncToIm(group, change);
        } else {
            catchUp(group, change);
        }
        return Reply::data(changeJson(change));
    }

private:
    ChatGroupRecord memberGroup(const RouteContext &route) const
    {
        const qint64 groupId = pathId(route.params.value(0));
        const qint64 userId = route.auth().userId;
        const ChatGroupRecord group = activeGroup(m.world, groupId, userId);
        requireMember(m.world, group, userId);
        return group;
    }

    // A change of another group is answered like an unknown one. The result is a copy, so whoever
    // alters it must save it through update.
    ManagementChange changeOf(const ChatGroupRecord &group, const RouteContext &route) const
    {
        const auto change = m.world.social.managementChanges.find(pathId(route.params.value(1)));
        if (!change || change->groupId != group.id)
            throw ApiError::notFound(QStringLiteral("群管理变更不存在"));
        return *change;
    }

    // A pending change completes once the IM side takes changes again.
    void catchUp(const ChatGroupRecord &group, ManagementChange &change)
    {
        // Acts only under normal sync. In any state other than hold, an attempt would mark the
        // change "needs_attention", and a mere read should not cause that.
        if (change.status == QLatin1String("pending") &&
            m.world.social.managementChanges.syncOf(group.id) == ManagementSync::normal)
            syncToIm(group, change);
    }

    // The target hears of its new role (the owner's own demotion in a
    // transfer is its own doing).
    void recordEvent(qint64 groupId, qint64 targetUserId, const QString &action)
    {
        // Both giving and taking away the administrator role are announced as "group.admin".
        const QString type = action == QLatin1String("transfer") ? QStringLiteral("group.transfer")
                                                                 : QStringLiteral("group.admin");
        m.world.socialEvents.add(targetUserId, type, QStringLiteral("group_detail"), groupId, true,
                                 m.now());
    }

    // One attempt at the IM side of a pending change, as the group's sync allows.
    void syncToIm(const ChatGroupRecord &group, ManagementChange &change)
    {
        // On hold, or before the delay has passed under normal sync, the change is left untouched
        // and no attempt is counted. If the delay were 2000 ms, a change created at 10000 would be
        // tried from 12000 on.
        const ManagementSync sync = m.world.social.managementChanges.syncOf(group.id);
        if (sync == ManagementSync::hold || (sync == ManagementSync::normal &&
                                             m.now() < change.createdAt + kManagementImSyncDelayMs))
            return;
        change.attempts += 1;
        // Stays false for any sync state other than normal that gets this far, so the attempt
        // counts as failed without the mirror being called.
        bool taken = false;
        if (sync == ManagementSync::normal) {
            GroupMirror mirror(m.world, m.im);
            taken =
                change.action == QLatin1String("transfer")
                    ? mirror.transferOwner(group, change.targetUserId, change.requestedBy)
                    : mirror.setRole(group, change.targetUserId, change.action, change.requestedBy);
        }
        // A failed attempt leaves "pending", and since catchUp looks only at pending changes,
        // nothing more happens until the owner calls retry.
        change.status = taken ? QStringLiteral("completed") : QStringLiteral("needs_attention");
        change.updatedAt = m.now();
        m.world.social.managementChanges.update(change);
    }

    EndpointContext &m;
};

} // namespace

void addChatGroupManagementChangeRoutes(Router &router, EndpointContext &context)
{
    // Each handler holds a share of this object, which keeps it alive as long as one of them
    // exists. The context inside is a plain reference and must outlive them all.
    auto routes = std::make_shared<ManagementChangeRoutes>(context);
    const auto base = QStringLiteral("/api/v1/chat-groups/{id}/management-changes");
    router.add("POST", base, Access::SignedIn,
               [routes](const RouteContext &r) { return routes->submit(r); });
    // Before the route by id, which would take "pending" for one.
    router.add("GET", base + QStringLiteral("/pending"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->pending(r); });
    router.add("GET", base + QStringLiteral("/{changeId}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->one(r); });
    router.add("POST", base + QStringLiteral("/{changeId}/retry"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->retry(r); });
}

} // namespace orvat::standin

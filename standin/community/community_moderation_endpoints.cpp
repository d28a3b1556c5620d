/*
 * Serves the moderation work of a community's managers, and control routes that set capabilities
 * and decide cases. Managers hold content directly or work through reported cases; both ways lead
 * to a case at platform_pending, which the control route's decision then moves to confirmed or
 * rejected. The community routes start with requireManager, and the writing ones then look for a
 * stored answer before they test anything the first run would have changed. Both groups of routes
 * work on the same database through CommunityModeration, so they share state without sharing an
 * object.
 */
#include "community_moderation_endpoints.h"

#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "moderation_case_json.h"
#include "http/query_values.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "community_moderation.h"
#include "creator/creator_content_management.h"
#include "creator/creator_manager_delegations.h"

#include <QSet>

namespace orvat::standin {

namespace {

constexpr int kTaskPage = 20;
constexpr qsizetype kNoteMax = 500;

const QSet<QString> &reasonCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("spam"),
        QStringLiteral("harassment"),
        QStringLiteral("pornography"),
        QStringLiteral("violence"),
        QStringLiteral("fraud"),
        QStringLiteral("illegal_content"),
        QStringLiteral("privacy_violation"),
        QStringLiteral("copyright"),
        QStringLiteral("platform_policy"),
        QStringLiteral("other"),
    };
    return codes;
}

// A case as a manager of its community reads it.
OrderedJson managerCaseJson(const ModerationCaseRecord &c)
{
    // The flag is true only for pending, the one status that submit accepts.
    return moderationCaseJson(c, c.status == QLatin1String("pending"));
}

// The default answer: managers of any community may act.
bool managesAny(World &world, qint64 userId)
{
    auto row = world.db().prepare(
        "SELECT 1 FROM content_community_members WHERE user_id = ?1 AND can_manage_content = 1 "
        "LIMIT 1");
    row.bind(1, userId);
    if (row.next())
        return true;
    // A creator's managers act on the creator's communities.
    CreatorManagerDelegations delegations(world.db()); // makes its table when missing
    // Has to come after the object above is made: SQLite cannot prepare a statement that names a
    // table that does not exist yet.
    auto delegated =
        world.db().prepare("SELECT 1 FROM creator_manager_delegations WHERE manager_user_id = ?1 "
                           "AND status = 'active' LIMIT 1");
    delegated.bind(1, userId);
    return delegated.next();
}

OrderedJson capabilityValue(const std::optional<QString> &stored, bool fallback)
{
    // Nothing stored gives the fallback, while a stored null comes back as null. The last argument
    // turns exceptions off, so text that is not JSON gives a discarded value instead of throwing.
    if (!stored)
        return fallback;
    return OrderedJson::parse(stored->toStdString(), nullptr, false);
}

// A reason and its note from a body: a code of the ten, a note of text or
// null (required for "other").
struct BodyReason
{
    QString code;
    std::optional<QString> note;
};

BodyReason reasonOf(const Json &body)
{
    const Fields fields(body);
    BodyReason reason;
    reason.code = fields.text("reason_code", 32);
    if (!reasonCodes().contains(reason.code))
        throw fields.invalid("reason_code");
    reason.note = fields.optionalText("reason_note", kNoteMax);
    // A note of blanks counts as none, so it does not satisfy "other". With "spam" the note may be
    // missing.
    if (reason.code == QLatin1String("other") && (!reason.note || reason.note->trimmed().isEmpty()))
        throw ApiError::invalidParameter(QStringLiteral("请填写处理说明"));
    return reason;
}

class CommunityModerationRoutes
{
public:
    // Making store also creates the override table, so it is there before the first request. The
    // context is kept by reference and has to outlive the routes.
    explicit CommunityModerationRoutes(EndpointContext &context)
        : m(context)
        , store(context.world.db())
    {}

    Reply capabilities(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const auto stored = store.capabilityOverride(userId);
        const bool manager = managesAny(m.world, userId);
        OrderedJson data = OrderedJson::object();
        // A stored override wins over the memberships, one field at a time: an account that
        // manages nothing can read true, and a manager false.
        data["enabled"] = capabilityValue(stored.enabled, manager);
        data["can_hide"] = capabilityValue(stored.canHide, manager);
        return Reply::data(data);
    }

    Reply hold(const RouteContext &route)
    {
        const qint64 userId = route.auth().userId;
        // Rights come before the replay, so an account that has lost them is refused even when it
        // repeats a request that was answered before.
        const CommunityRecord community = requireManager(route, userId);
        IdempotentRequest idempotent(m.world, route);
        // Has to run before the content is looked up. The first run has hidden it, so a retry
        // would get "not found" instead of the first answer.
        if (auto replay = idempotent.replay())
            return *replay;
        const auto stored = store.capabilityOverride(userId);
        // The fallback is true because requireManager has already let the caller through. With an
        // override, only a JSON true passes; false, null and the text "true" are refused.
        if (capabilityValue(stored.canHide, true) != OrderedJson(true))
            throw forbidden(QStringLiteral("新增隐藏暂未开放"));

        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString targetType = fields.text("target_type", 16);
        if (targetType != QLatin1String("post") && targetType != QLatin1String("comment"))
            throw fields.invalid("target_type");
        const auto targetIdValue = body.find("target_id");
        // Only a JSON integer gets through to the conversion below, which would turn 12.5 into 12
        // and throw on the text "12".
        if (targetIdValue == body.end() || !targetIdValue->is_number_integer())
            throw fields.invalid("target_id");
        const qint64 targetId = targetIdValue->get<qint64>();
        const BodyReason reason = reasonOf(body);

        ModerationCaseRecord record;
        record.communityId = community.id;
        record.targetType = targetType;
        record.targetId = targetId;
        if (targetType == QLatin1String("post")) {
            const auto post = m.world.content.posts.find(targetId);
            // Content of another community gets the same answer as content that is missing or not
            // published, so a manager's reach ends at the community in the path.
            if (!post || !post->isPublished() || post->communityId != community.id)
                throw ApiError::notFound(QStringLiteral("内容不存在或已处理"));
            record.authorUserId = post->authorUserId;
            record.title = post->title;
            record.contentPreview = post->content.left(80);
        } else {
            const auto comment = m.world.content.comments.find(targetId);
            // The community of a comment is that of its post, so both have to be found.
            const auto post = comment ? m.world.content.posts.find(comment->postId) : std::nullopt;
            if (!comment || !comment->isVisible() || !post || post->communityId != community.id)
                throw ApiError::notFound(QStringLiteral("内容不存在或已处理"));
            record.authorUserId = comment->authorUserId;
            record.contentPreview = comment->content.left(80);
        }
        if (record.authorUserId == userId)
            throw stateConflict(QStringLiteral("自己的内容请直接删除"));

        // Taken once, so the case, the recorded action and the stored answer carry the same time.
        const qint64 now = m.now();
        // The manager has already acted, so the case skips pending and starts at the status submit
        // would give it, with submittedAt equal to createdAt.
        record.status = QStringLiteral("platform_pending");
        record.reasonCode = reason.code;
        record.reasonNote = reason.note.value_or(QString());
        record.createdAt = now;
        record.submittedAt = now;
        record.holdModerationId = nextHoldId();
        store.hideContent(targetType, targetId);
        const qint64 caseId = m.world.content.moderationCases.add(record);
        CreatorContentManagement(m.world.db())
            .recordAction(targetType, targetId, userId, now, reason.code, reason.note);

        OrderedJson data = OrderedJson::object();
        // Two separate numberings: id is the hold's number from nextHoldId, case_id the id of the
        // case that the report-task routes take.
        data["id"] = *record.holdModerationId;
        data["case_id"] = caseId;
        data["target_type"] = toStdString(targetType);
        data["target_id"] = targetId;
        data["status"] = "platform_pending";
        return idempotent.answer(data, now);
    }

    Reply tasks(const RouteContext &route) const
    {
        const qint64 userId = route.auth().userId;
        const CommunityRecord community = requireManager(route, userId);
        const QString status =
            route.request.queryValue(QStringLiteral("status")).value_or(QString());
        if (status != QLatin1String("pending") && status != QLatin1String("platform_pending") &&
            status != QLatin1String("completed"))
            throw ApiError::invalidParameter(QStringLiteral("查询参数 status 无效"));
        // Community and status are part of the scope, so a cursor made for report-tasks:7:pending
        // does not fit report-tasks:7:completed. Its two values are the created_at and id that
        // ofCommunity pages by.
        const QString scope = QStringLiteral("report-tasks:%1:%2").arg(community.id).arg(status);
        const auto after = m.world.content.cursors.fromQuery(route.request, scope, 2);
        const int limit = queryLimit(route.request, kTaskPage);
        const CommunityModeration::Page page =
            store.ofCommunity(community.id, status, after.value_or(QList<qint64>{}), limit);
        OrderedJson items = OrderedJson::array();
        for (const ModerationCaseRecord &c : page.items)
            items.push_back(managerCaseJson(c));
        OrderedJson data = OrderedJson::object();
        data["items"] = items;
        data["has_more"] = page.hasMore;
        data["next_cursor"] =
            page.hasMore
                ? OrderedJson(toStdString(m.world.content.cursors.encode(scope, page.next)))
                : OrderedJson();
        return Reply::data(data);
    }

    Reply task(const RouteContext &route) const
    {
        const CommunityRecord community = requireManager(route, route.auth().userId);
        return Reply::data(managerCaseJson(caseOf(community, route.params.value(1))));
    }

    Reply submit(const RouteContext &route)
    {
        const CommunityRecord community = requireManager(route, route.auth().userId);
        const ModerationCaseRecord found = caseOf(community, route.params.value(1));
        IdempotentRequest idempotent(m.world, route);
        // Comes before the status check below: the first run moved the case to platform_pending,
        // so a retry would otherwise end in the conflict.
        if (auto replay = idempotent.replay())
            return *replay;
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString action = fields.text("action", 16);
        if (action != QLatin1String("hide") && action != QLatin1String("refer"))
            throw fields.invalid("action");
        reasonOf(body);
        if (found.status != QLatin1String("pending"))
            throw stateConflict(QStringLiteral("该举报已处理，请刷新查看"));
        const qint64 now = m.now();
        // Both actions pass the case on to the platform. "hide" also takes the content down at
        // once, while "refer" leaves it as it is.
        if (action == QLatin1String("hide"))
            store.hideContent(found.targetType, found.targetId);
        store.submit(found.id, action, now);
        // Read again, since found still holds the pending status from before the update.
        return idempotent.answer(managerCaseJson(*m.world.content.moderationCases.find(found.id)),
                                 now);
    }

private:
    CommunityRecord requireManager(const RouteContext &route, qint64 userId) const
    {
        const auto community = m.world.content.communities.find(pathId(route.params.value(0)));
        if (!community)
            throw ApiError::notFound(QStringLiteral("社区不存在"));
        const auto member = m.world.content.communities.member(community->id, userId);
        // The second way in: a delegation that covers this community lets the caller through even
        // without a membership, or with one that lacks canManageContent.
        const bool delegated =
            CreatorManagerDelegations(m.world.db()).managesCommunity(community->id, userId);
        if ((!member || !member->canManageContent) && !delegated)
            throw forbidden(QStringLiteral("仅社区管理员可以处理举报"));
        return *community;
    }

    ModerationCaseRecord caseOf(const CommunityRecord &community, const QString &segment) const
    {
        // The id is looked up across all communities. The second test keeps case 12 of community 8
        // from being reached through community 7, and answers as if it did not exist.
        const auto found = m.world.content.moderationCases.find(pathId(segment));
        if (!found || found->communityId != community.id)
            throw ApiError::notFound(QStringLiteral("举报记录不存在"));
        return *found;
    }

    qint64 nextHoldId() const
    {
        // MAX over no rows, or over NULLs alone, is NULL, which COALESCE turns into 500, so the
        // first hold gets 501 and the next 502. An aggregate gives a row even for an empty table,
        // so next() needs no check.
        auto row = m.world.db().prepare(
            "SELECT COALESCE(MAX(hold_moderation_id), 500) + 1 FROM content_moderation_cases");
        row.next();
        return row.integer(0);
    }

    EndpointContext &m;
    CommunityModeration store;
};

} // namespace

void addCommunityModerationRoutes(Router &router, EndpointContext &context)
{
    // Each handler holds a copy of the shared pointer, which keeps the object alive after this
    // function returns.
    auto routes = std::make_shared<CommunityModerationRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/me/moderation-capabilities"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->capabilities(r); });
    const auto community = QStringLiteral("/api/v2/communities/{id}");
    router.add("POST", community + QStringLiteral("/content-holds"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->hold(r); });
    router.add("GET", community + QStringLiteral("/report-tasks"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->tasks(r); });
    router.add("GET", community + QStringLiteral("/report-tasks/{caseId}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->task(r); });
    router.add("POST", community + QStringLiteral("/report-tasks/{caseId}/submissions"),
               Access::SignedIn, [routes](const RouteContext &r) { return routes->submit(r); });
}

void addCommunityModerationControlRoutes(Router &router, EndpointContext &context)
{
    // These handlers make a CommunityModeration for each request. Its constructor can run again
    // and again because the schema says IF NOT EXISTS.
    router.add("PUT", QStringLiteral("/control/moderation/capabilities"), Access::Public,
               [&context](const RouteContext &route) {
                   const Json body = jsonObjectBody(route.request);
                   const Fields fields(body);
                   const auto user = context.world.users.byPhone(fields.text("phone", 32));
                   if (!user)
                       throw ApiError::notFound(QStringLiteral("账号不存在"));
                   CommunityModeration::CapabilityOverride value;
                   // Kept as JSON text, so false, null or an object can come back as sent. A field
                   // left out stays empty and drops an earlier override, while an explicit null is
                   // stored as the text null.
                   if (const auto enabled = body.find("enabled"); enabled != body.end())
                       value.enabled = QString::fromStdString(enabled->dump());
                   if (const auto canHide = body.find("can_hide"); canHide != body.end())
                       value.canHide = QString::fromStdString(canHide->dump());
                   CommunityModeration(context.world.db()).setCapabilityOverride(user->id, value);
                   OrderedJson data = OrderedJson::object();
                   data["user_id"] = user->id;
                   return Reply::data(data);
               });
    router.add("POST", QStringLiteral("/control/moderation/cases/{id}/decision"), Access::Public,
               [&context](const RouteContext &route) {
                   const Json body = jsonObjectBody(route.request);
                   const Fields fields(body);
                   const auto found =
                       context.world.content.moderationCases.find(pathId(route.params.value(0)));
                   if (!found)
                       throw ApiError::notFound(QStringLiteral("举报记录不存在"));
                   // A case is decided once: after confirmed or rejected, another decision ends
                   // here. So does one on a case that is still pending, which the managers have
                   // not submitted.
                   if (found->status != QLatin1String("platform_pending"))
                       throw stateConflict(QStringLiteral("该案件不在平台审核中"));
                   const QString outcome = fields.text("outcome", 16);
                   const bool restore = fields.has("restore") && fields.flag("restore");
                   CommunityModeration store(context.world.db());
                   const qint64 now = context.now();
                   // The outcome is stored as the case status unchanged, so these words have to
                   // match the ones ofCommunity gathers under "completed".
                   if (outcome == QLatin1String("confirmed")) {
                       store.decide(found->id, outcome, false,
                                    QStringLiteral("经平台审核，内容违反社区规范"), now);
                       store.removeContent(found->targetType, found->targetId);
                   } else if (outcome == QLatin1String("rejected")) {
                       store.decide(found->id, outcome, restore,
                                    QStringLiteral("经平台审核，未发现违规"), now);
                       // Without restore the case still closes as rejected, but content that was
                       // hidden stays hidden.
                       if (restore)
                           store.restoreContent(found->targetType, found->targetId);
                   } else {
                       // Nothing has been written on this path, so an unknown outcome leaves the
                       // case at platform_pending.
                       throw fields.invalid("outcome");
                   }
                   OrderedJson data = OrderedJson::object();
                   data["id"] = found->id;
                   data["status"] = toStdString(outcome);
                   return Reply::data(data);
               });
}

} // namespace orvat::standin

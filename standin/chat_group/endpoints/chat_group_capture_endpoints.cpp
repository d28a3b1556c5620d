/*
 * Takes a member's report of a screenshot or screen recording and turns an accepted one into a
 * custom IM message, posted in the group by the service's notice account. A client first reads the
 * capture context and sends its membership and binding ids back with the report, which is refused
 * if they no longer match. The report route and the control route for notices both end in
 * postNotice and number their events from one in-memory CaptureDesk shared by the handlers. The
 * other control route fills that desk with answers per group, which later reports use up one at a
 * time.
 */
#include "http/endpoint_context.h"
#include "framework/time/iso_date_time.h"
#include "http/json_body.h"
#include "imsdk/sim/im_sim_service.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"

#include <QHash>
#include <QList>
#include <memory>

namespace orvat::standin {

namespace {

// The service's own IM account that posts verified capture notices.
const QString kCaptureNoticeAccount = QStringLiteral("orvat_capture_notice");
// The queue limits are only told to the client in the capture context; no handler here enforces
// them. The protocol version, by contrast, must match exactly in every report.
constexpr int kQueueTtlSeconds = 600;
constexpr int kQueueMaxEvents = 100;
constexpr int kProtocolVersion = 2;

// What the capture routes share: the answers the control scripted for the
// next reports of a group, and the service's event numbers.
struct CaptureDesk
{
    // A missing entry and an empty list mean the same: reports go through the normal checks.
    QHash<qint64, QList<int>> scriptedStatuses; // by group, next first
    // Shared by real reports and control notices, so their "ce_" ids never collide within one
    // desk.
    qint64 nextEventNumber = 1;
};

// Built from the two ids alone: group 7 and user 42 give "gm_7_42". A change of role leaves it as
// it is.
QString membershipIdOf(qint64 groupId, qint64 userId)
{
    return QStringLiteral("gm_%1_%2").arg(groupId).arg(userId);
}

// Holds the IM group id beside the service's id, so group 7 bound to "abc" gives "gb_7_abc", and
// another IM group would give another binding.
QString bindingIdOf(const ChatGroupRecord &group)
{
    return QStringLiteral("gb_%1_%2").arg(group.id).arg(group.providerGroupId);
}

QString isoNow(const EndpointContext &m)
{
    return IsoDateTime::formatUtc(QDateTime::fromMSecsSinceEpoch(m.now(), Qt::UTC));
}

// Posts the notice every member's client shows for a capture by `actor`.
void postNotice(EndpointContext &m, const ChatGroupRecord &group, const UserRecord &actor,
                const QString &eventId, const QString &captureType, const QString &observedAt)
{
    // The user id goes out as text but the group id as a number; clients parse this payload, so
    // keep the types.
    OrderedJson notice = OrderedJson::object();
    notice["orvat_custom_version"] = 1;
    notice["event_type"] = "group.capture.notice";
    notice["chat_group_id"] = group.id;
    notice["provider_group_id"] = toStdString(group.providerGroupId);
    notice["event_id"] = toStdString(eventId);
    OrderedJson who = OrderedJson::object();
    who["user_id"] = toStdString(QString::number(actor.id));
    // The fallback covers a missing nickname only; one that is set but empty is sent as it is.
    who["display_name"] = toStdString(actor.nickname.value_or(QStringLiteral("Sorvane用户")));
    who["public_user_code"] =
        toStdString(actor.sorvHandle.isEmpty() ? QString::number(actor.id) : actor.sorvHandle);
    notice["actor"] = who;
    notice["capture_type"] = toStdString(captureType);
    notice["capture_confidence"] = "official";
    notice["observed_at"] = toStdString(observedAt);
    notice["received_at"] = toStdString(isoNow(m));

    // The notice account is registered when the routes are added, but nothing here joins it to the
    // group; the message goes out marked as sent by administration.
    SimOutgoingMessage message;
    message.sender = kCaptureNoticeAccount;
    message.groupId = group.providerGroupId;
    message.byAdministration = true;
    message.elements = Json::array(
        {simCustomElement(QString::fromUtf8(toJsonBytes(notice)), QStringLiteral("截录屏提醒"))});
    // A refusal by the IM service becomes a conflict, so callers never go on to report success for
    // a notice that was not posted.
    const SimReply sent = m.im.sendMessageAs(message);
    if (sent.code != 0)
        throw stateConflict(QStringLiteral("IM 服务拒绝了截录屏提醒：%1").arg(sent.desc));
}

Reply captureContext(EndpointContext &m, const RouteContext &route)
{
    // Applies the same group and membership checks as reportCapture, and takes both ids from the
    // same helpers, so a client that echoes them passes the comparison there.
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, pathId(route.params.value(0)), userId);
    requireMember(m.world, group, userId);
    OrderedJson data = OrderedJson::object();
    data["enabled"] = true;
    data["chat_group_id"] = group.id;
    data["provider_group_id"] = toStdString(group.providerGroupId);
    data["membership_id"] = toStdString(membershipIdOf(group.id, userId));
    data["im_group_binding_id"] = toStdString(bindingIdOf(group));
    data["trusted_sender_accounts"] = OrderedJson::array({toStdString(kCaptureNoticeAccount)});
    data["queue_ttl_seconds"] = kQueueTtlSeconds;
    data["queue_max_events"] = kQueueMaxEvents;
    return Reply::data(data);
}

// Accepts one report and posts its notice into the group. The key is the
// client's event id, so a resend after a lost answer posts nothing twice.
Reply reportCapture(EndpointContext &m, CaptureDesk &desk, const RouteContext &route)
{
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, pathId(route.params.value(0)), userId);
    requireMember(m.world, group, userId);
    // The replay comes after the membership check but before the script, so a resend of an
    // accepted report gets its earlier answer without using up a scripted status.
    IdempotentRequest idempotent(m.world, route);
    if (auto replay = idempotent.replay())
        return *replay;

    // A reference, so that takeFirst shortens the stored list. With [409, 200] scripted, the first
    // report conflicts, the second goes on to the checks below, and so does the third, as the list
    // is then empty. The status is taken before the body is read, so a malformed report uses one
    // up too.
    QList<int> &scripted = desk.scriptedStatuses[group.id];
    const int status = scripted.isEmpty() ? 200 : scripted.takeFirst();
    if (status == 409)
        throw stateConflict(QStringLiteral("截录屏提醒已不适用于当前成员身份"));
    if (status == 429)
        throw ApiError(429, 42900, QStringLiteral("请求过于频繁，请稍后再试"));

    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    static const QRegularExpression eventIdPattern(QStringLiteral("^[A-Za-z0-9_.:-]{1,128}$"));
    const QString clientEventId = fields.text("client_event_id", eventIdPattern);
    // Ties the idempotency key to the event it stands for. A missing header counts as empty, which
    // cannot match because the pattern asks for at least one character.
    if (route.request.header("idempotency-key").value_or(QByteArray()) != clientEventId.toUtf8())
        throw fields.invalid("client_event_id");
    const QString eventType = fields.text("event_type", 32);
    if (eventType != QLatin1String("screenshot") &&
        eventType != QLatin1String("recording_visible") &&
        eventType != QLatin1String("capture_visible"))
        throw fields.invalid("event_type");
    // A time without a zone is refused, since it names no definite moment; the accepted one is
    // rewritten in UTC for the notice.
    const auto observedAt =
        IsoDateTime::parse(fields.text("observed_at", 64), ZonelessTime::Reject);
    if (!observedAt)
        throw fields.invalid("observed_at");
    if (fields.text("surface", 32) != QLatin1String("group_chat"))
        throw fields.invalid("surface");
    // These values are read just for their checks; neither the notice nor the answer carries them.
    // The cycle id may also be absent or null.
    fields.text("platform", 32);
    fields.text("detector", 64);
    if (fields.has("capture_cycle_id") && !body.at("capture_cycle_id").is_null())
        fields.text("capture_cycle_id", 128);
    // The order of the tests matters: the iterator is used only once the key is found, and the
    // number read only once it is an integer. The text "2" and the fraction 2.0 are both refused.
    const auto version = body.find("protocol_version");
    if (version == body.end() || !version->is_number_integer() ||
        version->get<qint64>() != kProtocolVersion)
        throw fields.invalid("protocol_version");
    // Recomputed from the current group rather than looked up, so ids from another account, group
    // or IM binding give a conflict.
    if (fields.text("expected_membership_id", 128) != membershipIdOf(group.id, userId) ||
        fields.text("expected_im_group_binding_id", 128) != bindingIdOf(group))
        throw stateConflict(QStringLiteral("群成员身份或群绑定已变化"));

    const auto actor = m.world.users.byId(userId);
    if (!actor)
        throw ApiError::invalidToken();
    // The number is spent before posting, so a refused notice leaves a gap in the ids.
    const QString eventId = QStringLiteral("ce_%1").arg(desk.nextEventNumber++);
    postNotice(m, group, *actor, eventId, eventType, IsoDateTime::formatUtc(*observedAt));

    OrderedJson data = OrderedJson::object();
    data["status"] = "accepted";
    data["event_id"] = toStdString(eventId);
    data["client_event_id"] = toStdString(clientEventId);
    data["chat_group_id"] = group.id;
    // Reached only after the notice is posted; an earlier throw leaves no accepted answer to
    // replay.
    return idempotent.answer(data, m.now());
}

// For the control routes, which have no signed-in account to check membership for. Unknown,
// disabled, dissolved and unconfirmed groups all get the same not-found answer.
ChatGroupRecord confirmedGroup(const EndpointContext &m, const RouteContext &route)
{
    const auto group = m.world.social.groups.find(pathId(route.params.value(0)));
    if (!group || !group->isActive() || !group->providerConfirmed)
        throw ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
    return *group;
}

// Sets how the next reports to a group are answered: {"statuses": [409, 429,
// 200, ...]}, in order; 200 accepts. An empty list accepts everything again.
Reply scriptCaptureOutcomes(EndpointContext &m, CaptureDesk &desk, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const ChatGroupRecord group = confirmedGroup(m, route);
    QList<int> statuses;
    for (const Json &status : fields.array("statuses", 20)) {
        // Anything but an integer becomes 0, so the one test below refuses it as well.
        const int value = status.is_number_integer() ? int(status.get<qint64>()) : 0;
        if (value != 200 && value != 409 && value != 429)
            throw fields.invalid("statuses");
        statuses.append(value);
    }
    // Stored only after every entry has passed, so a bad list leaves the former script in place.
    // It replaces what was left of that script instead of adding to it.
    desk.scriptedStatuses.insert(group.id, statuses);
    OrderedJson data = OrderedJson::object();
    data["chat_group_id"] = group.id;
    data["statuses"] = OrderedJson::array();
    for (const int status : statuses)
        data["statuses"].push_back(status);
    return Reply::data(data);
}

// Makes the notice account post a capture notice into a group, as if a
// member's report had been accepted: {"phone" (the member), "capture_type"
// (default "screenshot")}.
Reply postCaptureNotice(EndpointContext &m, CaptureDesk &desk, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const ChatGroupRecord group = confirmedGroup(m, route);
    const auto actor = m.world.users.byPhone(fields.text("phone", 32));
    if (!actor)
        throw ApiError::notFound(QStringLiteral("账号不存在"));
    // Member rows outlive membership, so finding one is not enough; its status must be active.
    const auto member = m.world.social.groups.member(group.id, actor->id);
    if (!member || !member->isActive())
        throw forbidden(QStringLiteral("该账号不是群成员"));
    const QString captureType =
        fields.optionalText("capture_type", 32).value_or(QStringLiteral("screenshot"));
    if (captureType != QLatin1String("screenshot") &&
        captureType != QLatin1String("recording_visible") &&
        captureType != QLatin1String("capture_visible"))
        throw fields.invalid("capture_type");
    // Neither the script nor an idempotency key applies here: sending the request twice posts two
    // notices with different event ids.
    const QString eventId = QStringLiteral("ce_%1").arg(desk.nextEventNumber++);
    postNotice(m, group, *actor, eventId, captureType, isoNow(m));
    OrderedJson data = OrderedJson::object();
    data["event_id"] = toStdString(eventId);
    data["chat_group_id"] = group.id;
    data["sender"] = toStdString(kCaptureNoticeAccount);
    return Reply::data(data);
}

} // namespace

void addChatGroupCaptureRoutes(Router &router, EndpointContext &context)
{
    // The handlers keep this pointer, so the context must outlive the router. The desk is held by
    // shared pointer in each handler that uses it and lives as long as they do.
    EndpointContext *m = &context;
    auto desk = std::make_shared<CaptureDesk>();
    m->im.registerAccount(kCaptureNoticeAccount, QStringLiteral("截录屏提醒"));
    router.add("GET", QStringLiteral("/api/v1/chat-groups/{id}/capture-context"), Access::SignedIn,
               [m](const RouteContext &r) { return captureContext(*m, r); });
    router.add("POST", QStringLiteral("/api/v1/chat-groups/{id}/capture-events"), Access::SignedIn,
               [m, desk](const RouteContext &r) { return reportCapture(*m, *desk, r); });
    // The control routes need no sign-in and exist only when control is switched on. Without them
    // nothing fills the script, so every report goes through the normal checks.
    if (!context.config.control)
        return;
    router.add("PUT", QStringLiteral("/control/chat-groups/{id}/capture-event-outcomes"),
               Access::Public,
               [m, desk](const RouteContext &r) { return scriptCaptureOutcomes(*m, *desk, r); });
    router.add("POST", QStringLiteral("/control/chat-groups/{id}/capture-notices"), Access::Public,
               [m, desk](const RouteContext &r) { return postCaptureNotice(*m, *desk, r); });
}

} // namespace orvat::standin

/*
 * Serves a group's pinned messages and resolves IM user ids into the profiles shown with its chat.
 * Reading pins takes membership; changing them takes a manager and the current pin version, both
 * checked in managedPins. The three pin writes share one course: replay a repeated request, check
 * rights and version, change the pins in a transaction, and build the answer before committing.
 * Each pin handler replies with the group's whole pin state, so a client can replace its list and
 * take the version for its next write from it.
 */
#include "http/endpoint_context.h"
#include "framework/time/iso_date_time.h"
#include "http/json_body.h"
#include "account/user_json.h"
#include "http/query_values.h"
#include "chat_group/group_access.h"
#include "http/idempotent_request.h"
#include "http/if_match.h"
#include "social/social_errors.h"

#include <QSet>

namespace orvat::standin {

namespace {

constexpr qsizetype kMaxImId = 128;
constexpr qsizetype kMaxKind = 32;
constexpr qsizetype kMaxPreview = 500;
constexpr std::size_t kMaxResolvedIds = 100;

// 412 41201: the pins changed since the version the writer saw.
ApiError pinsChanged()
{
    return {412, 41201, QStringLiteral("置顶状态已更新，请刷新后重试")};
}

// Describes one pin for clients. The sender's name is looked up at reading time, so it follows
// later nickname changes, and is an empty string when no account or nickname is found. The id goes
// out as text, which keeps large 64-bit ids exact in clients that read numbers as doubles.
OrderedJson pinJson(const EndpointContext &m, const MessagePin &pin)
{
    const auto sender = m.world.users.byImUserId(pin.senderImUserId);
    OrderedJson json = OrderedJson::object();
    json["id"] = QString::number(pin.id).toStdString();
    json["provider_message_id"] = toStdString(pin.providerMessageId);
    json["provider_message_sequence"] = pin.providerMessageSequence;
    json["provider_message_random"] =
        pin.providerMessageRandom ? OrderedJson(*pin.providerMessageRandom) : OrderedJson();
    json["sender_im_user_id"] = toStdString(pin.senderImUserId);
    json["sender_display_name"] =
        sender && sender->nickname ? toStdString(*sender->nickname) : std::string();
    json["message_kind"] = toStdString(pin.messageKind);
    json["preview_text"] = toStdString(pin.previewText);
    json["sent_at"] = isoUtc(pin.sentAt);
    json["pinned_at"] = isoUtc(pin.pinnedAt);
    json["version"] = pin.version;
    return json;
}

// Items and version belong together: the version is what the next write must send in "If-Match".
// The writes call this inside their open transaction, after the change.
OrderedJson pinStateJson(const EndpointContext &m, qint64 groupId)
{
    OrderedJson items = OrderedJson::array();
    for (const MessagePin &pin : m.world.social.messagePins.of(groupId))
        items.push_back(pinJson(m, pin));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["pin_version"] = m.world.social.messagePins.versionOf(groupId);
    return data;
}

// Pin writes are the managers': the group must be usable, the writer its
// owner or an administrator, and "If-Match" the current pin version.
ChatGroupRecord managedPins(const EndpointContext &m, const RouteContext &route)
{
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, pathId(route.params.value(0)), userId);
    // Rights come before the version, so someone who is no manager gets 403 even when the version
    // is stale too.
    requireManager(m.world, group, userId);
    if (ifMatchVersion(route.request) != m.world.social.messagePins.versionOf(group.id))
        throw pinsChanged();
    return group;
}

// Reads a whole number of at least 0 from the body. An absent or null optional field gives -1,
// which no accepted value can be, so the caller tests for >= 0. Text such as "5" and fractions
// such as 5.0 are refused rather than converted.
qint64 nonNegativeInteger(const Json &body, const char *key, bool required)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null()) {
        if (required)
            throw Fields(body).invalid(key);
        return -1;
    }
    if (!found->is_number_integer() || found->get<qint64>() < 0)
        throw Fields(body).invalid(key);
    return found->get<qint64>();
}

Reply fetchPins(const EndpointContext &m, const RouteContext &route)
{
    const qint64 userId = route.auth().userId;
    const ChatGroupRecord group = activeGroup(m.world, pathId(route.params.value(0)), userId);
    requireMember(m.world, group, userId);
    return Reply::data(pinStateJson(m, group.id));
}

Reply pinMessage(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const QString providerGroupId = fields.text("provider_group_id", kMaxImId).trimmed();
    const QString messageId = fields.text("provider_message_id", kMaxImId).trimmed();
    const qint64 sequence = nonNegativeInteger(body, "provider_message_sequence", true);
    const qint64 random = nonNegativeInteger(body, "provider_message_random", false);
    const QString sender = fields.text("sender_im_user_id", kMaxImId).trimmed();
    const QString kind = fields.text("message_kind", kMaxKind).trimmed();
    const QString preview = fields.optionalText("preview_text", kMaxPreview).value_or(QString());
    // A time without a zone is refused, since it would name no definite instant; the error is
    // raised below, after the checks of the other texts.
    const auto sentAt =
        IsoDateTime::parse(fields.text("sent_at", 64).trimmed(), ZonelessTime::Reject);
    if (messageId.isEmpty())
        throw fields.invalid("provider_message_id");
    if (sender.isEmpty())
        throw fields.invalid("sender_im_user_id");
    if (kind.isEmpty())
        throw fields.invalid("message_kind");
    if (!sentAt)
        throw fields.invalid("sent_at");

    IdempotentRequest write(m.world, route);
    // A repeat must be answered before managedPins: the pin version may have moved since the first
    // run, and the client's unchanged "If-Match" would then fail with 412.
    if (auto replay = write.replay())
        return *replay;
    const ChatGroupRecord group = managedPins(m, route);
    // The client names the IM group it took the message from. Without this match, a message of
    // another chat could be pinned here.
    if (!group.providerConfirmed || providerGroupId != group.providerGroupId)
        throw fields.invalid("provider_group_id");

    Database::Transaction transaction(m.world.db());
    MessagePins &pins = m.world.social.messagePins;
    // Pinning a pinned message again adds nothing and still succeeds. This test stands before the
    // limit, so it works in a full group too.
    if (!pins.byMessage(group.id, messageId)) {
        if (pins.of(group.id).size() >= MessagePins::kMaxPerGroup)
            throw stateConflict(
                QStringLiteral("最多置顶 %1 条消息").arg(MessagePins::kMaxPerGroup));
        MessagePin pin;
        pin.groupId = group.id;
        pin.providerMessageId = messageId;
        pin.providerMessageSequence = sequence;
        if (random >= 0)
            pin.providerMessageRandom = random;
        pin.senderImUserId = sender;
        pin.messageKind = kind;
        pin.previewText = preview;
        pin.sentAt = sentAt->toMSecsSinceEpoch();
        pin.pinnedAt = m.now();
        pin.pinnedBy = route.auth().userId;
        pins.add(pin);
    }
    // Built after the change and before the commit, so the answer shows the new pins and is made
    // within the same transaction.
    Reply reply = write.answer(pinStateJson(m, group.id), m.now());
    transaction.commit();
    return reply;
}

Reply unpinMessage(EndpointContext &m, const RouteContext &route)
{
    IdempotentRequest write(m.world, route);
    // On a repeat the pin is already gone, so without the replay the lookup below would answer 404
    // to a delete that had worked.
    if (auto replay = write.replay())
        return *replay;
    const ChatGroupRecord group = managedPins(m, route);
    bool numeric = false;
    const qint64 pinId = route.params.value(1).toLongLong(&numeric);
    MessagePins &pins = m.world.social.messagePins;
    // The lookup is bound to the group in the path: a pin id from another group gives 404, just
    // like an id that is no number.
    if (!numeric || !pins.find(group.id, pinId))
        throw ApiError::notFound(QStringLiteral("置顶消息不存在"));
    Database::Transaction transaction(m.world.db());
    pins.remove(group.id, pinId);
    Reply reply = write.answer(pinStateJson(m, group.id), m.now());
    transaction.commit();
    return reply;
}

Reply unpinAll(EndpointContext &m, const RouteContext &route)
{
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const ChatGroupRecord group = managedPins(m, route);
    Database::Transaction transaction(m.world.db());
    MessagePins &pins = m.world.social.messagePins;
    // With no pins there is nothing to remove; the request still succeeds and answers with the
    // current state.
    if (!pins.of(group.id).isEmpty())
        pins.removeAll(group.id);
    Reply reply = write.answer(pinStateJson(m, group.id), m.now());
    transaction.commit();
    return reply;
}

// How the accounts behind IM user ids appear in one group's chat: former
// members keep their name and avatar without a role; ids of no account come
// back unresolved.
Reply resolveProfiles(const EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    const auto groupIdValue = body.find("chat_group_id");
    // The group id may come as a number or as text, 42 or "42". Other types leave it unset, which
    // is refused below together with values of 0 or less.
    std::optional<qint64> groupId;
    if (groupIdValue != body.end() && groupIdValue->is_number_integer())
        groupId = groupIdValue->get<qint64>();
    else if (groupIdValue != body.end() && groupIdValue->is_string())
        groupId = pathId(QString::fromStdString(groupIdValue->get<std::string>()));
    if (!groupId || *groupId <= 0)
        throw fields.invalid("chat_group_id");
    const QString providerGroupId = fields.text("provider_group_id", kMaxImId).trimmed();
    const Json &ids = fields.array("im_user_ids", kMaxResolvedIds);

    const qint64 userId = route.auth().userId;
    // visibleGroup rather than activeGroup: profiles can also be resolved in a dissolved group, or
    // by the owner of a group not yet usable, as long as the caller's own membership is active.
    const ChatGroupRecord group = visibleGroup(m.world, *groupId, userId);
    requireMember(m.world, group, userId);
    if (providerGroupId != group.providerGroupId)
        throw fields.invalid("provider_group_id");

    OrderedJson profiles = OrderedJson::array();
    OrderedJson unresolved = OrderedJson::array();
    QSet<QString> seen;
    for (const Json &value : ids) {
        if (!value.is_string())
            throw fields.invalid("im_user_ids");
        const QString imUserId = QString::fromStdString(value.get<std::string>()).trimmed();
        if (imUserId.isEmpty() || imUserId.size() > kMaxImId)
            throw fields.invalid("im_user_ids");
        // Duplicates are dropped after trimming, so "a", " a " and "b" lead to two lookups. Both
        // result lists keep the order of first appearance.
        if (seen.contains(imUserId))
            continue;
        seen.insert(imUserId);
        const auto user = m.world.users.byImUserId(imUserId);
        if (!user) {
            unresolved.push_back(toStdString(imUserId));
            continue;
        }
        const auto member = m.world.social.groups.member(group.id, user->id);
        // A membership row can outlive the membership, so the role needs this test while
        // membership_version does not. A former member gets a null role with the row's version; an
        // account without a row gets null and 0.
        const bool active = member && member->isActive();
        OrderedJson profile = OrderedJson::object();
        profile["im_user_id"] = toStdString(imUserId);
        profile["display_name"] = user->nickname ? toStdString(*user->nickname) : std::string();
        profile["avatar_url"] =
            user->avatarUrl ? OrderedJson(toStdString(*user->avatarUrl)) : OrderedJson();
        profile["role"] = active ? OrderedJson(toStdString(member->role)) : OrderedJson();
        profile["profile_version"] = user->profileVersion;
        profile["membership_version"] = member ? member->version : 0;
        profiles.push_back(profile);
    }
    OrderedJson data = OrderedJson::object();
    data["profiles"] = profiles;
    data["unresolved_im_user_ids"] = unresolved;
    return Reply::data(data);
}

} // namespace

void addChatGroupMessageContextRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    const QString pins = QStringLiteral("/api/v1/chat-groups/{id}/message-pins");
    router.add("GET", pins, Access::SignedIn,
               [m](const RouteContext &r) { return fetchPins(*m, r); });
    router.add("POST", pins, Access::SignedIn,
               [m](const RouteContext &r) { return pinMessage(*m, r); });
    router.add("DELETE", pins, Access::SignedIn,
               [m](const RouteContext &r) { return unpinAll(*m, r); });
    // DELETE on the bare path clears all pins; this longer path removes one, whose id the handler
    // reads as the second parameter.
    router.add("DELETE", pins + QStringLiteral("/{pinId}"), Access::SignedIn,
               [m](const RouteContext &r) { return unpinMessage(*m, r); });
    router.add("POST", QStringLiteral("/api/v1/im/user-profiles/resolve"), Access::SignedIn,
               [m](const RouteContext &r) { return resolveProfiles(*m, r); });
}

} // namespace orvat::standin

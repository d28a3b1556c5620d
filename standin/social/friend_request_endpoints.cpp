/*
 * Serves the signed-in side of making friends: listing, sending, deciding and canceling requests,
 * and finding accounts by search, recommendation or address book. The three writes share one path:
 * read the input, return a replay if there is one, check the current state, then change it and
 * build the answer in one transaction that commits last. The three lookups walk all accounts, drop
 * the caller and restricted ones, and describe each hit through relationTo(). Expiry is judged
 * against m.now(), so a request can lapse between two calls without its row changing.
 */
#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "legal/consent_proof.h"
#include "friend_json.h"
#include "http/query_values.h"
#include "social/friend_relations.h"
#include "http/idempotent_request.h"
#include "social/social_errors.h"
#include "account/account_settings.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace orvat::standin {

namespace {
constexpr int kRequestPage = 50;
constexpr int kCandidatePage = 20;
constexpr qsizetype kMaxRequestMessage = 240;
constexpr qsizetype kMaxKeyword = 64;
constexpr std::size_t kMaxContactBatch = 200;
// In milliseconds, the unit of m.now(): 604,800,000 for seven days.
constexpr qint64 kRequestLifetime = 7LL * 24 * 3600 * 1000;

// The parameter has no default: when it is missing, the empty optional equals neither word and the
// call is refused like any unknown value.
FriendRequestDirection directionOf(const Request &request)
{
    const auto direction = request.queryValue(QStringLiteral("direction"));
    if (direction == QStringLiteral("incoming"))
        return FriendRequestDirection::incoming;
    if (direction == QStringLiteral("outgoing"))
        return FriendRequestDirection::outgoing;
    throw ApiError::invalidParameter(QStringLiteral("查询参数 direction 无效"));
}

// The request as `viewerId` sees it: the counterpart is the other side.
OrderedJson requestJsonFor(const World &world, const FriendRequest &request, qint64 viewerId,
                           qint64 now)
{
    // `viewerId` has to be one of the two sides. For anyone else this would pick the requester.
    const qint64 counterpartId =
        request.requesterUserId == viewerId ? request.receiverUserId : request.requesterUserId;
    // If the counterpart's account can't be found, a blank record stands in, so one such request
    // does not fail the whole list.
    const UserRecord counterpart = world.users.byId(counterpartId).value_or(UserRecord{});
    return friendRequestJson(request, counterpart, now);
}

Reply requests(const EndpointContext &m, const RouteContext &route)
{
    const FriendRequestDirection direction = directionOf(route.request);
    const qint64 cursor = queryId(route.request, QStringLiteral("cursor"), false).value_or(0);
    const int limit = queryLimit(route.request, kRequestPage);
    const qint64 userId = route.auth().userId;
    // A cursor of 0 starts at the newest request. The page holds settled and expired requests too,
    // since the store filters by side and id only.
    const auto page = m.world.social.friendRequests.page(userId, direction, cursor, limit);
    OrderedJson items = OrderedJson::array();
    for (const FriendRequest &request : page.items)
        items.push_back(requestJsonFor(m.world, request, userId, m.now()));
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    // The cursor is the id of the last item shown, and the next call returns ids below it. last()
    // is evaluated only when more rows follow, as it must not be called on an empty list.
    data["next_cursor"] = page.hasMore
                              ? OrderedJson(QString::number(page.items.last().id).toStdString())
                              : OrderedJson();
    data["has_more"] = page.hasMore;
    return Reply::data(data);
}

qint64 positiveInteger(const Json &body, const char *key)
{
    const auto it = body.find(key);
    // The type is tested before the value is read, so a string "5" or a fraction 5.0 is refused
    // instead of converted. Zero and negative ids are refused as well.
    if (it == body.end() || !it->is_number_integer() || it->get<qint64>() <= 0)
        throw Fields(body).invalid(key);
    return it->get<qint64>();
}

// Sending twice is harmless for the receiver: while a request to the same account is still
// pending, that one is returned and nothing is added.
Reply createRequest(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const qint64 receiverId = positiveInteger(body, "user_id");
    // Read with a wider bound than the real limit, because the 240 applies after trimming. size()
    // counts UTF-16 units, so an emoji outside the basic plane takes two of the 240.
    const QString message =
        Fields(body).optionalText("request_message", 4096).value_or(QString()).trimmed();
    if (message.size() > kMaxRequestMessage)
        throw ApiError::invalidParameter(QStringLiteral("验证信息最多 240 字"));
    IdempotentRequest write(m.world, route);
    // Has to come before the state checks. A repeated call may find the two already friends, and
    // would then get a conflict in place of its first answer.
    if (auto replay = write.replay())
        return *replay;

    const qint64 userId = route.auth().userId;
    if (receiverId == userId)
        throw ApiError::invalidParameter(QStringLiteral("不能添加自己为好友"));
    const auto receiver = m.world.users.byId(receiverId);
    // A restricted account gets the same answer as one that does not exist.
    if (!receiver || receiver->isRestricted())
        throw ApiError::notFound(QStringLiteral("用户不存在"));
    if (m.world.friendships.areFriends(userId, receiverId))
        throw stateConflict(QStringLiteral("你们已经是好友了"));
    FriendRequests &store = m.world.social.friendRequests;
    // A pending request the other way must be answered, not mirrored; otherwise both accounts
    // could wait on each other. Only unexpired requests count, so a lapsed one does not block.
    if (store.pendingFrom(receiverId, userId, m.now()))
        throw stateConflict(QStringLiteral("对方已向你发送好友申请，请在新的朋友中处理"));

    Database::Transaction transaction(m.world.db());
    auto request = store.pendingFrom(userId, receiverId, m.now());
    // An existing pending request keeps its first message and expiry, and the new text is dropped.
    // The receiver's event belongs to a new row only, so repeats do not notify again.
    if (!request) {
        request = store.add(userId, receiverId, message, m.now(), m.now() + kRequestLifetime);
        m.world.socialEvents.add(receiverId, QStringLiteral("friend.request"),
                                 QStringLiteral("friend_requests"), std::nullopt, true, m.now());
    }
    Reply reply = write.answer(friendRequestJson(*request, *receiver, m.now()), m.now());
    transaction.commit();
    return reply;
}

// Only the receiver may decide. The decision word is checked before the replay lookup, so a
// malformed body is refused even on a repeated call.
Reply decideRequest(EndpointContext &m, const RouteContext &route)
{
    const qint64 id = pathId(route.params.value(0));
    const Json body = jsonObjectBody(route.request);
    const QString decision = Fields(body).text("decision", 16);
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw Fields(body).invalid("decision");
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;

    const qint64 userId = route.auth().userId;
    auto request = m.world.social.friendRequests.find(id);
    // Someone else's request is reported as missing, which does not reveal that the id exists.
    if (!request || request->receiverUserId != userId)
        throw ApiError::notFound(QStringLiteral("好友申请不存在"));
    // Covers requests already decided or canceled and also those past their expiry, whose stored
    // status still reads "pending".
    if (!request->isPendingAt(m.now()))
        throw stateConflict(QStringLiteral("申请已取消或已失效"));

    Database::Transaction transaction(m.world.db());
    settleFriendRequest(m.world, id, request->requesterUserId, userId,
                        decision == QLatin1String("accept"), m.now());
    // Read again because the copy above still has the old status and no decision time.
    request = m.world.social.friendRequests.find(id);
    Reply reply = write.answer(requestJsonFor(m.world, *request, userId, m.now()), m.now());
    transaction.commit();
    return reply;
}

// The requester's counterpart to decideRequest(), with the same order of steps but the ownership
// test turned round: here the receiver gets the 404.
Reply cancelRequest(EndpointContext &m, const RouteContext &route)
{
    const qint64 id = pathId(route.params.value(0));
    IdempotentRequest write(m.world, route);
    if (auto replay = write.replay())
        return *replay;
    const qint64 userId = route.auth().userId;
    auto request = m.world.social.friendRequests.find(id);
    if (!request || request->requesterUserId != userId)
        throw ApiError::notFound(QStringLiteral("好友申请不存在"));
    if (!request->isPendingAt(m.now()))
        throw stateConflict(QStringLiteral("申请已处理或已失效"));
    Database::Transaction transaction(m.world.db());
    // No friendship is involved, so the status is set directly. From then on pendingFrom() skips
    // the row, and the requester may send a new request.
    m.world.social.friendRequests.setStatus(id, QStringLiteral("canceled"), m.now());
    request = m.world.social.friendRequests.find(id);
    Reply reply = write.answer(requestJsonFor(m.world, *request, userId, m.now()), m.now());
    transaction.commit();
    return reply;
}

// The first match wins, so a friendship outranks any request still pending between the two. The
// request is handed back with its direction, for the caller to include in the candidate.
CandidateRelation relationTo(const EndpointContext &m, qint64 userId, qint64 otherId)
{
    if (m.world.friendships.areFriends(userId, otherId))
        return {QStringLiteral("friend"), std::nullopt};
    if (auto sent = m.world.social.friendRequests.pendingFrom(userId, otherId, m.now()))
        return {QStringLiteral("outgoing_pending"), sent};
    if (auto received = m.world.social.friendRequests.pendingFrom(otherId, userId, m.now()))
        return {QStringLiteral("incoming_pending"), received};
    return {QStringLiteral("none"), std::nullopt};
}

// A mainland mobile number in any form people type or paste it in: eleven
// digits, with "+86", "86" or "0086" before them, with spaces or hyphens
// between the groups. Nothing for any other text.
std::optional<QString> mobileNumberIn(const QString &keyword)
{
    QString digits = keyword;
    // Separators go first, so the pattern needs no grouping: "+86 139-0001-0007" becomes
    // "+8613900010007" and yields "13900010007". A bare number starts with 1, so its first digits
    // can't be taken for a prefix.
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    static const QRegularExpression form(QStringLiteral("^(?:\\+86|0086|86)?(1[3-9][0-9]{9})$"));
    const QRegularExpressionMatch match = form.match(digits);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// Search and recommendations give a single page, cut at the limit. The cursor is therefore null
// and `has_more` false even when the limit dropped further matches.
OrderedJson candidatePage(const OrderedJson &items)
{
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    data["next_cursor"] = nullptr;
    data["has_more"] = false;
    return data;
}

// Accounts whose Sorv number, public code or phone number is the keyword,
// or whose nickname holds it.
Reply searchCandidates(const EndpointContext &m, const RouteContext &route)
{
    const QString keyword =
        route.request.queryValue(QStringLiteral("keyword")).value_or(QString()).trimmed();
    // The empty keyword must be stopped here, since every nickname contains the empty string and
    // all accounts would match.
    if (keyword.isEmpty() || keyword.size() > kMaxKeyword)
        throw ApiError::invalidParameter(QStringLiteral("查询参数 keyword 无效"));
    const int limit = queryLimit(route.request, kCandidatePage);
    const qint64 userId = route.auth().userId;
    const std::optional<QString> phone = mobileNumberIn(keyword);
    OrderedJson items = OrderedJson::array();
    for (const UserRecord &user : m.world.users.all()) {
        // Hits come in the order of users.all(), and the scan ends as soon as the page is full.
        if (static_cast<int>(items.size()) == limit)
            break;
        if (user.id == userId || user.isRestricted())
            continue;
        const SocialProfile profile = m.world.social.profiles.profileOf(user);
        // Numbers and codes must match as a whole, so part of a phone number finds nobody by
        // phone. `phone` is empty unless the keyword is a full mobile number, which skips that
        // test for ordinary text.
        const bool exact = user.sorvHandle.compare(keyword, Qt::CaseInsensitive) == 0 ||
                           (phone && user.phone == *phone) ||
                           profile.publicUserCode.compare(keyword, Qt::CaseInsensitive) == 0;
        if (!exact && !user.nickname.value_or(QString()).contains(keyword, Qt::CaseInsensitive))
            continue;
        // The two empty arguments are the reason code and its label, which only recommendations()
        // fills in.
        items.push_back(friendCandidateJson(user, profile, relationTo(m, userId, user.id), {}, {}));
    }
    return Reply::data(candidatePage(items));
}

// Complete accounts that are not friends yet, those with common friends first.
Reply recommendations(const EndpointContext &m, const RouteContext &route)
{
    const int limit = queryLimit(route.request, kCandidatePage);
    const qint64 userId = route.auth().userId;
    QList<std::pair<int, UserRecord>> ranked;
    for (const UserRecord &user : m.world.users.all()) {
        // Accounts with a request pending in either direction stay in the list; relationTo() marks
        // them as such below.
        if (user.id == userId || user.isRestricted() || !user.onboarded ||
            m.world.friendships.areFriends(userId, user.id))
            continue;
        int common = 0;
        // Counts how many of the candidate's friends are also the caller's, looking at the first
        // 1000 by id. If the candidate knows 4, 7 and 9 and the caller knows 7 and 9, the count is
        // 2.
        const Friendships::Page theirs = m.world.friendships.after(user.id, 0, 1000);
        for (const Friendships::Friend &entry : theirs.items)
            common += m.world.friendships.areFriends(userId, entry.userId) ? 1 : 0;
        ranked.append({common, user});
    }
    // The sort must be stable to keep accounts with equal counts in their listed order: counts 0,
    // 2, 0, 2 give the second, fourth, first and third account.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    OrderedJson items = OrderedJson::array();
    // The limit can be applied only now, since the last account scanned may have the highest
    // count.
    for (const auto &[common, user] : ranked) {
        if (static_cast<int>(items.size()) == limit)
            break;
        items.push_back(friendCandidateJson(
            user, m.world.social.profiles.profileOf(user), relationTo(m, userId, user.id),
            common > 0 ? QStringLiteral("common_friends") : QStringLiteral("new_user"),
            common > 0 ? QStringLiteral("%1 位共同好友").arg(common) : QStringLiteral("新朋友")));
    }
    return Reply::data(candidatePage(items));
}
// The consent the address-book purpose needs, given for this very call.
void checkContactMatchConsent(const Json &consent)
{
    static const QRegularExpression revision(QStringLiteral("^[A-Za-z0-9_.-]{1,80}$"));
    const Fields fields(consent, QStringLiteral("consent"));
    // Results of these reads are dropped where only the check matters: a missing or malformed
    // field ends the call by exception.
    fields.text("event_id", uuidPattern());
    if (fields.text("purpose", 32) != QLatin1String("contact_match"))
        throw fields.invalid("purpose");
    fields.text("revision", revision);
    // The flag has to be true, not merely present: a refusal sent along is no consent.
    if (!fields.flag("accepted"))
        throw fields.invalid("accepted");
    readConsentProof(fields.object("legal_proof"), QStringLiteral("consent.legal_proof"));
}

// The accounts among a batch of address-book numbers that let themselves be
// found that way, each answered with the reference of the first contact
// that holds its number. Names never come here; nobody is found twice.
Reply matchContacts(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const Fields fields(body);
    // Consent comes first, so no contact is read from a call that lacks it.
    checkContactMatchConsent(fields.object("consent"));
    // The bound is 201, one above the limit, which leaves a batch of 201 to the check below and
    // its own message.
    const Json &contacts = Fields(fields.object("request"), QStringLiteral("request"))
                               .array("contacts", kMaxContactBatch + 1);
    if (contacts.empty() || contacts.size() > kMaxContactBatch)
        throw ApiError::invalidParameter(QStringLiteral("每批必须为 1～200 条"));
    static const QRegularExpression e164(QStringLiteral("^\\+861[3-9][0-9]{9}$"));
    QHash<QString, QString> refByPhone; // national number → first reference
    for (const Json &entry : contacts) {
        const Fields contact(entry, QStringLiteral("request.contacts"));
        const QString ref = contact.text("client_ref", 64);
        // mid(3) drops "+86", so "+8613900010007" becomes "13900010007", the form account phones
        // are compared in.
        const QString phone = contact.text("phone", e164).mid(3);
        // insert() would replace the value already there, so this test is what keeps the first
        // reference when a number repeats.
        if (!refByPhone.contains(phone))
            refByPhone.insert(phone, ref);
    }
    const qint64 userId = route.auth().userId;
    AccountSettings settings = accountSettingsOf(m.world);
    OrderedJson items = OrderedJson::array();
    // Walking the accounts instead of the contacts gives each account one item at most, however
    // often its number was sent.
    for (const UserRecord &user : m.world.users.all()) {
        if (user.id == userId || user.isRestricted() || !refByPhone.contains(user.phone))
            continue;
        const ContactDiscoveryRecord discovery = settings.contactDiscovery(user.id);
        // An account shows up only if it is discoverable, has acknowledged the notice and no block
        // applies. Those left out are not reported, so the caller can't tell them from unknown
        // numbers.
        if (!discovery.discoverable || !discovery.noticeAcknowledged ||
            settings.isBlocked(user.id, userId))
            continue;
        OrderedJson item = friendCandidateJson(user, m.world.social.profiles.profileOf(user),
                                               relationTo(m, userId, user.id), {}, {});
        item["client_ref"] = toStdString(refByPhone.value(user.phone));
        items.push_back(std::move(item));
    }
    OrderedJson data = OrderedJson::object();
    data["items"] = items;
    return Reply::data(data);
}

} // namespace

// The handlers keep a pointer to `context`, which must outlive the router. The "{id}" in a path is
// what the handlers read as params.value(0).
void addFriendRequestRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    const auto base = QStringLiteral("/api/v1/friend_requests");
    router.add("GET", base, Access::SignedIn,
               [m](const RouteContext &r) { return requests(*m, r); });
    router.add("POST", base, Access::SignedIn,
               [m](const RouteContext &r) { return createRequest(*m, r); });
    router.add("POST", base + QStringLiteral("/{id}/decisions"), Access::SignedIn,
               [m](const RouteContext &r) { return decideRequest(*m, r); });
    router.add("DELETE", base + QStringLiteral("/{id}"), Access::SignedIn,
               [m](const RouteContext &r) { return cancelRequest(*m, r); });
    router.add("GET", QStringLiteral("/api/v1/friend_candidates"), Access::SignedIn,
               [m](const RouteContext &r) { return searchCandidates(*m, r); });
    router.add("GET", QStringLiteral("/api/v1/friend_recommendations"), Access::SignedIn,
               [m](const RouteContext &r) { return recommendations(*m, r); });
    router.add("POST", QStringLiteral("/api/v2/friend_contact_matches"), Access::SignedIn,
               [m](const RouteContext &r) { return matchContacts(*m, r); });
}

} // namespace orvat::standin

/*
 * Creates share links for a signed-in account and records what the client did with them. Creating
 * goes from the idempotency check through validation to describe(), which looks up the target and
 * fills in the texts, pictures and counts. Then a random token is added, and the link is stored
 * with its answer in one transaction. Events refer to the link by its numeric id, while the public
 * address carries only the token. Both handlers refuse body keys they do not know.
 */
#include "content/content_requests.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/secure_random.h"
#include "http/json_body.h"
#include "media/media_urls.h"
#include "http/query_values.h"
#include "share_presentation_json.h"
#include "http/idempotent_request.h"

namespace orvat::standin {

namespace {
// A link to this community, or to a post in it, is marked "restricted_placeholder" by describe().
constexpr qint64 kPrivateCommunityId = 1;
// Measured in UTF-16 units, as QString counts, without the ellipsis.
constexpr qsizetype kSummaryLength = 80;

// The four event and mode pairs the client reports.
bool isKnownEvent(const QString &eventType, const QString &shareMode)
{
    // The pairs are matched as a whole: "poster_save" with "link" is refused although each word is
    // known by itself.
    static const std::pair<const char *, const char *> pairs[] = {
        {"copy_link", "link"},
        {"system_share_intent", "link"},
        {"system_share_intent", "poster"},
        {"poster_save", "poster"},
    };
    for (const auto &[event, mode] : pairs) {
        if (eventType == QLatin1String(event) && shareMode == QLatin1String(mode))
            return true;
    }
    return false;
}

// Line breaks and runs of spaces are folded first, so they do not use up the length. Text of 80
// units or fewer comes back without an ellipsis.
QString summaryOf(const QString &text)
{
    const QString simple = text.simplified();
    if (simple.size() <= kSummaryLength)
        return simple;
    // An emoji can take two units. If its first half sits at index 79, cutting at 80 would leave
    // that half alone, so the cut moves back to 79 and the whole character goes.
    qsizetype cut = kSummaryLength;
    if (simple.at(cut - 1).isHighSurrogate())
        --cut;
    return simple.left(cut) + QStringLiteral("…");
}

// The counts are stored as JSON text with the keys in the order given, for example
// {"like_count":3,"comment_count":1}.
QString metricsText(std::initializer_list<std::pair<const char *, qint64>> counts)
{
    OrderedJson metrics = OrderedJson::object();
    for (const auto &[key, value] : counts)
        metrics[key] = value;
    return QString::fromStdString(metrics.dump());
}

class ShareLinkRoutes
{
public:
    explicit ShareLinkRoutes(EndpointContext &context)
        : m(context)
    {}

    // {target_type, target_id} with an "Idempotency-Key": the same key
    // answers the link it made the first time.
    Reply create(const RouteContext &route)
    {
        // A known key is answered before the body is read, so a retry does not fail because the
        // target has since gone, and no second token is made.
        IdempotentRequest write(m.world, route);
        if (auto replay = write.replay())
            return *replay;
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // An unknown key is named in the error instead of being ignored, so a misspelt field does
        // not pass unnoticed.
        for (const auto &[key, value] : body.items()) {
            if (key != "target_type" && key != "target_id")
                throw fields.invalid(key.c_str());
        }
        const QString type = fields.text("target_type", 16);
        const auto id = body.find("target_id");
        // Only a positive JSON integer counts as an id: "7", 7.0, 0 and a missing field are
        // refused alike.
        if (id == body.end() || !id->is_number_integer() || id->get<qint64>() <= 0)
            throw fields.invalid("target_id");
        // Throws when the type is unknown or the target cannot be found, before any token is drawn
        // or row written.
        ShareRecord share = describe(type, id->get<qint64>(), route.auth().userId);
        // The token is all a visitor needs to open the link, so it comes from the secure random
        // source and not from the share id. Its 32 bytes must encode to the 43 characters the
        // public resolver accepts.
        share.token = Base64::encodeUrl(SecureRandom::bytes(32));
        share.status = QStringLiteral("available");

        // The link and the answer kept for the key are committed together. Otherwise a failure
        // between them could leave a link that a retry does not know and makes again.
        Database::Transaction transaction(m.world.db());
        const qint64 shareId = m.world.shares.create(share, route.auth().userId, m.now());
        OrderedJson data = OrderedJson::object();
        data["share_id"] = shareId;
        data["share_url"] = toStdString(m.origin() + QStringLiteral("/s/") + share.token);
        data["disclosure_mode"] = toStdString(share.disclosureMode);
        // Built by the same functions as the public resolver's reply, so the sharer is shown the
        // same shape of data as a visitor.
        data["presentation"] = sharePresentationJson(share);
        data["app_target"] = shareTargetJson(share);
        Reply reply = write.answer(data, m.now());
        transaction.commit();
        return reply;
    }

    // {event_type, share_mode, client_event_id} for one of the account's own
    // links; a repeated client event id is recorded once.
    Reply recordEvent(const RouteContext &route)
    {
        const qint64 shareId = pathId(route.params.value(0));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        for (const auto &[key, value] : body.items()) {
            if (key != "event_type" && key != "share_mode" && key != "client_event_id")
                throw fields.invalid(key.c_str());
        }
        const QString eventType = fields.text("event_type", 32);
        const QString shareMode = fields.text("share_mode", 16);
        // The client picks this id, and it must have the form of a UUID. Sending it again is how a
        // client can safely repeat a report it is unsure of.
        const QString clientEventId = fields.text("client_event_id", uuidPattern());
        if (!isKnownEvent(eventType, shareMode))
            throw ApiError::invalidParameter(QStringLiteral("分享事件无效"));
        const auto link = m.world.shares.created(shareId);
        // Another account's link is answered like a missing one, so the reply does not reveal
        // which share ids exist.
        if (!link || link->userId != route.auth().userId)
            throw ApiError::notFound(QStringLiteral("分享链接不存在"));
        // A repeat is a success with recorded false, not an error.
        const bool recorded = m.world.shares.recordEvent(
            {shareId, route.auth().userId, eventType, shareMode, clientEventId, m.now()});
        OrderedJson data = OrderedJson::object();
        data["share_id"] = shareId;
        data["recorded"] = recorded;
        return Reply::data(data);
    }

private:
    // What the audience of a new link may see. The private community and
    // its posts are shown as a placeholder.
    ShareRecord describe(const QString &type, qint64 id, qint64 viewerId)
    {
        ShareRecord share;
        share.targetType = type;
        share.targetId = id;
        // The starting value for every type; only the post and community branches change it.
        share.disclosureMode = QStringLiteral("public_summary");
        const QString origin = m.origin();
        if (type == QLatin1String("post")) {
            // Visibility is judged for the account making the link, so nobody can share a post
            // they cannot open themselves.
            const PostRecord post = visiblePost(m.world, id, viewerId);
            const OrderedJson author = contentAuthorJson(m.world, post.authorUserId, origin);
            share.title = post.title;
            share.summary = summaryOf(post.content);
            // The first asset serves as the picture; a post without assets gets an empty address.
            share.imageUrl =
                post.assets.isEmpty() ? QString() : mediaUrl(origin, post.assets.first().assetId);
            share.avatarUrl = QString::fromStdString(author.value("avatar_url", std::string()));
            // The display name may be something other than a string, such as null, and get() would
            // throw on that; the name is then left empty.
            share.authorName =
                author["display_name"].is_string()
                    ? QString::fromStdString(author["display_name"].get<std::string>())
                    : QString();
            share.metricsJson =
                metricsText({{"like_count", post.likeCount}, {"comment_count", post.commentCount}});
            // Only the mode changes. The title, summary and counts stay in the record, and the
            // mode is what marks them as not for display.
            if (post.communityId == kPrivateCommunityId)
                share.disclosureMode = QStringLiteral("restricted_placeholder");
            return share;
        }
        if (type == QLatin1String("creator")) {
            const auto creator = m.world.content.creators.find(id);
            if (!creator)
                throw ApiError::notFound(QStringLiteral("创作者不存在"));
            share.title = creator->displayName;
            share.summary = summaryOf(creator->intro);
            // Avatar and cover are each optional, and a missing one leaves an empty address.
            share.avatarUrl =
                creator->avatarAssetId ? mediaUrl(origin, *creator->avatarAssetId) : QString();
            share.imageUrl =
                creator->coverAssetId ? mediaUrl(origin, *creator->coverAssetId) : QString();
            share.authorName = creator->displayName;
            share.metricsJson = metricsText(
                {{"follower_count", creator->followerCount}, {"post_count", creator->postCount}});
            return share;
        }
        if (type == QLatin1String("community")) {
            const auto community = m.world.content.communities.find(id);
            if (!community)
                throw ApiError::notFound(QStringLiteral("社区不存在或已解散"));
            // The owner may be missing or have no nickname; both leave the author name empty and
            // do not stop the share.
            const auto owner = m.world.users.byId(community->ownerUserId);
            share.title = community->name;
            share.summary = summaryOf(community->description);
            share.imageUrl =
                community->coverAssetId ? mediaUrl(origin, *community->coverAssetId) : QString();
            share.authorName = owner ? owner->nickname.value_or(QString()) : QString();
            share.metricsJson = metricsText(
                {{"member_count", community->memberCount}, {"post_count", community->postCount}});
            if (community->id == kPrivateCommunityId)
                share.disclosureMode = QStringLiteral("restricted_placeholder");
            return share;
        }
        // create() passes the type on unchecked, so this is where an unknown one is refused. A new
        // kind of target needs its own branch above.
        throw ApiError::invalidParameter(QStringLiteral("分享对象类型无效"));
    }

    EndpointContext &m;
};
} // namespace

void addShareLinkRoutes(Router &router, EndpointContext &context)
{
    // The two handlers own the object jointly, while the context it refers to has to outlive them.
    auto routes = std::make_shared<ShareLinkRoutes>(context);
    router.add("POST", QStringLiteral("/api/v1/share-links"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->create(r); });
    router.add("POST", QStringLiteral("/api/v1/share-links/{id}/events"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->recordEvent(r); });
}

} // namespace orvat::standin

/*
 * Publishes picture posts in two steps and keeps each account's watermark policy. prepare checks
 * the policy token, copies the source pictures, marked where the policy applies, and stores a
 * publication; publish then turns that record into one post, with the publication's id as its key.
 * Policies and publications go through m_store, while the switches set by the control routes live
 * in this object and in the shared world. Reading a policy can also write, because an account
 * without one gets its default stored.
 */
#include "content/post_json.h"
#include "media/watermark_painter.h"
#include "http/endpoint_context.h"
#include "framework/crypto/secure_random.h"
#include "framework/crypto/sha256.h"
#include "http/json_body.h"
#include "media/media_urls.h"
#include "http/if_match.h"
#include "social/social_errors.h"
#include "content/post_publications.h"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <set>

namespace orvat::standin {

namespace {

constexpr std::size_t kMaxSources = 9;
constexpr std::size_t kMaxTopics = 3;
constexpr qsizetype kMaxContent = 5000;
constexpr qsizetype kMaxLocation = 100;
// Past the client's 15 s limit for an answer.
constexpr std::chrono::milliseconds kDefaultHold{20000};

// Sources must have been stored with this purpose. The copies made from them get another one, so a
// published copy cannot be passed in as a source again.
const QString kSourcePurpose = QStringLiteral("post_source_image_v2");
const QString kDemoWatermarkPhone = QStringLiteral("13800000001");

// The same three words are the policy's scopes and the post types that prepare accepts, which is
// why a post type can be looked up in the scopes directly.
const QStringList &scopeTable()
{
    static const QStringList scopes = {QStringLiteral("creator"), QStringLiteral("personal"),
                                       QStringLiteral("community")};
    return scopes;
}

QSize sizeOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

// A missing header is read as an empty key, which fails the pattern, so missing and malformed keys
// get the same error. A publication id, 32 hex digits, fits the pattern, as publish needs.
QString requiredKey(const RouteContext &route)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9._:-]{1,128}$"));
    const QString key =
        QString::fromUtf8(route.request.header("idempotency-key").value_or(QByteArray()));
    if (!pattern.match(key).hasMatch())
        throw ApiError::invalidParameter(QStringLiteral("缺少有效的 Idempotency-Key"));
    return key;
}

// One object serves all these routes and accounts, so a switch set through a control route affects
// whoever calls next.
class PostPublicationRoutes
{
public:
    explicit PostPublicationRoutes(EndpointContext &context)
        : m(context)
        , m_store(context.world.db())
    {}

    // The first read for an account stores its default policy, so the client gets a version and
    // token it can send back.
    Reply readPolicy(const RouteContext &route) { return Reply::data(policyJson(route)); }

    Reply savePolicy(const RouteContext &route)
    {
        const UserRecord user = m.currentUser(route);
        // Loaded before the If-Match check because policyOf creates a missing policy, so there is
        // a version to compare even for an account that has not saved one.
        const WatermarkPolicyRecord current = policyOf(user);
        requireIfMatch(route.request, current.version,
                       QStringLiteral("水印设置已在其他地方修改，请刷新后重试"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const bool enabled = fields.flag("enabled");
        QStringList scopes;
        for (const Json &scope : fields.array("scopes", scopeTable().size())) {
            const QString id = scope.is_string() ? toQString(scope.get<std::string>()) : QString();
            // Refuses unknown scopes and repeats alike.
            if (!scopeTable().contains(id) || scopes.contains(id))
                throw fields.invalid("scopes");
            scopes.append(id);
        }
        // An enabled watermark needs at least one scope; a disabled one may have none.
        if (enabled && scopes.isEmpty())
            throw fields.invalid("scopes");
        // Only switching it on needs eligibility. An account that is no longer a creator but still
        // has the watermark enabled can change its scopes or switch it off.
        if (enabled && !current.enabled && !eligible(user))
            throw forbidden(QStringLiteral("仅创作者可以开启图片水印"));
        m_store.savePolicy(user.id, enabled, scopes);
        // Loads the policy again, so the reply carries the version and token as stored by the
        // save.
        return Reply::data(policyJson(route));
    }

    // {post_type, community_id?, policy_token, source_ids}: copies of the
    // sources, watermarked where the policy applies. A repeated key answers
    // the publication it made, in its state now.
    Reply prepare(const RouteContext &route)
    {
        const UserRecord user = m.currentUser(route);
        const QString key = requiredKey(route);
        // The hash is over the raw bytes, so the same JSON with other spacing counts as a
        // different request and is refused under a used key.
        const QString hash = Sha256::hex(route.request.body);
        // Looked up before the body is parsed, so a repeat makes no new copies and does not fail
        // if the policy has changed since.
        if (const auto earlier = m_store.byPrepareKey(user.id, key)) {
            if (earlier->requestHash != hash)
                throw idempotencyKeyReused();
            return Reply::data(publicationJson(*earlier));
        }
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QString postType = fields.text("post_type", 16);
        if (!scopeTable().contains(postType))
            throw fields.invalid("post_type");
        // Checked here as well as by the policy, since the demo account can be eligible for the
        // watermark without being a creator.
        if (postType == QLatin1String("creator") && !m.world.content.creators.byUserId(user.id))
            throw forbidden(QStringLiteral("只有 UP 主可以发布作品"));
        std::optional<qint64> communityId;
        if (fields.has("community_id")) {
            const Json &id = body.at("community_id");
            if (!id.is_number_integer() || id.get<qint64>() < 1)
                throw fields.invalid("community_id");
            communityId = id.get<qint64>();
        }
        // The two sides must agree: a community post needs an id and the others must not have one.
        // "personal" with community_id 5 compares false with true and is refused.
        if ((postType == QLatin1String("community")) != communityId.has_value())
            throw fields.invalid("community_id");
        if (communityId) {
            if (!m.world.content.communities.find(*communityId))
                throw ApiError::notFound(QStringLiteral("社区不存在"));
            const auto member = m.world.content.communities.member(*communityId, user.id);
            if (!member || !member->canPost)
                throw forbidden(QStringLiteral("加入社区后才能发帖"));
        }
        const WatermarkPolicyRecord policy = policyOf(user);
        // The token shows which settings the client last saw. If they have changed since, the
        // request stops before any copy is made, so pictures are not marked, or left unmarked,
        // against what the user was shown.
        if (fields.text("policy_token", 128) != policy.token)
            throw versionConflict(QStringLiteral("水印设置已更新，请确认后重试"));
        const Json &sources = fields.array("source_ids", kMaxSources);
        if (sources.empty())
            throw fields.invalid("source_ids");

        // Needs all three: an eligible account, an enabled policy and this post type among the
        // scopes. For example, an enabled policy with only "creator" leaves a personal post
        // unmarked, though its pictures are still copied.
        const bool applies = eligible(user) && policy.enabled && policy.scopes.contains(postType);
        const QString mark = applies ? nicknameOf(user) : QString();
        static const QRegularExpression assetPattern(QStringLiteral("^[0-9a-f]{32}$"));
        QStringList copies;
        for (const Json &source : sources) {
            const QString id =
                source.is_string() ? toQString(source.get<std::string>()) : QString();
            const auto asset =
                assetPattern.match(id).hasMatch() ? m.world.media.find(id) : std::nullopt;
            // The sources must be the account's own and uploaded for this use; each failure gives
            // the same error, so the reply does not tell whether someone else's picture exists.
            if (!asset || asset->ownerId != user.id || asset->purpose != kSourcePurpose)
                throw fields.invalid("source_ids");
            const WatermarkedCopy copy = paintPublishedCopy(asset->bytes, mark);
            // No bytes means that no copy could be made, which is reported as a bad source.
            if (copy.bytes.isEmpty())
                throw fields.invalid("source_ids");
            // The copy may be in another format than its source, so its own type is preferred and
            // the source's is used only when the copy names none. Copies keep the order of the
            // sources, which becomes the order of the pictures in the post.
            copies.append(m.world.media.add(
                user.id, QStringLiteral("post_image_v2"),
                copy.mimeType.isEmpty() ? asset->mimeType : copy.mimeType, copy.bytes, m.now()));
        }

        PublicationRecord record;
        // 16 random bytes written as 32 hex digits. The client sends this id back both in the path
        // and as the key of publish.
        record.id = QString::fromLatin1(SecureRandom::bytes(16).toHex());
        record.userId = user.id;
        record.prepareKey = key;
        record.requestHash = hash;
        record.postType = postType;
        record.communityId = communityId;
        record.imageAssetIds = copies;
        record.state = QStringLiteral("ready");
        if (m_nextPrepareProcessing) {
            // Answered as still processing once; the work is done right after.
            m_nextPrepareProcessing = false;
            record.state = QStringLiteral("processing");
            m_store.add(record);
            // Built from the local record, which setState does not touch, so this reply says
            // "processing" and lists no pictures, while a status request right after it finds
            // "ready" and the addresses.
            const OrderedJson answer = publicationJson(record);
            m_store.setState(record.id, QStringLiteral("ready"));
            return Reply::data(answer);
        }
        m_store.add(record);
        return Reply::data(publicationJson(record));
    }

    // The post's text and settings; the key must be the publication's id. A
    // repeat with the same body answers the same post.
    Reply publish(const RouteContext &route)
    {
        const UserRecord user = m.currentUser(route);
        const PublicationRecord publication = ownPublication(route, user);
        // Tying the key to the publication means a client cannot publish the same preparation a
        // second time under a fresh key.
        if (requiredKey(route) != publication.id)
            throw ApiError::invalidParameter(QStringLiteral("Idempotency-Key 必须是发布编号"));
        const QString hash = Sha256::hex(route.request.body);
        // Must come before the check for "ready": a published record is no longer ready, so a
        // harmless repeat would otherwise be answered with a conflict.
        if (publication.state == QLatin1String("published") && publication.postId) {
            if (publication.publishHash != hash)
                throw idempotencyKeyReused();
            // The post is read afresh, so a repeat shows it as it is now and not as it was first
            // answered. The hold is not applied here.
            return Reply::data(postJson(m.world, *m.world.content.posts.find(*publication.postId),
                                        user.id, m.origin()));
        }
        if (publication.state != QLatin1String("ready"))
            throw stateConflict(QStringLiteral("图片仍在处理中，请稍后再试"));

        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        static const std::set<std::string> known{"post_type",   "content",       "topic_ids",
                                                 "activity_id", "location_text", "show_location"};
        for (const auto &[name, value] : body.items()) {
            if (!known.contains(name))
                throw fields.invalid(name.c_str());
        }
        // The type was settled in prepare, where it decided about the watermark, so the client may
        // only repeat it.
        if (fields.text("post_type", 16) != publication.postType)
            throw fields.invalid("post_type");
        // Two limits: the raw text may have up to 20000, and what is left after trimming must be
        // within 5000. Unlike a post made without a preparation, this one needs text even though
        // it has pictures.
        const QString content = fields.text("content", kMaxContent * 4).trimmed();
        if (content.isEmpty() || content.size() > kMaxContent)
            throw fields.invalid("content");

        PostRecord post;
        post.authorUserId = user.id;
        post.content = content;
        if (const auto creator = m.world.content.creators.byUserId(user.id))
            post.creatorId = creator->id;
        // Personal and community posts keep the type a new PostRecord starts with.
        if (publication.postType == QLatin1String("creator"))
            post.postType = QStringLiteral("creator");
        // Checked again because the membership may have ended, or lost the right to post, since
        // prepare.
        if (publication.communityId) {
            const auto member =
                m.world.content.communities.member(*publication.communityId, user.id);
            if (!member || !member->canPost)
                throw forbidden(QStringLiteral("加入社区后才能发帖"));
            post.communityId = publication.communityId;
        }
        if (fields.has("topic_ids")) {
            for (const Json &id : fields.array("topic_ids", kMaxTopics)) {
                if (!id.is_number_integer() || id.get<qint64>() < 1)
                    throw fields.invalid("topic_ids");
                post.topicIds.append(id.get<qint64>());
            }
            if (!m.world.content.topics.allActive(post.topicIds))
                throw fields.invalid("topic_ids");
        }
        if (fields.has("activity_id")) {
            const Json &id = body.at("activity_id");
            if (!id.is_number_integer())
                throw fields.invalid("activity_id");
            const auto activity = m.world.activities.find(id.get<qint64>());
            if (!activity || !activity->canParticipate)
                throw fields.invalid("activity_id");
            // The publication stays "ready" after this answer, so the client can publish it again
            // without the activity. The body may differ then, since its hash is stored only on
            // success.
            if (const auto entry = m.world.activities.entryPostId(activity->id, user.id)) {
                OrderedJson data = OrderedJson::object();
                data["current_entry_post_id"] = *entry;
                return Reply::failure({409, 40905, QStringLiteral("你已参与该活动")}, data);
            }
            post.activityId = activity->id;
        }
        if (const auto location = fields.optionalText("location_text", kMaxLocation)) {
            if (!location->trimmed().isEmpty())
                post.locationText = location->trimmed();
        }
        // Left out, the setting counts as true.
        post.showLocation = fields.has("show_location") ? fields.flag("show_location") : true;
        // A copy no longer in the media store is still listed, with Qt's invalid size of -1 by -1,
        // so the post keeps its number of pictures.
        for (const QString &assetId : publication.imageAssetIds) {
            const auto asset = m.world.media.find(assetId);
            const QSize size = asset ? sizeOf(asset->bytes) : QSize();
            post.assets.append({assetId, size.width(), size.height()});
        }
        post.title = content.section(u'\n', 0, 0).trimmed().left(30);
        post.publishedAt = m.now();
        const qint64 postId = m.world.content.posts.add(post);
        // The post has to exist first, as its id is recorded here. The hash is what a repeated
        // request is compared with above.
        m_store.markPublished(publication.id, postId, hash);
        Reply reply = Reply::data(
            postJson(m.world, *m.world.content.posts.find(postId), user.id, m.origin()));
        // Applied last, when the post and the publication are both stored: a client that times out
        // can repeat the request and get the same post.
        holdIfAsked(reply);
        return reply;
    }

    Reply status(const RouteContext &route)
    {
        const UserRecord user = m.currentUser(route);
        // Gives the state as stored now, which lets a client that was told "processing" ask until
        // the pictures are ready.
        return Reply::data(publicationJson(ownPublication(route, user)));
    }

    // The test control: {phone, enabled?, scopes?, available?} changes the
    // account's policy as another window would (a new token and version).
    Reply controlPolicy(const RouteContext &route)
    {
        static const QRegularExpression phone(QStringLiteral("^1[3-9][0-9]{9}$"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // The route is public and has no signed-in account, so the phone number selects whose
        // policy changes.
        const auto user = m.world.users.byPhone(fields.text("phone", phone));
        if (!user)
            throw ApiError::notFound(QStringLiteral("账号不存在"));
        // One switch for all accounts, unlike the other fields, which belong to the account named.
        if (fields.has("available"))
            m_available = fields.flag("available");
        // Starts from the current policy, so fields left out keep their values. Given scopes
        // replace the whole list.
        WatermarkPolicyRecord policy = policyOf(*user);
        if (fields.has("enabled"))
            policy.enabled = fields.flag("enabled");
        if (fields.has("scopes")) {
            policy.scopes.clear();
            for (const Json &scope : fields.array("scopes", scopeTable().size())) {
                const QString id =
                    scope.is_string() ? toQString(scope.get<std::string>()) : QString();
                if (!scopeTable().contains(id))
                    throw fields.invalid("scopes");
                policy.scopes.append(id);
            }
        }
        // Neither eligibility nor If-Match is checked here, so a test can bring about states the
        // account itself could not reach.
        m_store.savePolicy(user->id, policy.enabled, policy.scopes);
        return Reply::data(policyJsonOf(*user));
    }

    // The test control: {hold_next_publish_ms?: 1..120000, next_prepare_processing?}.
    // The next publication (prepared or a text post) is made at once but
    // answered only after the hold; the next preparation answers "processing".
    Reply controlPublications(const RouteContext &route)
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        if (fields.has("hold_next_publish_ms")) {
            const Json &ms = body.at("hold_next_publish_ms");
            // 0 is accepted too and cancels a hold that is still waiting.
            if (!ms.is_number_integer() || ms.get<qint64>() < 0 || ms.get<qint64>() > 120000)
                throw fields.invalid("hold_next_publish_ms");
            m.world.content.holdNextPublishAnswer =
                std::chrono::milliseconds(ms.get<qint64>() == 0 ? 0 : ms.get<qint64>());
        } else if (!fields.has("next_prepare_processing")) {
            // A body with neither field sets the default of 20 s. One with just
            // "next_prepare_processing" leaves the hold as it is.
            m.world.content.holdNextPublishAnswer = kDefaultHold;
        }
        if (fields.has("next_prepare_processing"))
            m_nextPrepareProcessing = fields.flag("next_prepare_processing");
        OrderedJson data = OrderedJson::object();
        data["hold_next_publish_ms"] = qint64(m.world.content.holdNextPublishAnswer.count());
        data["next_prepare_processing"] = m_nextPrepareProcessing;
        return Reply::data(data);
    }

private:
    // Moves the pending hold to this reply and clears it. The value is shared with the plain post
    // routes, so whichever kind of publication comes first uses it up.
    void holdIfAsked(Reply &reply)
    {
        if (m.world.content.holdNextPublishAnswer.count() <= 0)
            return;
        reply.holdFor = m.world.content.holdNextPublishAnswer;
        m.world.content.holdNextPublishAnswer = std::chrono::milliseconds(0);
    }

    // Someone else's publication gets the same answer as one that does not exist, so ids cannot be
    // probed.
    PublicationRecord ownPublication(const RouteContext &route, const UserRecord &user) const
    {
        const auto publication = m_store.find(route.params.value(0));
        if (!publication || publication->userId != user.id)
            throw ApiError::notFound(QStringLiteral("发布记录不存在"));
        return *publication;
    }

    // Creators may use it; so may the demo account, which the demo shows it with.
    bool eligible(const UserRecord &user) const
    {
        return user.phone == kDemoWatermarkPhone ||
               m.world.content.creators.byUserId(user.id).has_value();
    }

    // Falls back to the account's handle when the nickname is missing or blank, so the mark has a
    // text to show.
    static QString nicknameOf(const UserRecord &user)
    {
        const QString nickname = user.nickname.value_or(QString()).trimmed();
        return nickname.isEmpty() ? user.sorvHandle : nickname;
    }

    // The demo creator starts with the watermark on for every kind of post.
    WatermarkPolicyRecord policyOf(const UserRecord &user)
    {
        if (auto policy = m_store.policy(user.id))
            return *policy;
        const bool demo = user.phone == kDemoWatermarkPhone && eligible(user);
        // The default is stored, not just returned, so that the token and version the client reads
        // now can still be matched by its next request.
        return m_store.savePolicy(user.id, demo, demo ? scopeTable() : QStringList());
    }

    OrderedJson policyJson(const RouteContext &route) { return policyJsonOf(m.currentUser(route)); }

    OrderedJson policyJsonOf(const UserRecord &user)
    {
        const WatermarkPolicyRecord policy = policyOf(user);
        OrderedJson data = OrderedJson::object();
        data["eligible"] = eligible(user);
        data["available"] = m_available;
        data["enabled"] = policy.enabled;
        OrderedJson scopes = OrderedJson::array();
        for (const QString &scope : policy.scopes)
            scopes.push_back(toStdString(scope));
        data["scopes"] = std::move(scopes);
        // The same function supplies the mark that prepare paints, so the text shown in the
        // settings is the one that ends up on the pictures.
        data["watermark_text"] = toStdString(nicknameOf(user));
        data["token"] = toStdString(policy.token);
        data["version"] = policy.version;
        return data;
    }

    OrderedJson publicationJson(const PublicationRecord &record) const
    {
        OrderedJson data = OrderedJson::object();
        data["id"] = toStdString(record.id);
        data["state"] = toStdString(record.state);
        OrderedJson urls = OrderedJson::array();
        // While the state is "processing" the list stays empty, although the record may already
        // hold the copies.
        if (record.state != QLatin1String("processing")) {
            for (const QString &assetId : record.imageAssetIds)
                urls.push_back(toStdString(mediaUrl(m.origin(), assetId)));
        }
        data["image_urls"] = std::move(urls);
        // Null until the publication has become a post.
        if (record.postId)
            data["post_id"] = *record.postId;
        else
            data["post_id"] = nullptr;
        return data;
    }

    EndpointContext &m;
    PostPublications m_store;
    // Reported to clients but not checked by any handler here. Held in memory, so a new object
    // starts with it on again.
    bool m_available = true;
    // Cleared by the first prepare that gets as far as storing its record; a refused request
    // leaves it set.
    bool m_nextPrepareProcessing = false;
};

} // namespace

void addPostPublicationRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<PostPublicationRoutes>(context);
    router.add("GET", QStringLiteral("/api/v2/me/post-watermark"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->readPolicy(r); });
    router.add("PUT", QStringLiteral("/api/v2/me/post-watermark"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->savePolicy(r); });
    router.add("POST", QStringLiteral("/api/v2/post-publications/prepare"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->prepare(r); });
    router.add("POST", QStringLiteral("/api/v2/post-publications/{id}/publish"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->publish(r); });
    router.add("GET", QStringLiteral("/api/v2/post-publications/{id}"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->status(r); });
    // The control routes need no sign-in, so they are added only when the configuration asks for
    // them. Any route that must be present regardless belongs above this line.
    if (!context.config.control)
        return;
    router.add("PUT", QStringLiteral("/control/post-watermark"), Access::Public,
               [routes](const RouteContext &r) { return routes->controlPolicy(r); });
    router.add("PUT", QStringLiteral("/control/post-publications"), Access::Public,
               [routes](const RouteContext &r) { return routes->controlPublications(r); });
}

} // namespace orvat::standin

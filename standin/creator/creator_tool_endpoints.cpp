/*
 * Serves a creator's own tools over HTTP: the homepage, its settings, the creator settings,
 * changes of interest tags, and the application to become a creator. Updates of existing documents
 * compare the request's If-Match with a version kept in the creator's tool state, check the body,
 * and then write. Applications and tag changes wait as pending until a control route approves or
 * rejects them. The homepage and its settings share the featured works, so their versions move
 * together. Replies are built by the JSON helpers at the end of the class, which read the tool
 * state again and so show what was saved.
 */
#include "creator_tool_endpoints.h"

#include "account/user_json.h"
#include "content/content_seed.h"
#include "creator_status.h"
#include "http/character_count.h"
#include "http/control_request.h"
#include "http/endpoint_context.h"
#include "http/idempotent_request.h"
#include "http/if_match.h"
#include "http/json_body.h"
#include "media/media_urls.h"
#include "social/social_errors.h"
#include "world/database.h"
#include "world/world.h"

#include <QSet>

namespace orvat::standin {

namespace {

// These limits count list entries or characters after trimming, except kMaxLink, which is handed
// to the field reader as its length limit. For intros and auto replies the reader gets four times
// the limit as a coarse first bound, and characterCount then applies the exact one.
constexpr int kMaxFeatured = 3;
constexpr qsizetype kMaxHomepageIntro = 200;
constexpr qsizetype kMinApplicationIntro = 10;
constexpr qsizetype kMaxApplicationIntro = 500;
constexpr qsizetype kMaxPortfolio = 6;
constexpr qsizetype kMaxLink = 200;
constexpr qsizetype kMaxAutoReply = 200;
constexpr int kMaxInterests = 3;
// Used for works without a title, which show the start of their content instead.
constexpr int kTitleLength = 30;

const QStringList &cropRatios()
{
    // Ratios are compared as exact text, so an equal ratio written differently, such as 32:18 for
    // 16:9, is refused. The list is built on the first call and shared after that.
    static const QStringList ratios{"39:19", "19:39", "16:9", "9:16", "4:3", "3:4", "1:1"};
    return ratios;
}

const QStringList &messagePolicies()
{
    static const QStringList policies{"everyone", "following", "mutual", "closed"};
    return policies;
}

OrderedJson textList(const QStringList &texts)
{
    OrderedJson list = OrderedJson::array();
    for (const QString &text : texts)
        list.push_back(toStdString(text));
    return list;
}

// An array of at most `max` distinct positive integers.
QList<qint64> idList(const Fields &fields, const char *key, std::size_t max)
{
    // The order of the request is kept, and it becomes the order in which featured works are
    // handed over for pinning.
    QList<qint64> ids;
    for (const Json &entry : fields.array(key, max)) {
        // The type test has to come first, because the later conditions read the entry as an
        // integer. With [5, 7, 5] the third entry is refused as a repeat, and the whole list with
        // it.
        if (!entry.is_number_integer() || entry.get<qint64>() <= 0 ||
            ids.contains(entry.get<qint64>()))
            throw fields.invalid(key);
        ids.append(entry.get<qint64>());
    }
    return ids;
}

// An array of at most `max` distinct non-empty strings.
QStringList textArray(const Fields &fields, const char *key, std::size_t max)
{
    QStringList texts;
    for (const Json &entry : fields.array(key, max)) {
        if (!entry.is_string())
            throw fields.invalid(key);
        // Trimming comes before both tests, so an entry of spaces counts as empty, and "a"
        // followed by " a " counts as a repeat.
        const QString text = toQString(entry.get<std::string>()).trimmed();
        if (text.isEmpty() || texts.contains(text))
            throw fields.invalid(key);
        texts.append(text);
    }
    return texts;
}

// Holds no state between requests beyond the reference to the context, so one instance can serve
// all the routes. Each method loads what it needs and writes it back before it answers.
class CreatorToolRoutes
{
public:
    explicit CreatorToolRoutes(EndpointContext &context)
        : m(context)
    {}

    // Homepage.

    Reply homepage(const RouteContext &route) const
    {
        return Reply::data(homepageJson(activeCreator(route)));
    }

    Reply updateHomepage(const RouteContext &route) const
    {
        const CreatorRecord creator = activeCreator(route);
        CreatorToolState state = tools().state(creator.id);
        // The version is compared before the body is read, so a stale client is told to refresh
        // rather than shown errors about its fields.
        requireIfMatch(route.request, state.homepageVersion,
                       QStringLiteral("创作者主页已被其他设备修改，请刷新后重试"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // A missing intro is taken as empty, so leaving it out clears the stored text. Since the
        // exact count follows trimming, 200 letters with ten trailing spaces still fit.
        const QString intro =
            fields.optionalText("intro", 4 * kMaxHomepageIntro).value_or(QString()).trimmed();
        if (characterCount(intro) > kMaxHomepageIntro)
            throw ApiError::invalidParameter(QStringLiteral("创作简介最多 200 个字"));
        const QList<qint64> featured = checkedWorks(fields, creator);

        // Everything that can refuse the input has run by now. Intro, pinned works and versions
        // are written together, so a version can't move without its content.
        Database::Transaction transaction(m.world.db());
        tools().setIntro(creator.id, intro);
        m.world.content.creators.setPinnedWorks(creator.id, featured);
        bumpHomepage(creator.id, state);
        transaction.commit();
        // The creator fetched at the top is a copy from before the write and still holds the old
        // intro, so the record is read again for the reply.
        return Reply::data(homepageJson(*m.world.content.creators.find(creator.id)));
    }

    // Homepage settings.

    Reply homepageSettings(const RouteContext &route) const
    {
        return Reply::data(homepageSettingsJson(activeCreator(route)));
    }

    Reply updateHomepageSettings(const RouteContext &route) const
    {
        const CreatorRecord creator = activeCreator(route);
        CreatorToolState state = tools().state(creator.id);
        requireIfMatch(route.request, state.homepageSettingsVersion,
                       QStringLiteral("主页设置已被其他设备修改，请刷新后重试"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);

        // A cover left out keeps the present one, as setCover is called only when a value was
        // sent.
        const std::optional<QString> cover = fields.optionalText("cover_asset_id", 64);
        if (cover) {
            // The asset must exist, belong to this creator's account and have been uploaded for
            // use as a creator cover; an asset with another purpose is refused even when its owner
            // matches.
            const auto asset = m.world.media.find(*cover);
            if (!asset || asset->ownerId != creator.userId ||
                asset->purpose != QLatin1String("creator_cover"))
                throw fields.invalid("cover_asset_id");
        }
        const QString ratio = fields.text("cover_crop_ratio", 8);
        if (!cropRatios().contains(ratio))
            throw fields.invalid("cover_crop_ratio");
        const QList<qint64> featured = checkedWorks(fields, creator);
        const Json &links = fields.object("social_links");
        const Fields linkFields(links, QStringLiteral("social_links"));
        // An absent link becomes an empty string, and setLinks receives all three values. A link
        // the client leaves out is therefore cleared, unlike the cover, which stays.
        const auto link = [&linkFields](const char *key) {
            return linkFields.optionalText(key, kMaxLink).value_or(QString()).trimmed();
        };
        const QString xiaohongshu = link("xiaohongshu");
        const QString weibo = link("weibo");
        const QString bilibili = link("bilibili");
        std::optional<qint64> entry;
        // Both an absent and a null entry community leave entry empty, and the stored choice is
        // then not touched.
        if (fields.has("entry_community_id") && !body.at("entry_community_id").is_null()) {
            const Json &value = body.at("entry_community_id");
            // The integer test guards the get beside it. The community must be one of the
            // creator's own, which are the ones homepageSettingsJson offers.
            if (!value.is_number_integer() || !availableCommunity(creator, value.get<qint64>()))
                throw fields.invalid("entry_community_id");
            entry = value.get<qint64>();
        }

        Database::Transaction transaction(m.world.db());
        if (cover)
            tools().setCover(creator.id, *cover);
        tools().setLinks(creator.id, xiaohongshu, weibo, bilibili);
        m.world.content.creators.setPinnedWorks(creator.id, featured);
        if (entry)
            m.world.content.creators.setEntryCommunity(creator.id, entry);
        // The ratio lives in the tool state, not in the creator record, so it must be set before
        // bumpHomepage saves that state.
        state.coverCropRatio = ratio;
        bumpHomepage(creator.id, state);
        transaction.commit();
        return Reply::data(homepageSettingsJson(*m.world.content.creators.find(creator.id)));
    }

    // Creator settings.

    Reply settings(const RouteContext &route) const
    {
        return Reply::data(settingsJson(activeCreator(route)));
    }

    Reply updateSettings(const RouteContext &route) const
    {
        const CreatorRecord creator = activeCreator(route);
        CreatorToolState state = tools().state(creator.id);
        requireIfMatch(route.request, state.settingsVersion,
                       QStringLiteral("创作者设置已被其他设备修改，请刷新后重试"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // These assignments change only the local copy. A refusal further down leaves the stored
        // settings as they were, because save comes last.
        state.watermarkEnabled = fields.flag("watermark_enabled");
        state.watermarkPosition = fields.text("watermark_position", 32);
        state.watermarkContent = fields.text("watermark_content", 32);
        const QString policy = fields.text("direct_message_policy", 16);
        if (!messagePolicies().contains(policy))
            throw fields.invalid("direct_message_policy");
        state.directMessagePolicy = policy;
        state.autoReplyEnabled = fields.flag("auto_reply_enabled");
        const std::optional<QString> reply =
            fields.optionalText("auto_reply_content", 4 * kMaxAutoReply);
        const QString trimmed = reply.value_or(QString()).trimmed();
        if (characterCount(trimmed) > kMaxAutoReply)
            throw ApiError::invalidParameter(QStringLiteral("自动回复最多 200 个字"));
        // A blank reply is allowed while the feature is off, and is then stored as no value, which
        // settingsJson shows as null.
        if (state.autoReplyEnabled && trimmed.isEmpty())
            throw ApiError::invalidParameter(QStringLiteral("请输入自动回复内容"));
        state.autoReplyContent = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
        ++state.settingsVersion;
        tools().save(creator.id, state);
        // The creator record fetched earlier can be reused here, since this update changes only
        // the tool state and settingsJson loads that afresh.
        return Reply::data(settingsJson(creator));
    }

    Reply requestInterestChange(const RouteContext &route) const
    {
        const CreatorRecord creator = activeCreator(route);
        // The replay precedes the pending check, because a repeated request would otherwise
        // collide with the change its own first run filed.
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        CreatorToolState state = tools().state(creator.id);
        requireIfMatch(route.request, state.interestVersion,
                       QStringLiteral("主营行业标签已变化，请刷新后重试"));
        // Only a pending change blocks a new one. A rejected or approved change is replaced, as
        // the state has room for just one.
        if (state.interestChange && state.interestChange->status == QLatin1String("pending"))
            throw stateConflict(QStringLiteral("已有标签变更正在审核"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const QStringList ids = checkedInterests(fields, "interest_ids");
        // The returned list isn't kept; the call serves to refuse a malformed list. Whether the
        // client worked from current tags is settled by the version check above.
        textArray(fields, "base_interest_ids", kMaxInterests);

        CreatorToolState::InterestChange change;
        // The filing time in milliseconds doubles as the id. The interest version doesn't move
        // yet: at version 4 a request leaves it at 4, and approval makes it 5.
        change.id = m.now();
        change.status = QStringLiteral("pending");
        change.interestIds = ids;
        state.interestChange = change;
        tools().save(creator.id, state);
        return idempotent.answer(changeJson(change), m.now());
    }

    // Applications.

    Reply latestApplication(const RouteContext &route) const
    {
        const auto latest = tools().latestApplication(route.auth().userId);
        // An account that has never applied gets a normal reply with status none, not an error, so
        // a client can tell this case from a failed request.
        if (!latest)
            return Reply::data({{"status", "none"}});
        return Reply::data(applicationJson(*latest));
    }

    Reply apply(const RouteContext &route) const
    {
        const UserRecord user = m.currentUser(route);
        IdempotentRequest idempotent(m.world, route);
        if (auto replay = idempotent.replay())
            return *replay;
        // This asks for a record of any kind, not one in force, so an account whose creator record
        // is still under review can't apply either.
        if (m.world.content.creators.byUserId(user.id))
            throw forbidden(QStringLiteral("当前账号已有创作者身份"));
        const auto latest = tools().latestApplication(user.id);
        // A rejected application doesn't stand in the way, so the applicant may file again.
        if (latest && latest->status == QLatin1String("pending"))
            throw stateConflict(QStringLiteral("申请正在审核中，请勿重复提交"));
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        CreatorApplicationRecord application;
        application.userId = user.id;
        application.interestIds = checkedInterests(fields, "interest_ids");
        application.intro = fields.text("intro", 4 * kMaxApplicationIntro).trimmed();
        // The length is taken after trimming and both ends are allowed: 10 and 500 characters
        // pass, 9 and 501 are refused.
        const qsizetype length = characterCount(application.intro);
        if (length < kMinApplicationIntro || length > kMaxApplicationIntro)
            throw ApiError::invalidParameter(QStringLiteral("创作简介需为 10-500 个字"));
        application.portfolioAssetIds = textArray(fields, "portfolio_asset_ids", kMaxPortfolio);
        // One unsuitable asset refuses the whole application. Each must exist, belong to the
        // applicant and have been uploaded for a portfolio, so a creator cover can't be used here.
        for (const QString &assetId : application.portfolioAssetIds) {
            const auto asset = m.world.media.find(assetId);
            if (!asset || asset->ownerId != user.id ||
                asset->purpose != QLatin1String("creator_portfolio"))
                throw fields.invalid("portfolio_asset_ids");
        }
        // The reply uses the record that file returns and not the local one, which was never given
        // an id.
        const CreatorApplicationRecord filed = tools().file(application, m.now());
        return idempotent.answer(applicationJson(filed), m.now());
    }

    // Control: the platform's review.

    Reply decideApplication(const RouteContext &route) const
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        // The account to decide on is named by the phone field of the body, as no one is signed in
        // on this route.
        const UserRecord user = controlAccount(m, body, "phone");
        const QString decision = fields.text("decision", 16);
        const auto latest = tools().latestApplication(user.id);
        // A decision can be given once: after it the latest application is no longer pending, and
        // a second call ends in this conflict.
        if (!latest || latest->status != QLatin1String("pending"))
            throw stateConflict(QStringLiteral("没有待审核的申请"));
        // Approval writes both the application's status and the new creator record. The
        // transaction keeps an approved application from being stored without its creator.
        Database::Transaction transaction(m.world.db());
        if (decision == QLatin1String("approve")) {
            tools().decide(latest->id, QStringLiteral("approved"), std::nullopt);
            makeCreator(user, *latest);
        } else if (decision == QLatin1String("reject")) {
            // A rejection without a note gets a default text, so the applicant is given some
            // reason.
            tools().decide(latest->id, QStringLiteral("rejected"),
                           fields.optionalText("note", 200).value_or(QStringLiteral("资料不完整")));
        } else {
            // An unknown decision throws before the commit and before anything has been written.
            throw fields.invalid("decision");
        }
        transaction.commit();
        // latest was read before the decision and still says pending, so the application is loaded
        // again for the reply.
        return Reply::data(applicationJson(*tools().application(latest->id)));
    }

    Reply decideInterestChange(const RouteContext &route) const
    {
        const Json body = jsonObjectBody(route.request);
        const Fields fields(body);
        const UserRecord user = controlAccount(m, body, "phone");
        const auto creator = m.world.content.creators.byUserId(user.id);
        CreatorToolState state = creator ? tools().state(creator->id) : CreatorToolState();
        if (!creator || !state.interestChange ||
            state.interestChange->status != QLatin1String("pending"))
            throw stateConflict(QStringLiteral("没有待审核的标签变更"));
        const QString decision = fields.text("decision", 16);
        Database::Transaction transaction(m.world.db());
        if (decision == QLatin1String("approve")) {
            // The tags are replaced only now; until approval they exist just in the pending
            // change.
            setInterests(creator->id, state.interestChange->interestIds);
            state.interestChange->status = QStringLiteral("approved");
            // Moved on approval alone, because a rejection leaves the tags as they were. A client
            // that read the version before a rejected request can use it again.
            ++state.interestVersion;
        } else if (decision == QLatin1String("reject")) {
            state.interestChange->status = QStringLiteral("rejected");
            state.interestChange->reviewReasonNote =
                fields.optionalText("note", 200).value_or(QStringLiteral("标签与内容不符"));
        } else {
            throw fields.invalid("decision");
        }
        // Tags and state are saved in one transaction, so the stored version can't fall out of
        // step with the tags it describes.
        tools().save(creator->id, state);
        transaction.commit();
        return Reply::data(changeJson(*state.interestChange));
    }

private:
    // The context is held by reference, so these const methods can still hand out a store that
    // writes.
    CreatorTools &tools() const { return m.world.creatorTools; }

    // The signed-in account's creator record; 404 40401 for anyone else.
    CreatorRecord activeCreator(const RouteContext &route) const
    {
        const UserRecord user = m.currentUser(route);
        const auto creator = m.world.content.creators.byUserId(user.id);
        // No record, a record not yet in force and a restricted account share one answer, so the
        // client can't tell from it which applies.
        if (!creator || !isActiveCreator(*creator) || user.isRestricted())
            throw ApiError::notFound(QStringLiteral("创作者身份尚未生效"));
        return *creator;
    }

    // The two homepage documents share the featured works, so a write to
    // either moves both versions.
    void bumpHomepage(qint64 creatorId, CreatorToolState &state) const
    {
        // The caller's state is changed in place and saved whole. Other edits made to it
        // beforehand are stored by the same call, as with the crop ratio in
        // updateHomepageSettings.
        ++state.homepageVersion;
        ++state.homepageSettingsVersion;
        tools().save(creatorId, state);
    }

    QList<qint64> checkedWorks(const Fields &fields, const CreatorRecord &creator) const
    {
        // The id list is checked for form first, then each post is looked up. A post must be
        // published, written by this creator's account and of the creator type; a single failure
        // refuses the list.
        const QList<qint64> ids = idList(fields, "featured_post_ids", kMaxFeatured);
        for (const qint64 id : ids) {
            const auto post = m.world.content.posts.find(id);
            if (!post || !post->isPublished() || post->authorUserId != creator.userId ||
                post->postType != QLatin1String("creator"))
                throw ApiError::invalidParameter(QStringLiteral("只能选择本人已发布的创作者作品"));
        }
        return ids;
    }

    QStringList checkedInterests(const Fields &fields, const char *key) const
    {
        const QStringList ids = textArray(fields, key, kMaxInterests);
        // textArray sets the upper limit of three and this line the lower limit of one. Ids
        // missing from the interest catalogue are refused with the same message.
        if (ids.isEmpty() || !m.world.interests.unknown(ids).isEmpty())
            throw ApiError::invalidParameter(QStringLiteral("请选择 1～3 个主营行业标签"));
        return ids;
    }

    bool availableCommunity(const CreatorRecord &creator, qint64 id) const
    {
        // The same query fills available_communities in the settings reply, so a choice taken from
        // that list passes as long as the community is still the creator's.
        for (const CommunityRecord &community : m.world.content.communities.ofCreator(creator.id)) {
            if (community.id == id)
                return true;
        }
        return false;
    }

    QString interestName(const QString &id) const
    {
        for (const InterestCategoryRecord &category : m.world.interests.categories()) {
            for (const auto &interest : category.interests) {
                if (interest.id == id)
                    return interest.name;
            }
        }
        return id;
    }

    OrderedJson interestsJson(const QStringList &ids) const
    {
        OrderedJson list = OrderedJson::array();
        // The loops follow the catalogue and not ids, so the output has catalogue order whatever
        // order was requested, and an id the catalogue lacks is left out. Walking the categories
        // also supplies each interest's category name.
        for (const InterestCategoryRecord &category : m.world.interests.categories()) {
            for (const auto &interest : category.interests) {
                if (!ids.contains(interest.id))
                    continue;
                list.push_back({{"id", toStdString(interest.id)},
                                {"name", toStdString(interest.name)},
                                {"code", toStdString(interest.id)},
                                {"category", toStdString(category.code)},
                                {"category_name", toStdString(category.name)}});
            }
        }
        return list;
    }

    QStringList creatorInterestIds(qint64 creatorId) const
    {
        QStringList ids;
        // The codes gathered here are compared with catalogue ids in interestsJson, which treats
        // code and id as the same value.
        for (const CreatorTaxonomy &interest : m.world.content.creators.interests(creatorId))
            ids.append(interest.code);
        return ids;
    }

    void setInterests(qint64 creatorId, const QStringList &ids) const
    {
        Database &db = m.world.db();
        // Clearing first lets the new list replace the old one without comparing them. The caller
        // has to hold a transaction, or a failure between the statements would leave the creator
        // without some or all tags.
        db.prepare("DELETE FROM content_creator_interests WHERE creator_id = ?1")
            .bindAll(creatorId)
            .run();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // The index keeps the order of the request: the first tag gets position 0, the second
            // 1.
            db.prepare("INSERT INTO content_creator_interests (creator_id, interest_id, position) "
                       "VALUES (?1, ?2, ?3)")
                .bindAll(creatorId, ids[i], qint64(i))
                .run();
        }
    }

    void makeCreator(const UserRecord &user, const CreatorApplicationRecord &application) const
    {
        // The new id is one above the highest in use, so ids 1, 4 and 9 give 10, and an empty list
        // gives 1. Gaps are not filled.
        qint64 id = 0;
        for (const CreatorRecord &creator : m.world.content.creators.all())
            id = std::max(id, creator.id);
        CreatorRecord creator;
        creator.id = id + 1;
        creator.userId = user.id;
        // An account may have no nickname, while the creator's display name is shown as the
        // certification name, so a default fills in.
        creator.displayName = user.nickname.value_or(QStringLiteral("Sorv 用户"));
        creator.intro = application.intro;
        // The moment of approval is what the replies later report as verified_at and certified_at.
        creator.startedAt = m.now();
        creator.lastActiveAt = m.now();
        creator.interestIds = application.interestIds;
        m.world.content.creators.add(creator);
    }

    OrderedJson featuredJson(qint64 creatorId) const
    {
        OrderedJson works = OrderedJson::array();
        for (const qint64 postId : m.world.content.creators.pinnedWorks(creatorId)) {
            const auto post = m.world.content.posts.find(postId);
            // Posts were checked when they were pinned but may have been withdrawn or removed
            // since. Such a pin is skipped here and not deleted, so the list can be shorter than
            // the stored one, and a post published again reappears.
            if (!post || !post->isPublished())
                continue;
            OrderedJson work = OrderedJson::object();
            work["post_id"] = post->id;
            // left counts UTF-16 units, so a character outside the basic plane, such as many
            // emoji, takes two of the thirty.
            work["title"] =
                toStdString(post->title.isEmpty() ? post->content.left(kTitleLength) : post->title);
            // The first asset serves as the cover; a post with no assets gives an empty string
            // rather than null.
            work["cover_url"] =
                post->assets.isEmpty()
                    ? std::string()
                    : toStdString(mediaUrl(m.origin(), post->assets.first().assetId));
            work["view_count"] = post->viewCount;
            work["like_count"] = post->likeCount;
            works.push_back(work);
        }
        return works;
    }

    qint64 ownedGroupCount(qint64 userId) const
    {
        // Groups hang on the user account, not on the creator record, so callers pass userId here
        // and not the creator's id.
        auto row = m.world.db().prepare(
            "SELECT COUNT(*) FROM chat_groups WHERE owner_user_id = ?1 AND status = 'active'");
        row.bindAll(userId);
        return row.next() ? row.integer(0) : 0;
    }

    OrderedJson homepageJson(const CreatorRecord &creator) const
    {
        // The state is loaded anew, so after an update the reply carries the raised version, which
        // the client needs for its next write.
        const CreatorToolState state = tools().state(creator.id);
        QStringList tags;
        for (const CreatorTaxonomy &interest : m.world.content.creators.interests(creator.id))
            tags.append(interest.name);
        OrderedJson json = OrderedJson::object();
        json["creator_id"] = creator.id;
        json["certification_name"] = toStdString(creator.displayName);
        json["verified_at"] = isoUtc(creator.startedAt);
        json["industry_tags"] = textList(tags);
        json["intro"] = toStdString(creator.intro);
        json["version"] = state.homepageVersion;
        json["community_count"] = m.world.content.communities.ofCreator(creator.id).size();
        json["group_count"] = ownedGroupCount(creator.userId);
        json["featured_works"] = featuredJson(creator.id);
        return json;
    }

    OrderedJson homepageSettingsJson(const CreatorRecord &creator) const
    {
        const CreatorToolState state = tools().state(creator.id);
        OrderedJson json = OrderedJson::object();
        json["creator_id"] = creator.id;
        json["certification_name"] = toStdString(creator.displayName);
        json["intro"] = toStdString(creator.intro);
        json["cover_asset_id"] =
            creator.coverAssetId ? OrderedJson(toStdString(*creator.coverAssetId)) : OrderedJson();
        json["has_custom_cover"] = creator.coverAssetId.has_value();
        // Without a cover the id is null, has_custom_cover is false and the URL is an empty
        // string, so a client has to test either of the first two and not look for a null URL.
        json["cover_url"] =
            creator.coverAssetId ? toStdString(mediaUrl(m.origin(), *creator.coverAssetId)) : "";
        json["cover_crop_ratio"] = toStdString(state.coverCropRatio);
        json["version"] = state.homepageSettingsVersion;
        json["featured_works"] = featuredJson(creator.id);
        // Links are stored as empty strings when unset but sent as null, which undoes the
        // conversion made on update.
        const auto link = [](const QString &value) {
            return value.isEmpty() ? OrderedJson() : OrderedJson(toStdString(value));
        };
        json["social_links"] = {{"xiaohongshu", link(creator.xiaohongshu)},
                                {"weibo", link(creator.weibo)},
                                {"bilibili", link(creator.bilibili)}};
        json["entry_community_id"] =
            creator.entryCommunityId ? OrderedJson(*creator.entryCommunityId) : OrderedJson();
        OrderedJson communities = OrderedJson::array();
        for (const CommunityRecord &community : m.world.content.communities.ofCreator(creator.id))
            communities.push_back({{"id", community.id}, {"name", toStdString(community.name)}});
        json["available_communities"] = communities;
        return json;
    }

    OrderedJson changeJson(const CreatorToolState::InterestChange &change) const
    {
        OrderedJson json = OrderedJson::object();
        // Sent as text, unlike the creator and post ids in the other replies, which are numbers.
        json["id"] = QString::number(change.id).toStdString();
        json["status"] = toStdString(change.status);
        json["interests"] = interestsJson(change.interestIds);
        json["review_reason_note"] = change.reviewReasonNote
                                         ? OrderedJson(toStdString(*change.reviewReasonNote))
                                         : OrderedJson();
        return json;
    }

    OrderedJson settingsJson(const CreatorRecord &creator) const
    {
        const CreatorToolState state = tools().state(creator.id);
        OrderedJson json = OrderedJson::object();
        json["watermark_enabled"] = state.watermarkEnabled;
        json["watermark_position"] = toStdString(state.watermarkPosition);
        json["watermark_content"] = toStdString(state.watermarkContent);
        json["default_publish_visibility"] = "public";
        json["direct_message_policy"] = toStdString(state.directMessagePolicy);
        json["auto_reply_enabled"] = state.autoReplyEnabled;
        json["auto_reply_content"] = state.autoReplyContent
                                         ? OrderedJson(toStdString(*state.autoReplyContent))
                                         : OrderedJson();
        json["certification_type"] = "verified_creator";
        json["certification_name"] = toStdString(creator.displayName);
        json["main_interests"] = interestsJson(creatorInterestIds(creator.id));
        // Approved changes are done with: only a pending or rejected one shows.
        const bool open =
            state.interestChange && state.interestChange->status != QLatin1String("approved");
        // With nothing to show, the field is an empty object and not null.
        json["pending_interest_change"] =
            open ? changeJson(*state.interestChange) : OrderedJson::object();
        json["creator_interest_version"] = state.interestVersion;
        json["certified_at"] = isoUtc(creator.startedAt);
        json["certification_expires_at"] = OrderedJson();
        json["version"] = state.settingsVersion;
        return json;
    }

    OrderedJson applicationJson(const CreatorApplicationRecord &application) const
    {
        OrderedJson json = OrderedJson::object();
        json["id"] = QString::number(application.id).toStdString();
        json["status"] = toStdString(application.status);
        json["intro"] = toStdString(application.intro);
        // The code is tied to the rejected status, while the note below appears whenever one is
        // stored.
        json["review_reason_code"] = application.status == QLatin1String("rejected")
                                         ? OrderedJson("review_rejected")
                                         : OrderedJson();
        json["review_reason_note"] = application.reviewReasonNote
                                         ? OrderedJson(toStdString(*application.reviewReasonNote))
                                         : OrderedJson();
        json["created_at"] = isoUtc(application.createdAt);
        json["version"] = application.version;
        json["portfolio_asset_ids"] = textList(application.portfolioAssetIds);
        json["main_interests"] = interestsJson(application.interestIds);
        return json;
    }

    EndpointContext &m;
};

} // namespace

void addCreatorToolRoutes(Router &router, EndpointContext &context)
{
    // The handlers share ownership of this instance, so it lives as long as they do. The context
    // is held by reference and must outlive the router's use of them.
    auto routes = std::make_shared<CreatorToolRoutes>(context);
    const auto me = QStringLiteral("/api/v1/me");
    router.add("GET", me + QStringLiteral("/creator-homepage"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->homepage(r); });
    router.add("PATCH", me + QStringLiteral("/creator-homepage"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->updateHomepage(r); });
    router.add("GET", me + QStringLiteral("/creator-homepage-settings"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->homepageSettings(r); });
    router.add("PATCH", me + QStringLiteral("/creator-homepage-settings"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->updateHomepageSettings(r); });
    router.add("GET", me + QStringLiteral("/creator-settings"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->settings(r); });
    router.add("PUT", me + QStringLiteral("/creator-settings"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->updateSettings(r); });
    router.add("POST", me + QStringLiteral("/creator-interest-change-requests"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->requestInterestChange(r); });
    router.add("GET", me + QStringLiteral("/creator-applications/latest"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->latestApplication(r); });
    router.add("POST", me + QStringLiteral("/creator-applications"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->apply(r); });
    // The deciding routes exist only when the configuration enables control. They are registered
    // as Public because the account comes from the request body and not from a sign-in.
    if (context.config.control) {
        router.add("PUT", QStringLiteral("/control/creator-applications/decision"), Access::Public,
                   [routes](const RouteContext &r) { return routes->decideApplication(r); });
        router.add("PUT", QStringLiteral("/control/creator-interest-changes/decision"),
                   Access::Public,
                   [routes](const RouteContext &r) { return routes->decideInterestChange(r); });
    }
}

} // namespace orvat::standin

/*
 * Builds the home page of one interest category, or of all of them, and serves the static notes
 * page that some of its slides open. The home handler checks the category, then picks and sorts
 * the matching creators once; the operations, the featured creators and the new works are all
 * drawn from that one list. Banners and operations share a single slide shape, with covers
 * borrowed from creators. Follow and post states are given for the signed-in viewer.
 */
#include "content/content_requests.h"
#include "content/content_seed.h"
#include "content/post_json.h"
#include "http/endpoint_context.h"
#include "media/media_urls.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace orvat::standin {

namespace {

// Taken from the front of the sorted list, so creators marked as featured fill these places first
// and others may follow.
constexpr int kFeaturedCreators = 8;
constexpr int kNewCreatorPosts = 20;
// Enough of the newest posts to find twenty creators' works with pictures.
constexpr int kPostsScanned = 400;
// The target of the activity slides, both in the banners and in the operations.
constexpr qint64 kBannerActivityId = 1;

// A reserved key that stands for all categories and need not be in the catalogue.
const QString kRecommend = QStringLiteral("recommend");

class HomeRoutes
{
public:
    explicit HomeRoutes(EndpointContext &context)
        : m(context)
    {}

    // The home of one category ("recommend", or none, for all of them): the
    // catalogue's categories, the banners, the category's operations, its
    // featured creators and the newest works of its creators.
    Reply home(const RouteContext &route) const
    {
        // Static, so the pattern is built once and reused. It admits 1 to 64 ASCII letters,
        // digits, underscores or hyphens.
        static const QRegularExpression codePattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        const qint64 viewerId = route.auth().userId;
        const QList<InterestCategoryRecord> catalogue = m.world.interests.categories();
        QString key = route.request.queryValue(QStringLiteral("category")).value_or(kRecommend);
        // An empty category means the same as a missing one and must be replaced before the
        // pattern, which needs at least one character.
        if (key.isEmpty())
            key = kRecommend;
        if (!codePattern.match(key).hasMatch())
            throw ApiError::invalidParameter(QStringLiteral("查询参数 category 无效"));
        // Stays -1 for a key that is not in the catalogue. The loop runs to the end, so the last
        // entry counts if a code repeats.
        int position = -1;
        for (int i = 0; i < catalogue.size(); ++i) {
            if (catalogue[i].code == key)
                position = i;
        }
        // A well-formed code that is not in the catalogue gets the same error as a malformed one;
        // only "recommend" may go without a place.
        if (key != kRecommend && position < 0)
            throw ApiError::invalidParameter(QStringLiteral("查询参数 category 无效"));

        // The order matters further down: the first creator leads the operations and the first
        // eight are featured.
        const QList<CreatorRecord> creators = creatorsOf(key);
        OrderedJson data = OrderedJson::object();
        OrderedJson categories = OrderedJson::array();
        for (const InterestCategoryRecord &category : catalogue) {
            OrderedJson item = OrderedJson::object();
            item["code"] = toStdString(category.code);
            item["name"] = toStdString(category.name);
            categories.push_back(item);
        }
        data["categories"] = categories;
        data["banners"] = banners();
        const QString name = position < 0 ? QStringLiteral("推荐") : catalogue[position].name;
        // The place is shifted by one so that "recommend" without a catalogue entry is 0 and the
        // first category is 1.
        data["category_operations"] = operations(name, position + 1, creators);
        OrderedJson featured = OrderedJson::array();
        // mid() stops at the end of the list, so fewer than eight creators are simply all shown.
        for (const CreatorRecord &creator : creators.mid(0, kFeaturedCreators))
            featured.push_back(creatorJson(creator, viewerId));
        data["featured_creators"] = featured;
        data["new_creator_posts"] = newCreatorPosts(creators, viewerId);
        answerCommentPresentation(route.request, data);
        return Reply::data(data);
    }

    // The page the "url" banner opens, on the stand-in's own origin.
    Reply activityNotes(const RouteContext &) const
    {
        static const QByteArray page =
            QByteArrayLiteral("<!doctype html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                              "<title>活动须知</title></head><body>"
                              "<h1>活动须知</h1>"
                              "<p>参与活动的作品需为本人原创，发布时选择活动话题即可参与。</p>"
                              "<p>活动结束后七个工作日内公布结果，获奖创作者将收到站内通知。</p>"
                              "</body></html>\n");
        return Reply::bytes(page, QByteArrayLiteral("text/html; charset=utf-8"));
    }

private:
    // The category's creators (every creator for "recommend"), featured
    // first, then by followers.
    QList<CreatorRecord> creatorsOf(const QString &key) const
    {
        QList<CreatorRecord> chosen;
        for (const CreatorRecord &creator : m.world.content.creators.all()) {
            // A creator with several category codes turns up under each of them.
            if (key == kRecommend || creator.categoryCodes.contains(key))
                chosen.append(creator);
        }
        // The stable sort keeps the store's order among creators equal in both respects, so ties
        // do not reshuffle between requests.
        std::stable_sort(chosen.begin(), chosen.end(),
                         [](const CreatorRecord &a, const CreatorRecord &b) {
                             // The flag decides only when it differs: a featured creator with 10
                             // followers comes before an unfeatured one with 9000. With equal
                             // flags the larger count wins, and equal counts must give false, as
                             // the sort requires.
                             if (a.featured != b.featured)
                                 return a.featured;
                             return a.followerCount > b.followerCount;
                         });
        return chosen;
    }

    // Gives an empty string for an unknown creator as well as for one without a cover, so slides
    // can be built without checking first.
    QString coverOf(qint64 creatorId) const
    {
        const auto creator = m.world.content.creators.find(creatorId);
        return creator && creator->coverAssetId ? mediaUrl(m.origin(), *creator->coverAssetId)
                                                : QString();
    }

    // Writes the full set of keys for each slide. Unused ids and an empty target value become
    // null, whereas a missing cover stays an empty string.
    static OrderedJson slide(qint64 id, const QString &title, const QString &cover,
                             const char *type, const QString &value,
                             std::optional<qint64> creatorId, std::optional<qint64> activityId)
    {
        OrderedJson item = OrderedJson::object();
        item["id"] = id;
        item["title"] = toStdString(title);
        item["cover_url"] = toStdString(cover);
        item["target_type"] = type;
        item["target_value"] = value.isEmpty() ? OrderedJson() : OrderedJson(toStdString(value));
        item["creator_id"] = creatorId ? OrderedJson(*creatorId) : OrderedJson();
        item["activity_id"] = activityId ? OrderedJson(*activityId) : OrderedJson();
        return item;
    }

    // A creator, an activity, a page of our own and a creator slide without
    // its creator (which the client leaves inert).
    OrderedJson banners() const
    {
        OrderedJson list = OrderedJson::array();
        list.push_back(slide(1, QStringLiteral("本周推荐创作者：周末探店"),
                             coverOf(kDemoCreatorShop), "creator",
                             QString::number(kDemoCreatorShop), kDemoCreatorShop, std::nullopt));
        list.push_back(slide(2, QStringLiteral("春日城市漫步挑战"), coverOf(kDemoCreatorLetter),
                             "activity", QString::number(kBannerActivityId), std::nullopt,
                             kBannerActivityId));
        list.push_back(
            slide(3, QStringLiteral("活动须知：参与前先看这里"), coverOf(kDemoCreatorLens), "url",
                  m.origin() + QStringLiteral("/web/activity-notes"), std::nullopt, std::nullopt));
        // With no value and no id both targets are null, although the type still says "creator".
        list.push_back(slide(4, QStringLiteral("更多创作者正在加入"), coverOf(kDemoCreatorCycling),
                             "creator", QString(), std::nullopt, std::nullopt));
        return list;
    }

    // One to three entries, by the category's place in the catalogue.
    OrderedJson operations(const QString &name, int ordinal,
                           const QList<CreatorRecord> &creators) const
    {
        OrderedJson list = OrderedJson::array();
        // Ids are spaced by ten per place and at most three are used: place 0 has 101, place 1 has
        // 111 and 112. They stay clear of each other and of banner ids 1 to 4.
        const qint64 base = 100 + qint64(ordinal) * 10;
        // Places 0, 1, 2 and 3 give 1, 2, 3 and again 1 entry, so neighbouring categories differ
        // in length.
        const int count = 1 + ordinal % 3;
        // The first in sorted order, or none if the category has no creators.
        const std::optional<qint64> creatorId =
            creators.isEmpty() ? std::nullopt : std::optional<qint64>(creators.first().id);
        // Without a creator the first entry turns into a link to the notes page with no cover, so
        // the list is not empty even then.
        list.push_back(slide(base + 1, name + QStringLiteral("创作者精选"),
                             creatorId ? coverOf(*creatorId) : QString(),
                             creatorId ? "creator" : "url",
                             creatorId ? QString::number(*creatorId)
                                       : m.origin() + QStringLiteral("/web/activity-notes"),
                             creatorId, std::nullopt));
        if (count > 1)
            list.push_back(slide(
                base + 2, name + QStringLiteral("话题活动"), coverOf(kDemoCreatorBakery),
                "activity", QString::number(kBannerActivityId), std::nullopt, kBannerActivityId));
        if (count > 2)
            list.push_back(slide(
                base + 3, name + QStringLiteral("参与须知"), coverOf(kDemoCreatorBoardGame), "url",
                m.origin() + QStringLiteral("/web/activity-notes"), std::nullopt, std::nullopt));
        return list;
    }

    OrderedJson creatorJson(const CreatorRecord &creator, qint64 viewerId) const
    {
        OrderedJson json = OrderedJson::object();
        json["id"] = creator.id;
        json["display_name"] = toStdString(creator.displayName);
        json["intro"] = toStdString(creator.intro);
        // A missing avatar is sent as an empty string, not null.
        json["avatar_url"] =
            creator.avatarAssetId ? toStdString(mediaUrl(m.origin(), *creator.avatarAssetId)) : "";
        json["follower_count"] = creator.followerCount;
        OrderedJson interests = OrderedJson::array();
        for (const CreatorTaxonomy &interest : m.world.content.creators.interests(creator.id)) {
            OrderedJson item = OrderedJson::object();
            // The code is sent under the key "id", unlike the categories of the home, which keep
            // "code".
            item["id"] = toStdString(interest.code);
            item["name"] = toStdString(interest.name);
            interests.push_back(item);
        }
        json["main_interests"] = interests;
        json["is_following"] = m.world.content.creators.isFollowing(creator.id, viewerId);
        return json;
    }

    // The newest published works with pictures of the given creators.
    OrderedJson newCreatorPosts(const QList<CreatorRecord> &creators, qint64 viewerId) const
    {
        // A set, because each scanned post is tested against the creators and there can be 400 of
        // them.
        QSet<qint64> ids;
        for (const CreatorRecord &creator : creators)
            ids.insert(creator.id);
        OrderedJson list = OrderedJson::array();
        // The scan covers the newest posts of all authors and not just of these creators, so the
        // list may end with fewer than twenty works.
        const ContentPosts::Page page = m.world.content.posts.discovery({}, kPostsScanned);
        for (const PostRecord &post : page.items) {
            // Stops as soon as twenty are found; the discovery order is kept, so these are the
            // newest.
            if (list.size() >= std::size_t(kNewCreatorPosts))
                break;
            // The creator is tested before it is dereferenced, and posts without assets are
            // skipped because first() below needs at least one.
            if (post.postType != QLatin1String("creator") || !post.creatorId ||
                !ids.contains(*post.creatorId) || post.assets.isEmpty())
                continue;
            OrderedJson json = postJson(m.world, post, viewerId, m.origin());
            // The first asset doubles as the cover, added to the usual post fields.
            json["cover_url"] = toStdString(mediaUrl(m.origin(), post.assets.first().assetId));
            list.push_back(json);
        }
        return list;
    }

    EndpointContext &m;
};

} // namespace

// Both handlers share ownership of the routes object, and the context must outlive them. The home
// needs a signed-in viewer; the notes page is reached by its plain URL from a slide.
void addHomeRoutes(Router &router, EndpointContext &context)
{
    auto routes = std::make_shared<HomeRoutes>(context);
    router.add("GET", QStringLiteral("/api/v1/home"), Access::SignedIn,
               [routes](const RouteContext &r) { return routes->home(r); });
    router.add("GET", QStringLiteral("/web/activity-notes"), Access::Public,
               [routes](const RouteContext &r) { return routes->activityNotes(r); });
}

} // namespace orvat::standin

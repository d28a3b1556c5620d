/*
 * Answers one GET request with a summary for each known creator asked for. The whole query is
 * parsed before the first creator is looked up, so one bad id or flag refuses the request instead
 * of giving a partial list. Each creator then gets a sign-in bucket computed from its id and, when
 * asked for, post counts gathered by walking its posts page by page.
 */
#include "hall_summary_endpoints.h"

#include "http/endpoint_context.h"
#include "account/user_json.h"

#include <QSet>
#include <QStringList>

namespace orvat::standin {

namespace {

// The text of badIds() names this limit too, so the two change together.
constexpr int kMaxCreators = 20;
constexpr int kLoginValidSeconds = 45;
constexpr qint64 kDayMillis = 24LL * 60 * 60 * 1000;
constexpr int kPostScan = 50;

ApiError badIds()
{
    return ApiError::invalidParameter(
        QStringLiteral("creator_ids 必须是 1 到 20 个正整数 ID，用英文逗号分隔"));
}

// A decimal id without sign or leading zero, at most 18 digits.
std::optional<qint64> idOf(const QString &text)
{
    // The empty test must come before front() is read. Eighteen digits always fit a qint64, whose
    // maximum has nineteen, so the conversion below can't overflow. The leading zero test also
    // refuses "0" itself.
    if (text.isEmpty() || text.size() > 18 || text.front() == u'0')
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// Keeps the order of first appearance and drops repeats, so "3,1,3" gives 3 and 1.
QList<qint64> requestedIds(const Request &request)
{
    const std::optional<QString> raw = request.queryValue(QStringLiteral("creator_ids"));
    if (!raw || raw->isEmpty())
        throw badIds();
    const QStringList parts = raw->split(u',');
    // The limit counts parts before repeats are dropped, so 21 copies of one id are refused.
    // split() keeps empty parts, so "1,,2" or a trailing comma fails in idOf().
    if (parts.size() > kMaxCreators)
        throw badIds();
    QList<qint64> ids;
    QSet<qint64> seen;
    for (const QString &part : parts) {
        const std::optional<qint64> id = idOf(part);
        if (!id)
            throw badIds();
        if (!seen.contains(*id)) {
            seen.insert(*id);
            ids.append(*id);
        }
    }
    return ids;
}

bool includeActivity(const Request &request)
{
    // An absent parameter means false. The four accepted spellings are matched exactly, so "True"
    // is refused rather than read as false.
    const std::optional<QString> raw = request.queryValue(QStringLiteral("include_activity"));
    if (!raw || *raw == QLatin1String("false") || *raw == QLatin1String("0"))
        return false;
    if (*raw == QLatin1String("true") || *raw == QLatin1String("1"))
        return true;
    throw ApiError::invalidParameter(QStringLiteral("include_activity 必须是 true 或 false"));
}

// Seeded from the id, so a person trying the hall sees both kinds and cards
// without one, the same on every run.
OrderedJson recentLogin(qint64 creatorId)
{
    const char *bucket = nullptr;
    // Id 8 leaves 0 and gives within_15m, 5 leaves 1 and gives within_30m, while 6 and 7 leave 2
    // and 3 and give a JSON null.
    switch (creatorId % 4) {
    case 0:
        bucket = "within_15m";
        break;
    case 1:
        bucket = "within_30m";
        break;
    default:
        return nullptr;
    }
    OrderedJson login = OrderedJson::object();
    login["bucket"] = bucket;
    login["valid_for_seconds"] = kLoginValidSeconds;
    return login;
}

// Counts posts by age in one pass. The latest post is noted before the age check, so a creator
// whose newest post is 40 days old reports zero for both counts and still names that post.
OrderedJson activityOf(const EndpointContext &context, qint64 creatorId)
{
    const qint64 now = context.now();
    qint64 posts7d = 0;
    qint64 posts30d = 0;
    std::optional<PostRecord> latest;
    QList<qint64> after;
    bool older = false;
    // Newest first: the scan stops at the first post older than 30 days.
    while (!older) {
        const ContentPosts::Page page =
            context.world.content.posts.ofCreator(creatorId, after, kPostScan);
        for (const PostRecord &post : page.items) {
            if (!latest)
                latest = post;
            const qint64 age = now - post.publishedAt;
            // Both bounds are inclusive: a post exactly 30 days old still counts, and one exactly
            // 7 days old counts in both totals. A post 10 days old raises only the 30-day count.
            if (age > 30 * kDayMillis) {
                older = true;
                break;
            }
            ++posts30d;
            if (age <= 7 * kDayMillis)
                ++posts7d;
        }
        // An empty position is what the first call passes, so going on with one would start again
        // at the newest post and count everything twice.
        if (!page.hasMore || page.next.isEmpty())
            break;
        after = page.next;
    }
    OrderedJson activity = OrderedJson::object();
    activity["published_posts_7d"] = posts7d;
    activity["published_posts_30d"] = posts30d;
    if (latest) {
        activity["last_published_at"] = isoUtc(latest->publishedAt);
        activity["latest_post_state"] = "available";
        OrderedJson post = OrderedJson::object();
        post["id"] = latest->id;
        post["title"] = toStdString(latest->title);
        activity["latest_post"] = post;
    } else {
        activity["last_published_at"] = nullptr;
        activity["latest_post_state"] = "none";
        activity["latest_post"] = nullptr;
    }
    return activity;
}

} // namespace

void addHallSummaryRoutes(Router &router, EndpointContext &context,
                          HallSummaryAvailability &availability)
{
    router.add("GET", QStringLiteral("/api/v1/creator-hall-summaries"), Access::SignedIn,
               [&context, &availability](const RouteContext &route) {
                   // Tested before the query is parsed, so even a malformed request gets the
                   // unknown path answer while the summaries are withdrawn.
                   if (!availability.offered)
                       throw ApiError::unknownPath();
                   const QList<qint64> ids = requestedIds(route.request);
                   const bool activity = includeActivity(route.request);
                   OrderedJson items = OrderedJson::array();
                   for (const qint64 id : ids) {
                       if (!context.world.content.creators.find(id))
                           continue;
                       OrderedJson item = OrderedJson::object();
                       item["creator_id"] = id;
                       item["recent_login"] = recentLogin(id);
                       // Without the flag the key is left out, unlike recent_login, which is
                       // present as null when there is none.
                       if (activity)
                           item["activity"] = activityOf(context, id);
                       items.push_back(item);
                   }
                   OrderedJson data = OrderedJson::object();
                   data["items"] = items;
                   return Reply::data(data);
               });
}

} // namespace orvat::standin

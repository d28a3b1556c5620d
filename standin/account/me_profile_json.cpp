/*
 * Builds the profile that GET /me and the profile-changing requests answer with. meProfileJson
 * starts from the common profile JSON and adds statistics, the creator record, the newest creator
 * application and whether the account may apply. The figures are counted from the database on each
 * call, apart from those kept on the creator record. The application comes from the creator tools
 * if one was filed there, and otherwise is made up from the status in the overrides.
 */
#include "me_profile_json.h"

#include "account_settings_endpoints.h"
#include "content/content_seed.h"
#include "creator/creator_status.h"
#include "user_json.h"
#include "world/world.h"

#include <array>

namespace orvat::standin {

namespace {

// Binds the user id as the single parameter. A query may use ?1 more than once, as the chat group
// count does, but a second parameter would stay unbound.
qint64 countOf(Database &db, const char *sql, qint64 userId)
{
    auto row = db.prepare(sql);
    row.bindAll(userId);
    return row.next() ? row.integer(0) : 0;
}

OrderedJson statisticsJson(World &world, const UserRecord &user,
                           const std::optional<CreatorRecord> &creator)
{
    Database &db = world.db();
    OrderedJson statistics = OrderedJson::object();
    statistics["following_count"] =
        countOf(db, "SELECT COUNT(*) FROM content_creator_follows WHERE user_id = ?1", user.id);
    // The creator's own count, the one its homepage and header show.
    statistics["followers_count"] = creator ? creator->followerCount : 0;
    // SUM over no rows is NULL, so COALESCE turns an author without published posts into 0.
    statistics["likes_received_count"] =
        countOf(db,
                "SELECT COALESCE(SUM(like_count), 0) FROM content_posts "
                "WHERE author_user_id = ?1 AND status = 'published'",
                user.id);
    statistics["post_count"] = countOf(db,
                                       "SELECT COUNT(*) FROM content_posts "
                                       "WHERE author_user_id = ?1 AND status = 'published'",
                                       user.id);
    statistics["comment_count"] = countOf(db,
                                          "SELECT COUNT(*) FROM content_comments "
                                          "WHERE author_user_id = ?1 AND status = 'published'",
                                          user.id);
    statistics["joined_community_count"] =
        countOf(db, "SELECT COUNT(*) FROM content_community_members WHERE user_id = ?1", user.id);
    // As the account's group list counts them.
    statistics["joined_chat_group_count"] =
        countOf(db,
                "SELECT COUNT(*) FROM chat_group_members m JOIN chat_groups g ON g.id = m.group_id "
                "WHERE m.user_id = ?1 AND m.status = 'active' AND (g.status = 'active' OR "
                "(g.status = 'disabled' AND g.owner_user_id = ?1))",
                user.id);
    statistics["favorites_count"] =
        countOf(db, "SELECT COUNT(*) FROM content_bookmarks WHERE user_id = ?1", user.id);
    return statistics;
}

OrderedJson creatorJson(const std::optional<CreatorRecord> &creator)
{
    OrderedJson json = OrderedJson::object();
    // An account without a creator record gets an empty object, not null, so readers must look for
    // the keys rather than for the object.
    if (!creator)
        return json;
    json["id"] = QString::number(creator->id).toStdString();
    // Only two states are given out: whatever isActiveCreator does not accept reads as pending.
    json["status"] = isActiveCreator(*creator) ? "active" : "pending";
    json["level"] = toStdString(creatorLevelFor(creator->followerCount));
    json["display_name"] = toStdString(creator->displayName);
    json["intro"] = toStdString(creator->intro);
    json["version"] = 1;
    json["post_count"] = creator->postCount;
    json["follower_count"] = creator->followerCount;
    json["like_count"] = creator->likeCount;
    return json;
}

// An application filed through the creator tools, as GET /me carries it.
OrderedJson storedApplicationJson(World &world, const CreatorApplicationRecord &application)
{
    OrderedJson json = OrderedJson::object();
    json["status"] = toStdString(application.status);
    json["id"] = QString::number(application.id).toStdString();
    json["intro"] = toStdString(application.intro);
    json["review_reason_note"] = application.reviewReasonNote
                                     ? OrderedJson(toStdString(*application.reviewReasonNote))
                                     : OrderedJson();
    json["created_at"] = isoUtc(application.createdAt);
    json["version"] = application.version;
    OrderedJson portfolio = OrderedJson::array();
    for (const QString &id : application.portfolioAssetIds)
        portfolio.push_back(toStdString(id));
    json["portfolio_asset_ids"] = portfolio;
    OrderedJson main = OrderedJson::array();
    // Walks the catalogue rather than the stored ids, because the names and categories live there.
    // The list therefore follows catalogue order, and an id no longer in the catalogue drops out.
    for (const InterestCategoryRecord &category : world.interests.categories()) {
        for (const auto &interest : category.interests) {
            if (application.interestIds.contains(interest.id))
                main.push_back({{"id", toStdString(interest.id)},
                                {"name", toStdString(interest.name)},
                                {"code", toStdString(interest.id)},
                                {"category", toStdString(category.code)},
                                {"category_name", toStdString(category.name)}});
        }
    }
    json["main_interests"] = main;
    return json;
}

// Makes up an application for an account that never filed one, using the given status, fixed text
// and the account's own interests. For none, the object holds the status alone.
OrderedJson applicationJson(const UserRecord &user, const QString &status,
                            const QList<UserInterest> &interests)
{
    OrderedJson json = OrderedJson::object();
    json["status"] = toStdString(status);
    if (status == QLatin1String("none"))
        return json;
    json["id"] = "application-" + std::to_string(user.id);
    json["intro"] = "分享生活里的小发现";
    // Both reason fields are always present once there is an application: filled when it is
    // rejected, null for the other statuses.
    json["review_reason_code"] =
        status == QLatin1String("rejected") ? OrderedJson("portfolio_insufficient") : OrderedJson();
    json["review_reason_note"] = status == QLatin1String("rejected")
                                     ? OrderedJson("作品数量不足，请补充后重新提交")
                                     : OrderedJson();
    json["created_at"] = isoUtc(user.createdAt);
    json["version"] = 1;
    json["portfolio_asset_ids"] = OrderedJson::array();
    OrderedJson main = OrderedJson::array();
    for (const UserInterest &interest : interests) {
        // The interests passed in are used without a catalogue lookup, so the category fields stay
        // as empty strings to keep the same keys as storedApplicationJson.
        main.push_back({{"id", toStdString(interest.id)},
                        {"name", toStdString(interest.name)},
                        {"code", toStdString(interest.id)},
                        {"category", ""},
                        {"category_name", ""}});
    }
    json["main_interests"] = main;
    return json;
}

// Lists the statuses that rule out a new application. After none or rejected the account may
// apply.
bool applicationOpen(const QString &status)
{
    return status == QLatin1String("pending") || status == QLatin1String("resubmitted") ||
           status == QLatin1String("approved");
}

} // namespace

QString creatorLevelFor(qint64 followers)
{
    static constexpr std::array<qint64, 4> kThresholds{50, 200, 1000, 5000};
    int level = 1;
    // Adds one level for each threshold reached, the threshold itself included: 49 followers give
    // lv1, 50 give lv2, 1000 give lv4, and 5000 or more give lv5.
    for (const qint64 threshold : kThresholds)
        level += followers >= threshold ? 1 : 0;
    return QStringLiteral("lv%1").arg(level);
}

OrderedJson meProfileJson(World &world, const UserRecord &user, const MeProfileOverrides &overrides)
{
    const QList<UserInterest> interests = world.users.interestsOf(user.id);
    OrderedJson json = profileJson(user, interests);
    const std::optional<CreatorRecord> creator = world.content.creators.byUserId(user.id);
    // One filed through the creator tools wins over the control's stand-in status.
    const std::optional<CreatorApplicationRecord> filed =
        world.creatorTools.latestApplication(user.id);
    // Falls back to none when nothing was filed and no override was set. The same status decides
    // can_apply_creator below, so the application shown and the permission agree.
    const QString status =
        filed ? filed->status : overrides.applicationStatus.value(user.id, QStringLiteral("none"));
    json["statistics"] = statisticsJson(world, user, creator);
    json["creator"] = creatorJson(creator);
    json["creator_application"] =
        filed ? storedApplicationJson(world, *filed) : applicationJson(user, status, interests);
    const bool active = creator && isActiveCreator(*creator);
    // Both conditions are needed: an active creator cannot apply even with no application on
    // record, and a creator who is not active is held back only by an open application. With a
    // rejected application and no active creator this is true.
    json["capabilities"]["can_apply_creator"] = !active && !applicationOpen(status);
    // Runs last and works on the assembled object, so a key it sets replaces one of the same name
    // from above.
    addAccountProfileSettings(world, user, json);
    return json;
}

} // namespace orvat::standin

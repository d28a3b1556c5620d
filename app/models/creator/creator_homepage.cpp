/*
 * Decodes the creator's own homepage document and the works featured on it. The document decoder
 * checks the root, fills the plain fields, and takes the works from creatorFeaturedWorksFromJson,
 * which the homepage settings decoder uses too. A separate helper reduces a list of works to their
 * post ids in the same order.
 */
#include "creator_homepage.h"

#include "app/core/json/api_decoders.h"
#include "app/models/mine/mine_json_values.h"
#include "creator_record_values.h"

namespace orvat {

CreatorFeaturedWork CreatorFeaturedWork::fromJson(const Json &data)
{
    CreatorFeaturedWork work;
    work.postId = mine_json::integer(data, "post_id");
    work.title = mine_json::textOr(data, "title", {});
    work.coverUrl = mine_json::textOr(data, "cover_url", {});
    work.viewCount = mine_json::integer(data, "view_count");
    work.likeCount = mine_json::integer(data, "like_count");
    return work;
}

QList<CreatorFeaturedWork> creatorFeaturedWorksFromJson(const Json &data, const char *key)
{
    QList<CreatorFeaturedWork> works;
    for (const Json *entry : mine_json::objects(data, key)) {
        CreatorFeaturedWork work = CreatorFeaturedWork::fromJson(*entry);
        // An id of zero or below names no post, so the entry is left out and the later ones move
        // up.
        if (work.postId > 0)
            works.append(std::move(work));
    }
    return works;
}

QList<qint64> creatorFeaturedPostIds(const QList<CreatorFeaturedWork> &works)
{
    QList<qint64> ids;
    ids.reserve(works.size());
    for (const CreatorFeaturedWork &work : works)
        ids.append(work.postId);
    return ids;
}

CreatorHomepage CreatorHomepage::fromJson(const Json &data)
{
    // Called only for its failure on a non-object; it comes first because the readers after it are
    // lenient and would not report a wrong root.
    ApiDecoders::object(data);
    CreatorHomepage homepage;
    homepage.certificationName = mine_json::textOr(data, "certification_name", {});
    homepage.verifiedAt = mine_json::textOr(data, "verified_at", {});
    homepage.industryTags = creatorrecord::texts(data, "industry_tags");
    homepage.intro = mine_json::textOr(data, "intro", {});
    homepage.version = mine_json::integer(data, "version");
    homepage.communityCount = mine_json::integer(data, "community_count");
    homepage.groupCount = mine_json::integer(data, "group_count");
    // No limit applies here, whereas the settings decoder cuts the same kind of list to three.
    homepage.featuredWorks = creatorFeaturedWorksFromJson(data, "featured_works");
    return homepage;
}

} // namespace orvat

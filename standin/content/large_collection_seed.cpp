/*
 * Gives one demo account a thousand posts and a follow on each large creator. The creators must be
 * seeded first: without the account or the first of them nothing is added. The writes share one
 * transaction, committed at the end.
 */
#include "large_collection_seed.h"

#include "large_content_seed.h"
#include "world/world.h"

namespace orvat::standin {

namespace {
constexpr qint64 kMinute = 60LL * 1000;
} // namespace

void seedLargeCollections(World &world, qint64 now)
{
    const auto owner = world.users.byPhone(QStringLiteral("13800000001"));
    if (!owner || !world.content.creators.find(kFirstLargeCreatorId))
        return;
    auto counted =
        world.db().prepare("SELECT COUNT(*) FROM content_posts WHERE author_user_id = ?1");
    counted.bindAll(owner->id);
    // Keeps a second run from adding everything again, the follows included. An account with 20
    // earlier posts still gets the full thousand.
    if (counted.next() && counted.integer(0) >= kLargeOwnPosts)
        return;
    auto joined = world.db().prepare("SELECT community_id FROM content_community_members "
                                     "WHERE user_id = ?1 ORDER BY joined_at LIMIT 1");
    joined.bindAll(owner->id);
    const std::optional<qint64> community =
        joined.next() ? std::optional(joined.integer(0)) : std::nullopt;

    Database::Transaction transaction(world.db());
    for (int i = 0; i < kLargeOwnPosts; ++i) {
        PostRecord post;
        post.authorUserId = owner->id;
        // Holds for i = 3, 7, 11 and so on, 250 of the 1000 posts.
        if (community && i % 4 == 3)
            post.communityId = community;
        // Index 0 is the newest post, so the numbers run down from 1000 and the oldest post is
        // number 1.
        post.title = QStringLiteral("旅行手记 %1").arg(kLargeOwnPosts - i);
        post.content =
            QStringLiteral("第 %1 条手记。\n\n路上的风景，\n记下来。").arg(kLargeOwnPosts - i);
        post.likeCount = i % 53;
        // Older than the seeded posts, so those stay on top.
        post.publishedAt = now - (3LL * 24 * 60 + i * 7) * kMinute;
        world.content.posts.add(post);
    }
    for (int i = 0; i < kLargeCreatorCount; ++i)
        world.content.creators.setFollowing(kFirstLargeCreatorId + i, owner->id, true,
                                            now - (2LL * 24 * 60 + i) * kMinute);
    transaction.commit();
}

} // namespace orvat::standin

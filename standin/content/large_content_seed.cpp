/*
 * Fills the world with demo content in bulk: first a thousand creators, then one more creator with
 * a thousand posts and a long comment thread under the newest. Accounts are looked up and never
 * created here, so they must be seeded before. Both seeding functions look for a creator they add
 * themselves and return when it is there. Names, counts and times are worked out from the loop
 * index and `now`, not from random numbers.
 */
#include "large_content_seed.h"

#include "bookmark_group/bookmark_group_seed.h"
#include "social/large_seed.h"
#include "world/world.h"

namespace orvat::standin {

namespace {
constexpr qint64 kMinute = 60LL * 1000;
constexpr int kThreadRoots = 4500;
constexpr int kRepliedRoots = 10;
// (5000 - 4500) / 10 gives 50 replies, so roots and replies together make up the full thread. The
// division must leave no remainder for that to hold.
constexpr int kRepliesEach = (kLargeThreadComments - kThreadRoots) / kRepliedRoots;

const char *const kTexts[] = {"好看", "收藏了", "在哪里？", "同去", "学到了", "太美了"};

// Pictures already in the world, so the large feed paints nothing.
QList<PostAsset> knownPictures(Database &db)
{
    // Grouping lists each picture once, however many posts use it, and the order follows the first
    // post that shows it.
    auto rows = db.prepare("SELECT asset_id, width, height FROM content_post_assets "
                           "GROUP BY asset_id ORDER BY MIN(post_id), MIN(position) LIMIT 24");
    QList<PostAsset> pictures;
    while (rows.next())
        pictures.append(
            {rows.text(0), static_cast<int>(rows.integer(1)), static_cast<int>(rows.integer(2))});
    return pictures;
}
const char *const kCategoryCodes[] = {"outing", "food", "play", "sports", "culture", "games"};
} // namespace

void seedLargeCreators(World &world, qint64 now)
{
    // Looks for the last id because creators are added in rising order. If it is absent the loop
    // runs, and accounts that already have a creator are skipped there.
    if (world.content.creators.find(kFirstLargeCreatorId + kLargeCreatorCount - 1))
        return;
    // The hall creators' covers, painted once already.
    QList<QString> covers;
    for (const CreatorRecord &creator : world.content.creators.all()) {
        if (creator.coverAssetId)
            covers.append(*creator.coverAssetId);
    }
    const QList<InterestCategoryRecord> catalogue = world.interests.categories();
    Database::Transaction transaction(world.db());
    for (int i = 0; i < kLargeCreatorCount; ++i) {
        // The last four digits run from 1000 to 1999, which picks the accounts for these creators.
        const auto account =
            world.users.byPhone(QStringLiteral("1390001%1").arg(1000 + i, 4, 10, QLatin1Char('0')));
        if (!account || world.content.creators.byUserId(account->id))
            continue;
        CreatorRecord creator;
        // Taken from the index, so a skipped account leaves a gap and does not shift the ids after
        // it.
        creator.id = kFirstLargeCreatorId + i;
        creator.userId = account->id;
        creator.displayName = account->nickname.value_or(QStringLiteral("UP %1").arg(creator.id));
        creator.intro = QStringLiteral("第 %1 位 UP 主的简介。").arg(i + 1);
        if (!covers.isEmpty())
            creator.coverAssetId = covers[i % covers.size()];
        // Spread from a handful to a few hundred thousand, rarely equal.
        creator.followerCount = (qint64(i) * 7919) % 300000 / (1 + i % 7);
        // For i = 1 the followers are 7919 / 2 = 3959, which makes 2 * 3959 + 1 = 7919 likes.
        creator.likeCount = creator.followerCount * 2 + i % 97;
        creator.postCount = (i * 17) % 400;
        // Between 1 and 900 days ago; i = 1 gives 14 days.
        creator.startedAt = now - (1 + (i * 13) % 900) * 24 * 60 * kMinute;
        creator.lastActiveAt = now - ((i * 29) % 5000) * kMinute;
        const char *code = kCategoryCodes[i % std::size(kCategoryCodes)];
        creator.categoryCodes = {QString::fromLatin1(code)};
        // The interest is picked from the creator's own category. If the catalogue lacks the code
        // or the category has no interests, the creator keeps none.
        for (const InterestCategoryRecord &category : catalogue) {
            if (category.code == QLatin1String(code) && !category.interests.isEmpty())
                creator.interestIds = {category.interests[i % category.interests.size()].id};
        }
        world.content.creators.add(creator);
    }
    transaction.commit();
}

void seedLargeContent(World &world, qint64 now)
{
    // This opens and commits its own transaction, so it runs before the one below begins. It also
    // runs when the checks that follow end the function.
    seedLargeCreators(world, now);
    const auto owner = world.users.byPhone(kLargeSeedPhone);
    const auto author = world.users.byPhone(QStringLiteral("13900010000"));
    // The creator is committed together with the posts and comments, so finding it means they were
    // written too.
    if (!owner || !author || world.content.creators.find(kLargeContentCreatorId))
        return;
    Database::Transaction transaction(world.db());
    CreatorRecord creator;
    creator.id = kLargeContentCreatorId;
    creator.userId = author->id;
    creator.displayName = author->nickname.value_or(QStringLiteral("千篇一律"));
    creator.intro = QStringLiteral("一千篇作品的 UP 主。");
    creator.startedAt = now - 400LL * 24 * 60 * kMinute;
    creator.lastActiveAt = now;
    world.content.creators.add(creator);
    // Without this follow the posts would not belong to the owner's following feed.
    world.content.creators.setFollowing(kLargeContentCreatorId, owner->id, true, now - kMinute);

    const QList<PostAsset> pictures = knownPictures(world.db());
    qint64 threadPost = 0;
    // Index 0 is the newest post and is numbered 1000. In the publish time, i % 7 / 6 is 1 only
    // when i % 7 is 6, so posts 5 and 6 both land 35 minutes ago.
    for (int i = 0; i < kLargeFeedPosts; ++i) {
        PostRecord post;
        post.postType = QStringLiteral("creator");
        post.authorUserId = author->id;
        post.creatorId = kLargeContentCreatorId;
        post.title = QStringLiteral("第 %1 篇").arg(kLargeFeedPosts - i);
        post.content = QStringLiteral("千篇作品之一：第 %1 篇。").arg(kLargeFeedPosts - i);
        post.viewCount = 100 + i;
        post.likeCount = i % 97;
        // Minutes apart, the newest first; a few share a minute.
        post.publishedAt = now - (30 + i - i % 7 / 6) * kMinute;
        // Posts carry 0 to 3 pictures in turn. With 24 pictures known, post 3 takes numbers 3, 8
        // and 13.
        const int count = pictures.isEmpty() ? 0 : i % 4;
        for (int k = 0; k < count; ++k)
            post.assets.append(pictures[(i + k * 5) % pictures.size()]);
        const qint64 id = world.content.posts.add(post);
        if (i == 0)
            threadPost = id;
    }

    // A missing account is replaced by the owner, so there is always an author id.
    const auto commenter = [&](int i) {
        return world.users
            .byPhone(QStringLiteral("1390001%1").arg(i % 200, 4, 10, QLatin1Char('0')))
            .value_or(*owner)
            .id;
    };
    // Looked up once for 200 accounts, which the thousands of comments below then share.
    QList<qint64> commenters;
    for (int i = 0; i < 200; ++i)
        commenters.append(commenter(i));
    // One minute after the newest post went up, so no comment is older than its post. The last
    // root comes about 22 minutes later, still before `now`.
    const qint64 start = now - 29 * kMinute;
    for (int r = 0; r < kThreadRoots; ++r) {
        CommentRecord root;
        root.postId = threadPost;
        root.authorUserId = commenters[r % commenters.size()];
        root.content = QString::fromUtf8(kTexts[r % std::size(kTexts)]);
        root.createdAt = start + r * 300;
        const qint64 rootId = world.content.comments.add(root);
        // 4500 / 10 is 450, so roots 0, 450, 900 and on to 4050 get replies.
        if (r % (kThreadRoots / kRepliedRoots) != 0)
            continue;
        for (int k = 0; k < kRepliesEach; ++k) {
            // The copy keeps the root's post and text; parent, author and time are set below.
            CommentRecord reply = root;
            reply.parentId = rootId;
            reply.authorUserId = commenters[(r + k + 1) % commenters.size()];
            // Replies fall 1 to 50 ms after their root, and the next root follows at 300 ms, so
            // the times in the thread do not collide.
            reply.createdAt = root.createdAt + 1 + k;
            world.content.comments.add(reply);
        }
    }
    // Called before the commit, so the group is stored together with the posts.
    seedLargeBookmarkGroup(world, owner->id, kLargeContentCreatorId, now);
    transaction.commit();
}

qint64 largeThreadPostId(World &world)
{
    // Relies on ofCreator() listing the newest post first, since the comments were put under the
    // newest one.
    const auto page = world.content.posts.ofCreator(kLargeContentCreatorId, {}, 1);
    return page.items.isEmpty() ? 0 : page.items.first().id;
}

} // namespace orvat::standin

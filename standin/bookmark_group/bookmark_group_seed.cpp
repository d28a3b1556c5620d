/*
 * Fills a world with demo bookmark groups: a small set for one known account, and one large group
 * for an owner the caller names. Both seeds create groups through addGroup, which leaves the
 * revision alone, then assign bookmarks with moveBookmark, which raises it on each call. Being
 * bookmarked is recorded with the posts and the group apart from it, so a post needs both to count
 * in a group. Neither seed looks for groups already present, so a second run adds them again.
 */
#include "bookmark_group_seed.h"

#include "content/content_seed.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

constexpr qint64 kMinute = 60 * 1000;

// A post of another account that 13800000001 bookmarked before it went away.
qint64 goneBookmark(World &world, qint64 authorId, qint64 viewerId, const QString &status,
                    const QString &title, qint64 now)
{
    PostRecord post;
    post.authorUserId = authorId;
    post.title = title;
    post.content = title + QStringLiteral("，这条内容后来不可查看了。");
    post.status = status;
    // Published three days before `now` and bookmarked two days before it, so the bookmark is
    // younger than its post.
    post.publishedAt = now - 3 * 24 * 60 * kMinute;
    const qint64 id = world.content.posts.add(post);
    world.content.posts.setBookmarked(id, viewerId, true, now - 2 * 24 * 60 * kMinute);
    return id;
}

} // namespace

void seedBookmarkGroups(World &world, qint64 now)
{
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    if (!star)
        return;
    BookmarkGroups &groups = world.content.bookmarkGroups;
    const QString travel = groups.addGroup(star->id, QStringLiteral("旅行"), now);
    const QString food = groups.addGroup(star->id, QStringLiteral("美食"), now);
    groups.addGroup(star->id, QStringLiteral("稍后再看"), now);

    // Of the account's bookmarks, the first two go to 旅行 and the third to 美食.
    int placed = 0;
    // Goes by post id, not by bookmark time: with bookmarks on posts 4, 9 and 12, posts 4 and 9 go
    // to the first group and 12 to the second.
    for (qint64 postId = 1; postId <= 200 && placed < 3; ++postId) {
        if (!world.content.posts.isBookmarked(postId, star->id))
            continue;
        groups.moveBookmark(star->id, postId, placed < 2 ? travel : food);
        ++placed;
    }

    if (const auto author = world.users.byPhone(QStringLiteral("13800000002"))) {
        const qint64 deleted = goneBookmark(world, author->id, star->id, QStringLiteral("deleted"),
                                            QStringLiteral("一条已删除的游记"), now);
        // The demo's held post is among the account's bookmarks already.
        const qint64 held = world.content.posts.isBookmarked(kDemoHeldPostId, star->id)
                                ? kDemoHeldPostId
                                : goneBookmark(world, author->id, star->id, QStringLiteral("held"),
                                               QStringLiteral("一条被暂扣的攻略"), now);
        groups.moveBookmark(star->id, deleted, travel);
        // If the loop above already placed the held post, this move replaces its group, as a
        // bookmark has one at most.
        groups.moveBookmark(star->id, held, travel);
    }
}

void seedLargeBookmarkGroup(World &world, qint64 ownerId, qint64 creatorId, qint64 now)
{
    BookmarkGroups &groups = world.content.bookmarkGroups;
    const QString group = groups.addGroup(ownerId, QStringLiteral("千条收藏"), now);
    const ContentPosts::Page posts =
        world.content.posts.ofCreator(creatorId, {}, kLargeBookmarkCount);
    for (qsizetype i = 0; i < posts.items.size(); ++i) {
        const qint64 id = posts.items.at(i).id;
        // Each post gets its own time, so newest first follows the list: the first is one minute
        // old, the thousandth 1000 minutes.
        world.content.posts.setBookmarked(id, ownerId, true, now - (i + 1) * kMinute);
        groups.moveBookmark(ownerId, id, group);
    }
}

} // namespace orvat::standin

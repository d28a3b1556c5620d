/*
 * Fills the demo world with one long comment thread, in which one comment is held and one deleted
 * by its author. The post doubles as the mark that seeding was done, so a second call returns
 * early. Post, comments and actions are written in one transaction.
 */
#include "creator_content_seed.h"

#include "content/content_seed.h"
#include "social/social_seed.h"
#include "community/community_moderation.h"
#include "creator_content_management.h"
#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

constexpr qint64 kMinute = 60LL * 1000;

const char *const kLines[] = {
    "这条路线周末人多吗？",   "拍得真好，下次一起去。", "收藏了，谢谢分享！",
    "求问附近有停车的地方吗", "上周刚去过，确实不错。", "楼主的照片用什么相机拍的？",
    "天气好的时候再去一次。", "带小朋友去合适吗？",
};

} // namespace

void seedCreatorContentManagement(World &world, qint64 now)
{
    ContentWorld &content = world.content;
    if (content.posts.find(kManagedThreadPostId) ||
        !content.communities.find(kDemoOwnedCommunityId))
        return;
    // The thread needs these four accounts as authors and actors, so one missing account means
    // that nothing is written.
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    const auto maple = world.users.byPhone(kDemoMaplePhone);
    const auto momo = world.users.byPhone(kDemoMomoPhone);
    const auto qing = world.users.byPhone(kDemoQingPhone);
    if (!star || !maple || !momo || !qing)
        return;
    // The check above looks at the post alone: a post stored without its comments would keep a
    // later call from completing them.
    Database::Transaction transaction(world.db());

    PostRecord post;
    post.id = kManagedThreadPostId;
    post.authorUserId = maple->id;
    post.communityId = kDemoOwnedCommunityId;
    post.title = QStringLiteral("城市漫步路线征集");
    post.content = QStringLiteral("大家最近走过哪些好路线？留言分享，下周整理成合集。");
    post.publishedAt = now - 3 * 24 * 60 * kMinute;
    content.posts.add(post);

    // The order matters: index 1997 gives 1997 % 4 = 1, the held comment's author, and 1995 % 4 =
    // 3, the author recorded below as deleting it. Changing the comment count or this order can
    // break that match.
    const qint64 authors[] = {maple->id, momo->id, qing->id, star->id};
    qint64 heldId = 0;
    qint64 deletedId = 0;
    for (int i = 0; i < kManagedThreadComments; ++i) {
        CommentRecord comment;
        comment.postId = kManagedThreadPostId;
        comment.authorUserId = authors[i % 4];
        comment.content = QStringLiteral("%1（%2）")
                              .arg(QString::fromUtf8(kLines[i % std::size(kLines)]))
                              .arg(i + 1);
        // Newest last, a minute apart, all before now.
        comment.createdAt = now - (kManagedThreadComments - i) * kMinute;
        const qint64 id = content.comments.add(comment);
        if (i == kManagedThreadComments - 3)
            heldId = id; // by Momo
        if (i == kManagedThreadComments - 5)
            deletedId = id; // by 13800000001
    }

    CommunityModeration moderation(world.db());
    CreatorContentManagement managed(world.db());
    // Each case takes two steps: one changes the comment itself, the other records the action that
    // makes the management list show it as processed.
    moderation.hideContent(QStringLiteral("comment"), heldId);
    managed.recordAction(QStringLiteral("comment"), heldId, maple->id, now - 30 * kMinute,
                         QStringLiteral("spam"), QStringLiteral("多次发布引流链接"));
    content.comments.deleteByAuthor(deletedId);
    managed.recordAction(QStringLiteral("comment"), deletedId, star->id, now - 20 * kMinute,
                         QStringLiteral("author_delete"), std::nullopt);
    transaction.commit();
}

} // namespace orvat::standin

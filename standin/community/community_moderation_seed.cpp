/*
 * Fills the demo community with posts, comments and moderation cases in different states, so that
 * its managers have report tasks to look at. The static tables refer to each other by position,
 * and seedCommunityReportTasks turns those positions into stored ids, which is why it writes posts
 * first, then comments, then cases. After storing a case it also applies the hiding or removal
 * that the case's state implies. All writes share one transaction.
 */
#include "community_moderation_seed.h"

#include "content/content_seed.h"
#include "social/social_seed.h"
#include "community_moderation.h"
#include "world/database.h"
#include "world/world.h"

namespace orvat::standin {

namespace {

// In milliseconds, so `now` must be in milliseconds too.
constexpr qint64 kHour = 3600LL * 1000;

struct SeedPost
{
    const char *title;
    const char *content;
    bool byMaple; // else by Momo
};

// The order matters: kComments and kCases point here by index, and a post's id is
// kReportTaskSeedPostId plus its index. Add new posts at the end.
const SeedPost kPosts[] = {
    {"低价代购，私信有惊喜", "全场一折，加我微信立减，名额有限先到先得。", false},
    {"周末活动接龙", "有人说这次活动是骗局，大家别信某些人的话。", true},
    {"城市夜景合集", "拍了几张夜景，欢迎交流参数。", false},
    {"二手相机转让", "九成新，同城面交，价格私聊。", true},
    {"关于上次聚会", "某些人真是太没素质了，点名批评。", false},
    {"免费领取会员", "点击链接即可领取，仅限今天。", true},
    {"违规内容示例", "这条内容已被平台确认违规。", false},
    {"老照片分享", "翻到十年前的旧照片，感慨万千。", true},
};

struct SeedComment
{
    int post; // index into kPosts
    const char *content;
    bool byMaple;
};

// Cases about comments use the index in this table, so new entries belong at the end as well.
const SeedComment kComments[] = {
    {0, "加我领优惠，私聊发链接。", true},
    {2, "拍得真难看，别发了。", false},
    {7, "这张照片是我拍的，没有授权。", false},
};

struct SeedCase
{
    const char *status;
    bool comment;     // the target is kComments[target], else kPosts[target]
    int target;
    const char *reason;
    const char *note;
    // Null means no submission was made, which is kept apart from an empty action.
    const char *action; // the managers' submission, if any
    bool hold;          // hidden by a hold
    bool restored;
    const char *decision;
};

// The position gives both the case id and its age, so inserting a row in the middle shifts the ids
// and times of those after it.
const SeedCase kCases[] = {
    {"pending", false, 0, "spam", "", nullptr, false, false, ""},
    {"pending", false, 1, "harassment", "多名成员反映", nullptr, false, false, ""},
    {"pending", false, 3, "fraud", "", nullptr, false, false, ""},
    {"pending", false, 4, "harassment", "", nullptr, false, false, ""},
    {"pending", true, 0, "spam", "", nullptr, false, false, ""},
    {"pending", true, 1, "unknown_reason", "", nullptr, false, false, ""},
    {"platform_pending", false, 5, "fraud", "疑似钓鱼链接", nullptr, true, false, ""},
    {"platform_pending", false, 2, "copyright", "", "refer", false, false, ""},
    {"confirmed", false, 6, "illegal_content", "", "hide", false, false,
     "经平台审核，内容违反社区规范"},
    {"rejected", false, 7, "spam", "", nullptr, true, true, "经平台审核，未发现违规"},
    {"rejected", true, 2, "copyright", "", "refer", false, false, "经平台审核，未发现违规"},
};

} // namespace

void seedCommunityReportTasks(World &world, qint64 now)
{
    CommunityModeration moderation(world.db());
    ContentWorld &content = world.content;
    // The first case stands for the whole seed: the transaction below commits posts, comments and
    // cases together, so finding it means the rest was written too.
    if (content.moderationCases.find(kReportTaskSeedCaseId))
        return;
    const auto community = content.communities.find(kDemoOwnedCommunityId);
    const auto maple = world.users.byPhone(kDemoMaplePhone);
    const auto momo = world.users.byPhone(kDemoMomoPhone);
    if (!community || !maple || !momo)
        return;
    Database::Transaction transaction(world.db());

    QList<PostRecord> posts;
    for (int i = 0; i < int(std::size(kPosts)); ++i) {
        PostRecord post;
        post.id = kReportTaskSeedPostId + i;
        post.authorUserId = kPosts[i].byMaple ? maple->id : momo->id;
        post.communityId = community->id;
        post.title = QString::fromUtf8(kPosts[i].title);
        post.content = QString::fromUtf8(kPosts[i].content);
        // Later entries are older: index 0 is 30 hours old and index 7 is 30 + 7 * 5 = 65 hours
        // old. Even the newest post is older than the oldest case, which is 20 hours old.
        post.publishedAt = now - (30 + i * 5) * kHour;
        content.posts.add(post);
        posts.append(post);
    }
    QList<CommentRecord> comments;
    for (int i = 0; i < int(std::size(kComments)); ++i) {
        CommentRecord comment;
        
        comment.postId = posts[kComments[i].post].id;
        comment.authorUserId = kComments[i].byMaple ? maple->id : momo->id;
        comment.content = QString::fromUtf8(kComments[i].content);
        comment.createdAt = posts[kComments[i].post].publishedAt + kHour;
        // Unlike posts, comments get their id from the store, so it is copied back for the cases
        // that target them.
        comment.id = content.comments.add(comment);
        comments.append(comment);
    }

    // Numbers the holds in table order: the case at index 6 gets 601 and the one at index 9 gets
    // 602.
    qint64 holdId = 601;
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        const SeedCase &seed = kCases[i];
        ModerationCaseRecord record;
        record.id = kReportTaskSeedCaseId + i;
        record.communityId = community->id;
        record.status = QString::fromLatin1(seed.status);
        if (seed.comment) {
            const CommentRecord &comment = comments[seed.target];
            record.targetType = QStringLiteral("comment");
            record.targetId = comment.id;
            record.authorUserId = comment.authorUserId;
            record.contentPreview = comment.content;
        } else {
            // targetType keeps its default, "post". Only this branch sets a title, as comments
            // have none.
            const PostRecord &post = posts[seed.target];
            record.targetId = post.id;
            record.authorUserId = post.authorUserId;
            record.title = post.title;
            record.contentPreview = post.content;
        }
        record.reasonCode = QString::fromLatin1(seed.reason);
        record.reasonNote = QString::fromUtf8(seed.note);
        // The test keeps the optional unset for a null action instead of holding an empty string.
        if (seed.action)
            record.submissionAction = QString::fromLatin1(seed.action);
        if (seed.hold)
            record.holdModerationId = holdId++;
        record.restored = seed.restored;
        record.decisionReason = QString::fromUtf8(seed.decision);
        // Here later entries are newer: index 0 was created 20 hours ago and index 10 was created
        // 10 hours ago. With the decision two hours after creation, even the last case is decided
        // 8 hours in the past.
        record.createdAt = now - (20 - i) * kHour;
        if (record.status != QLatin1String("pending"))
            record.submittedAt = record.createdAt + kHour / 2;
        if (record.status == QLatin1String("confirmed") ||
            record.status == QLatin1String("rejected"))
            record.decidedAt = record.createdAt + 2 * kHour;
        content.moderationCases.add(record);

        // What is hidden now: held or hidden content waiting for the
        // platform, and what the platform took down.
        if (record.status == QLatin1String("platform_pending") &&
            (seed.hold || record.submissionAction == QStringLiteral("hide")))
            moderation.hideContent(record.targetType, record.targetId);
        // A rejected case hides nothing, even if it once had a hold, since its content is visible
        // again. With this table, posts 5 (held) and 6 (confirmed) end up hidden, which leaves the
        // six of kReportTaskSeedShownPosts; the referred post 2 stays visible.
        if (record.status == QLatin1String("confirmed")) {
            moderation.hideContent(record.targetType, record.targetId);
            moderation.removeContent(record.targetType, record.targetId);
        }
    }
    transaction.commit();
}

} // namespace orvat::standin

/*
 * Fills a world with demo announcements and three activities, all dated relative to the given
 * time. The two groups have separate guards, so one can be seeded while the other is already
 * there, and a repeated call does not add the activities again. Each activity is built as a full
 * record, with its topics found or created by name first, and then handed to the activity store.
 * The three cover an open activity with a topic list, an ended one, and one that names only its
 * participation topic.
 */
#include "activity_seed.h"

#include "account/user_json.h"
#include "media/seed_pictures.h"
#include "world/world.h"

namespace orvat::standin {

namespace {
// The LL suffix makes these sums 64-bit. An offset such as 40 * kDay is 3,456,000,000
// milliseconds, too large for a 32-bit int.
constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;

QString timeText(qint64 epochMillis)
{
    return QString::fromStdString(isoUtc(epochMillis));
}

// The content topic of that name, made when the catalogue lacks it.
ActivityTopicRecord topic(World &world, const QString &name, int sortOrder, const QString &role)
{
    auto row = world.db().prepare("SELECT id FROM content_topics WHERE name = ?1");
    row.bindAll(name);
    // An existing topic is reused whatever else it holds, so activities naming the same topic
    // share one id. Sort order and role go only into the returned record, not into the catalogue.
    const qint64 id = row.next() ? row.integer(0) : world.content.topics.add(name, 900);
    return {id, name, sortOrder, role};
}

void seedAnnouncements(World &world, qint64 now)
{
    // Each announcement is added first because setState needs the id that add() returns. They run
    // from the oldest, 20 days back, to the newest, 2 hours back, and only the last is given the
    // active state.
    Announcements &announcements = world.social.announcements;
    const qint64 expired = announcements.add(
        QStringLiteral("春节假期客服安排"), QStringLiteral("假期期间客服响应时间调整。"),
        QStringLiteral("春节假期期间，在线客服每天 10:00-18:00 为你服务。"), now - 20 * kDay);
    announcements.setState(expired, QStringLiteral("platform"), QStringLiteral("expired"), false);
    const qint64 ended = announcements.add(
        QStringLiteral("秋日露营季开启"), QStringLiteral("晒出你的露营照片，赢取周边好礼。"),
        QStringLiteral("活动期间发布带 #秋日露营 话题的动态即可参与。"), now - 10 * kDay);
    announcements.setState(ended, QStringLiteral("activity"), QStringLiteral("activity_ended"),
                           false);
    const qint64 withdrawn = announcements.add(QStringLiteral("会员权益调整说明"),
                                               QStringLiteral("部分权益的生效时间调整。"),
                                               QStringLiteral("本公告已撤回。"), now - 3 * kDay);
    announcements.setState(withdrawn, QStringLiteral("platform"), QStringLiteral("withdrawn"),
                           false);
    const qint64 activity = announcements.add(
        QStringLiteral("城市漫步季开启"), QStringLiteral("带上相机，记录你眼中的城市。"),
        QStringLiteral("即日起发布带 #城市漫步 话题的动态即可参与城市漫步季，"
                       "优质内容将获得首页推荐与定制周边。\n\n活动详情请在首页活动横幅中查看。"),
        now - 2 * kHour);
    announcements.setState(activity, QStringLiteral("activity"), QStringLiteral("active"), true);
}
} // namespace

void seedActivities(World &world, qint64 now)
{
    if (!world.social.announcements.hasStates())
        seedAnnouncements(world, now);
    // The activities below have fixed ids, so adding them to a table that already holds them would
    // break its primary key.
    if (!world.activities.isEmpty())
        return;
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));

    ActivityRecord open;
    open.id = kDemoOpenActivityId;
    open.title = QStringLiteral("城市漫步季");
    open.summary = QStringLiteral("带上相机，走进街巷，记录你眼中的城市。");
    open.content =
        QStringLiteral("活动期间，发布带 #城市漫步 话题的图文动态即可参与。我们会每周挑选优质内容，"
                       "送上首页推荐与定制周边。\n\n路线不限，老街、公园、江边、夜市都可以，"
                       "用照片和文字讲讲你喜欢这座城市的理由。");
    // A picture needs an owner; without the first account the page shows its own.
    if (star)
        open.coverAssetId =
            addSeedPicture(world.media, star->id, 701, kSeedBannerSize, SeedPictureKind::Cover, now)
                .assetId;
    // The dates give a 30-day span with the present inside it. The lifecycle state is stored as
    // given and not worked out from them, so the two have to be kept in agreement by hand.
    open.startsAt = timeText(now - 3 * kDay);
    open.endsAt = timeText(now + 27 * kDay);
    open.lifecycleState = QStringLiteral("active");
    open.canParticipate = true;
    // Listed out of order on purpose: the client sorts them.
    open.topics = {topic(world, QStringLiteral("摄影日常"), 2, QStringLiteral("related")),
                   topic(world, QStringLiteral("城市漫步"), 0, QStringLiteral("participation")),
                   topic(world, QStringLiteral("周末去哪儿"), 1, QStringLiteral("related"))};
    // Taken from the list by index, so reordering the topics above means changing this index too.
    // Because the ids match, the store marks the listed row and adds no extra one.
    open.participationTopic = open.topics[1];
    open.rules = {QStringLiteral("动态需带上活动主话题，图文或视频均可。"),
                  QStringLiteral("内容须为本人原创，转载或搬运不计入评选。"),
                  QStringLiteral("每周一公布上周入选名单，奖品将在 7 个工作日内寄出。")};
    world.activities.add(open);

    ActivityRecord ended;
    ended.id = kDemoEndedActivityId;
    ended.title = QStringLiteral("秋日露营季");
    ended.summary = QStringLiteral("晒出你的露营照片，赢取周边好礼。");
    ended.content = QStringLiteral("感谢大家的参与！获奖名单已通过系统通知发送。");
    // Both dates lie in the past, in line with the ended state; the block reason is set only on
    // this activity, the one that cannot be joined.
    ended.startsAt = timeText(now - 40 * kDay);
    ended.endsAt = timeText(now - 10 * kDay);
    ended.lifecycleState = QStringLiteral("ended");
    ended.canParticipate = false;
    ended.participationBlockReason = QStringLiteral("活动已结束，感谢关注");
    ended.topics = {topic(world, QStringLiteral("徒步露营"), 0, QStringLiteral("participation"))};
    ended.participationTopic = ended.topics[0];
    ended.rules = {QStringLiteral("活动期间发布带 #徒步露营 话题的动态即可参与。")};
    world.activities.add(ended);

    ActivityRecord single;
    single.id = kDemoSingleTopicActivityId;
    single.title = QStringLiteral("周末咖啡地图");
    single.summary = QString();
    single.content = QStringLiteral("分享一家你私藏的咖啡店，一起拼出城市咖啡地图。");
    single.startsAt = timeText(now - 1 * kDay);
    single.endsAt = timeText(now + 13 * kDay);
    single.lifecycleState = QStringLiteral("active");
    single.canParticipate = true;
    // The topic list stays empty, so the store writes a single unlisted row at position 0, and
    // reading gives back an empty list with this participation topic. No rules are set, so no rule
    // rows are written.
    single.participationTopic =
        topic(world, QStringLiteral("咖啡探店"), 0, QStringLiteral("participation"));
    world.activities.add(single);
}

} // namespace orvat::standin

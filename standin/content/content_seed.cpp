/*
 * Fills an empty world with demo content. seedContentWorld works in one transaction and in order
 * of dependence: topics, accounts, pictures, creators, communities with members, posts, then
 * likes, follows and comments, which name the earlier rows. After its commit it runs
 * seedHallCreators, which has a transaction of its own and is also the step for a world that
 * already holds content. Most counts, texts and times are remainders of loop indexes, so the
 * spread is repeatable for a given `now`. seedCommunityCreators fills gaps in the communities
 * afterwards, and longThreadBusyRootId finds a seeded comment again by its replies.
 */
#include "content_seed.h"

#include "media/seed_pictures.h"
#include "social/social_seed.h"
#include "world/seed.h"
#include "world/world.h"

#include <algorithm>
#include <tuple>

namespace orvat::standin {

namespace {
// Milliseconds, like the times in the schema. The LL makes products with kHour and kDay 64 bits
// wide; 30 days are 2,592,000,000 ms, too many for a 32-bit int.
constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;

// A post's photo in one of the seeded shapes (`seed` picks it too), with the
// thumbnail list cells load.
SeedPicture addPostPhoto(World &world, qint64 ownerId, int seed, qint64 now)
{
    // The remainder keeps larger seeds, such as the hall's from 2000 up, inside the table of
    // shapes.
    const QSize size = kSeedPhotoShapes[seed % std::size(kSeedPhotoShapes)];
    const SeedPicture photo =
        addSeedPicture(world.media, ownerId, seed, size, SeedPictureKind::Photo, now);
    // The thumbnail is drawn from the same seed and size as the photo, so both show the same
    // motif. Both assets must be in the media store before they are linked, because the thumbnail
    // table references media for each of them.
    world.content.postMedia.setThumbnail(
        photo.assetId, addSeedThumbnail(world.media, ownerId, seed, size, now));
    return photo;
}
// Photos shared by the demo posts. A post steps through the pool by 5, and as 5 and 48 have no
// common factor, its twelve pictures at most are all different.
constexpr int kPicturePool = 48;
constexpr int kMaxPostPictures = 12;

// One row of the demo creators' table in seedContentWorld. Rows are filled by position, so a field
// added or moved here shifts the values of the rows. The interests and categories must be ids and
// codes that exist in the interest tables, which the schema references.
struct CreatorSeed
{
    qint64 id;
    const char *name;
    const char *intro;
    const char *weibo;
    const char *xiaohongshu;
    const char *bilibili;
    qint64 followers;
    qint64 likes;
    bool featured;
    qint64 featuredCount;
    int startedDaysAgo;
    QStringList interests;
    QStringList categories;
};

// A community's id is not stored here: it is the row's place in the table, counted from 1.
struct CommunitySeed
{
    const char *name;
    const char *description;
    qint64 extraMembers; // members the world does not hold rows for
};

// Posts carry these by index, and their order here is also their sort order, 10 for the first up
// to 100 for the tenth.
const char *const kTopics[] = {"城市漫步", "咖啡探店", "周末去哪儿", "徒步露营", "烘焙甜品",
                               "摄影日常", "骑行",     "桌游",       "看展",     "美食"};

// Used for the demo posts and the hall's works alike. A null location has to be tested before
// conversion, so that the post's locationText stays unset.
struct PostSeed
{
    const char *title;
    const char *content;
    const char *location; // nullptr: none
};

// The first two rows belong to posts 1 and 2 and are used once. The other ten are taken in turn by
// the later posts, so a row inserted at the front would change what those two posts say.
const PostSeed kPosts[] = {
    {"周末城市漫步路线", "从老城区出发，沿河走到美术馆，一路都是值得停下来的小店。",
     "上海·徐汇滨江"},
    {"山野徒步装备清单",
     "这次把常用的徒步装备整理了一遍：背包、登山杖、速干衣、头灯，还有最重要的水。"
     "欢迎在评论区补充你的必带清单。",
     "杭州·九溪"},
    {"藏在巷子里的手冲咖啡", "老板自己烘豆，耶加雪菲的花香很明显。", "上海·武康路"},
    {"第一次做可颂", "开酥失败了两次，第三次终于有层次了！", nullptr},
    {"雨后的天际线", "雨停之后的十分钟，城市像被洗过一样。", "深圳·南山"},
    {"环湖骑行 42 公里", "风很大，但日落很值得。", "杭州·西湖"},
    {"新入的合作桌游", "四人局两个小时，配合感很强。", nullptr},
    {"周末看展小记", "光影展的最后一个房间最惊艳。", "北京·798"},
    {"夜市的烤串", "凌晨一点的快乐。", "成都·玉林路"},
    {"露营地推荐", "有树荫、有溪流，晚上能看到星星。", "安吉"},
    {"芝士蛋糕配方", "奶油奶酪 250 克，糖 60 克，鸡蛋两个，低温慢烤。", nullptr},
    {"胶片扫描的颜色", "同一卷胶片，扫描参数不同，颜色差很多。", nullptr},
};

// Picked by a running number that wraps around at the end of the list, so texts repeat within a
// long thread.
const char *const kCommentTexts[] = {
    "太好看了，收藏了！",   "请问这个在哪里？",   "周末就去试试", "哈哈哈同款",
    "路线很实用，谢谢分享", "照片是用什么拍的？", "下次带上我",   "这个角度绝了",
    "已经去过了，确实不错", "求更多细节"};

// Returns the account with this phone, creating it when there is none. A new account is dated 200
// days back, goes through onboarding with the nickname and gets its legal history. For an account
// that exists the nickname is ignored, and a second call with the same phone gives the same id.
qint64 ensureCreatorAccount(World &world, const QString &phone, const char *nickname,
                            const char *sortKey, qint64 creatorId, qint64 now)
{
    auto user = world.users.byPhone(phone);
    if (!user) {
        const UserRecord created = world.users.create(phone, {}, now - 200 * kDay);
        world.users.completeOnboarding(created.id, {QString::fromUtf8(nickname), {}, {}, {}});
        seedLegalHistory(world, created.id, now);
        // `created` was returned before onboarding was completed, so the record is read again.
        user = world.users.byId(created.id);
    }
    // Only an account without a profile gets one, with its creator id and a public code made from
    // the user id. A profile that is already there is left as it is, so its creator link is not
    // set here; seedHallCreators writes that link itself for the two accounts it finds by phone.
    if (!world.social.profiles.find(user->id))
        world.social.profiles.save({user->id, QString::fromUtf8(sortKey),
                                    QStringLiteral("SV%1").arg(user->id), creatorId});
    return user->id;
}

// The posts with a fixed role come first, so their counts hold even when the id is a multiple of
// 11. Of the others, multiples of 11 have no picture and the rest have one to five: post 4 gives
// 12 % 5 = 2, so three pictures.
int picturesOfPost(qint64 id)
{
    if (id == kDemoSharedPostId)
        return 3;
    if (id == kTwelvePicturePostId)
        return kMaxPostPictures;
    if (std::find(kNinePicturePostIds.begin(), kNinePicturePostIds.end(), id) !=
        kNinePicturePostIds.end())
        return 9;
    if (id % 11 == 0)
        return 0;
    return 1 + int(id * 3 % 5);
}

// An account that writes demo posts. creatorId stays empty for the accounts that are no creators
// at this point, which makes their posts personal ones.
struct Author
{
    qint64 userId = 0;
    std::optional<qint64> creatorId;
    // Communities the author may post in.
    QList<qint64> communities;
};

// The held post's case waits for the platform with the content hidden; the
// other one was rejected and the hiding lifted, with the platform's words.
void seedModerationCase(World &world, const PostRecord &post, qint64 now)
{
    // A post other than the held one is treated as the restored one, so the caller passes only
    // those two.
    const bool held = post.id == kDemoHeldPostId;
    ModerationCaseRecord record;
    record.id = held ? kDemoHeldCaseId : kDemoRestoredCaseId;
    record.authorUserId = post.authorUserId;
    record.communityId = post.communityId;
    record.targetType = QStringLiteral("post");
    record.targetId = post.id;
    record.title = post.title;
    record.contentPreview = post.content;
    record.reasonCode = held ? QStringLiteral("spam") : QStringLiteral("harassment");
    record.reasonNote = held ? QStringLiteral("疑似重复发布广告") : QString();
    record.holdModerationId = held ? 501 : 502;
    record.submissionAction = QStringLiteral("hide");
    // The held case was opened 3 days and 22 hours ago, two hours after the like the post receives
    // in seedContentWorld. The restored case was opened 9 days ago, submitted an hour later and
    // decided 23 hours after that.
    record.createdAt = held ? now - 4 * kDay + 2 * kHour : now - 9 * kDay;
    record.submittedAt = record.createdAt + kHour;
    // A case still with the platform has no decision yet, so decidedAt, the decision's reason and
    // its rule stay at their defaults.
    if (held) {
        record.status = QStringLiteral("platform_pending");
    } else {
        record.status = QStringLiteral("rejected");
        record.restored = true;
        record.decisionReason = QStringLiteral("经平台复核，内容未发现违规，已恢复展示。");
        record.ruleBasis = QStringLiteral("《社区内容规范》第三条");
        record.decidedAt = now - 8 * kDay;
    }
    world.content.moderationCases.add(record);
}

// The hall's creators, by category (outing, food, play, sports, culture,
// games): nine names each, taken in turn.
const char *const kHallNames[6][9] = {
    {"漫游小队长", "周末去露营", "山径慢行", "乐园打卡王", "城市漫步者阿北", "野餐计划", "徒步的鲸",
     "露营灯下", "出发吧少年"},
    {"深夜食堂笔记", "咖啡续命中", "甜品研究员", "火锅地图", "日料小馆子", "吃遍老街", "面包房的猫",
     "探店小分队", "一口好汤"},
    {"剧本杀玩家", "密室逃脱王", "周末看电影", "演唱会现场", "桌游小馆", "今晚玩什么", "娱乐小雷达",
     "影评人老周", "开心就好"},
    {"羽毛球日记", "网球少女", "健身打卡", "骑行三千里", "跑步的熊", "早起运动派", "健身房常客",
     "球场见", "单车旅人"},
    {"看展指南", "胶片日常", "阅读时光", "手作工坊", "美术馆漫游", "摄影进阶笔记", "书店地图",
     "陶艺小记", "博物馆奇妙夜"},
    {"主机游戏手记", "手游攻略站", "二次元研究所", "Cos 日常", "像素冒险家", "游戏厅老板",
     "动漫补番中", "开黑小队", "独立游戏推荐"},
};
// The same index 0 to 5 selects a row in the tables of names, categories, interests and posts, so
// their rows must stay in the same order.
const char *const kHallCategories[6] = {"outing", "food", "play", "sports", "culture", "games"};
// Interest ids by category; creator i takes column i % 4. The ids must exist in the interests
// table, which the creators' interest rows reference.
const char *const kHallInterests[6][4] = {
    {"101", "102", "103", "104"}, {"201", "202", "203", "204"}, {"301", "302", "303", "304"},
    {"401", "402", "403", "404"}, {"501", "502", "503", "504"}, {"601", "602", "603", "604"}};
// There are six, as many as categories, and both are chosen by i % 6, so the creators of one
// category share an intro.
const char *const kHallIntros[] = {
    "记录每一次出发，也分享路上的小事。", "认真生活，慢慢分享。",   "新手上路，请多关照！",
    "每周更新，欢迎一起交流。",           "只推荐自己真心喜欢的。", ""};
// Follower counts, the filter presets' bounds among them; the hall takes
// them in a shuffled order.
constexpr qint64 kHallFollowerSteps[] = {0,     12,    58,     230,    640,    999,    1000,  1800,
                                         3200,  7600,  9999,   10000,  15000,  23800,  49999, 50000,
                                         72000, 99999, 100000, 168000, 256000, 1234567};
// Which of the 52 are featured; the fourth of them started three days ago
// and is the creator of the week.
constexpr int kHallFeatured[] = {2, 9, 16, 27, 34};
// An index into the hall like those above, and it has to stay among them for this creator to be
// featured.
constexpr int kHallWeeklyStar = 27;

// What the hall's creators post, by category: a few works each.
const PostSeed kHallPosts[6][4] = {
    {{"周末短途：湖边栈道", "早上出发，中午就能走完一圈，适合带孩子。", "杭州·湘湖"},
     {"露营第一晚", "风有点大，但星星很多，下次记得带防潮垫。", "安吉·大溪"},
     {"城市公园打卡", "秋天的银杏大道，下午四点的光最好看。", "上海·世纪公园"},
     {"徒步路线分享", "全程 12 公里，爬升不大，补给点在半山腰。", nullptr}},
    {{"巷子里的小面馆", "开了二十年的老店，牛肉面汤头很浓。", "成都·宽窄巷子"},
     {"今天的手冲", "日晒埃塞，莓果香很明显，冷一点更甜。", nullptr},
     {"周末烤了蛋糕", "戚风第一次没有回缩，开心！", nullptr},
     {"夜宵地图", "收藏了几家营业到凌晨的小店，慢慢吃。", "长沙·坡子街"}},
    {{"本周剧本杀", "六人本，反转很多，推荐给喜欢推理的朋友。", nullptr},
     {"密室通关记录", "差三分钟就超时了，最后一关的机关太妙了。", "北京·三里屯"},
     {"看完这部电影", "配乐和摄影都很好，结局有点意外。", nullptr},
     {"周五桌游局", "新手也能很快上手，四个人玩了三小时。", nullptr}},
    {{"晨跑五公里", "天亮得越来越早了，跑完去吃早饭。", "深圳·深圳湾"},
     {"羽毛球双打", "和球友约了每周三晚上，欢迎加入。", nullptr},
     {"骑行环湖", "一圈 40 公里，中途歇了两次，风景太好。", "大理·洱海"},
     {"健身打卡第 30 天", "坚持下来了，体态真的有变化。", nullptr}},
    {{"美术馆小记", "新展的灯光设计很用心，适合慢慢看。", "上海·西岸"},
     {"胶片扫描", "这卷的颜色偏暖，很适合秋天。", nullptr},
     {"最近在读", "一本关于城市与行走的小书，推荐。", nullptr},
     {"陶艺课", "拉坯比想象中难，但成品很有成就感。", "景德镇"}},
    {{"通关纪念", "四十个小时，终于看到了结局。", nullptr},
     {"像素风小游戏推荐", "画面很治愈，适合睡前玩一会儿。", nullptr},
     {"周末开黑", "五排连胜，配合越来越默契。", nullptr},
     {"手办开箱", "细节很到位，摆在书架上刚刚好。", nullptr}},
};

// Pads the index to four digits, so index 7 ends in 0007 and the number has eleven digits up to
// index 9999. The mapping is fixed, which lets ensureCreatorAccount find the same account again.
QString hallPhone(int i)
{
    return QStringLiteral("1381000%1").arg(i, 4, 10, QLatin1Char('0'));
}

// A few works of a hall creator (`index` of the 52), with pictures, older
// than the demo's own posts; the creator's count rises with each.
void addHallWorks(World &world, const CreatorRecord &creator, int index, int category, qint64 now)
{
    const int works = hallWorkCount(index);
    for (int k = 0; k < works; ++k) {
        // index / 6 is the creator's place within its category, so creators next to each other
        // there begin with different works. Creator 13 of category 1 starts at row 2 and goes on
        // with rows 3 and 0. Up to four works of a creator are different texts.
        const PostSeed &seed = kHallPosts[category][(index / 6 + k) % 4];
        PostRecord post;
        post.authorUserId = creator.userId;
        post.creatorId = creator.id;
        post.postType = QStringLiteral("creator");
        post.title = QString::fromUtf8(seed.title);
        post.content = QString::fromUtf8(seed.content);
        if (seed.location)
            post.locationText = QString::fromUtf8(seed.location);
        post.viewCount = 30 + (index * 17 + k * 41) % 800;
        post.likeCount = (index * 7 + k * 11) % 90;
        // At least 40 days back, with 9 days between the works of one creator. For creator 13 and
        // k = 1 this is 40 + 13 + 9 = 62 days and 169 % 24 = 1 hour ago.
        post.publishedAt = now - (40 + index % 20 + k * 9) * kDay - (index * 13 % 24) * kHour;
        const int pictures = 1 + (index + k) % 3;
        for (int p = 0; p < pictures; ++p) {
            // Seeds from 2000 up keep these photos apart from the pool, avatars and covers. With p
            // below 3, k * 3 + p differs for each picture of a creator: creator 13, work 1,
            // picture 2 gives 2135.
            const SeedPicture picture =
                addPostPhoto(world, creator.userId, 2000 + index * 10 + k * 3 + p, now);
            post.assets.append({picture.assetId, picture.width, picture.height});
        }
        // The post has no id of its own, so the store assigns one. The demo posts use fixed ids
        // from 1 up and therefore have to be stored before any hall work takes a free id.
        world.content.posts.add(post);
    }
}

// Completes a copy of the record with an avatar and a cover owned by the creator's account, then
// stores it. pictureSeed must differ between creators, or two of them share their pictures.
void addHallCreator(World &world, const CreatorRecord &record, qint64 now, int pictureSeed)
{
    CreatorRecord creator = record;
    creator.avatarAssetId = addSeedPicture(world.media, creator.userId, 700 + pictureSeed,
                                           kSeedAvatarSize, SeedPictureKind::Avatar, now)
                                .assetId;
    creator.coverAssetId = addSeedPicture(world.media, creator.userId, 800 + pictureSeed,
                                          kSeedCreatorCoverSize, SeedPictureKind::Cover, now)
                               .assetId;
    world.content.creators.add(creator);
}
} // namespace

// Adds the two demo creators and the hall, or does nothing. It can run again on the same world,
// because the checks at the top stop it once the hall is there. Both demo accounts must exist by
// then.
void seedHallCreators(World &world, qint64 now)
{
    // The last creator is the one looked for, as it is written at the end of the loop and so
    // stands for the whole hall.
    const qint64 last = kFirstHallCreatorId + kHallCreatorCount - 1;
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    const auto newcomer = world.users.byPhone(QStringLiteral("13800000002"));
    // A world in which the first account already is a creator is left alone entirely, hall
    // included.
    if (!star || !newcomer || world.content.creators.find(last) ||
        world.content.creators.byUserId(star->id))
        return;
    // The creators, works, profiles and pictures below are written together up to the commit, so
    // that finding the last creator can mean that all of the hall is present.
    Database::Transaction transaction(world.db());

    // The two demo accounts, under their own names, so their posts and
    // friend lists read as before.
    CreatorRecord own;
    own.id = kDemoCreatorStar;
    own.userId = star->id;
    // Falls back to a fixed name when the account has no nickname.
    own.displayName = star->nickname.value_or(QStringLiteral("星河旅人"));
    own.intro = QStringLiteral("城市漫步爱好者，记录走过的街道。");
    own.followerCount = 268;
    own.likeCount = 1024;
    own.startedAt = now - 30 * kDay;
    own.lastActiveAt = now - 2 * kHour;
    own.interestIds = {QStringLiteral("102"), QStringLiteral("201")};
    own.categoryCodes = {QStringLiteral("outing"), QStringLiteral("food")};
    own.coverAssetId = addSeedPicture(world.media, star->id, 790, kSeedCreatorCoverSize,
                                      SeedPictureKind::Cover, now)
                           .assetId;
    // Stored directly and not through addHallCreator, so this creator gets the cover made above
    // but no avatar asset of its own.
    world.content.creators.add(own);

    CreatorRecord friendOfStar;
    friendOfStar.id = kDemoCreatorFriend;
    friendOfStar.userId = newcomer->id;
    friendOfStar.displayName = QStringLiteral("小新的桌游夜");
    friendOfStar.intro = QStringLiteral("每周五晚上开一局，新手友好。");
    friendOfStar.weibo = QStringLiteral("https://weibo.com/xiaoxin_boardgame");
    friendOfStar.xiaohongshu = QStringLiteral("xiaoxin_2024");
    friendOfStar.followerCount = 36;
    friendOfStar.likeCount = 90;
    friendOfStar.postCount = 0;
    friendOfStar.startedAt = now - 12 * kDay;
    friendOfStar.lastActiveAt = now - 5 * kHour;
    friendOfStar.interestIds = {QStringLiteral("305")};
    friendOfStar.categoryCodes = {QStringLiteral("play")};
    // Takes picture seed 0; the hall's creators use 1 and up.
    addHallCreator(world, friendOfStar, now, 0);

    for (const auto &[account, creatorId, sortKey] :
         {std::tuple{*star, kDemoCreatorStar, QStringLiteral("xingheluren")},
          std::tuple{*newcomer, kDemoCreatorFriend, QStringLiteral("xiaoxin")}}) {
        // Links the account to its creator. The public code is carried over, and the sort key too
        // when a profile is saved; only an account without one takes the key given in the list.
        // Saving a blank key over an existing one would change where the account sorts among
        // friends.
        const SocialProfile profile = world.social.profiles.profileOf(account);
        world.social.profiles.save(
            {account.id, world.social.profiles.find(account.id) ? profile.nicknameSortKey : sortKey,
             profile.publicUserCode, creatorId});
    }

    for (int i = 0; i < kHallCreatorCount; ++i) {
        // Six categories in turn, then the next name of each: creator 51 is category 3, name 8.
        // The table of names has 54 places, so kHallCreatorCount cannot go beyond that.
        const int category = i % 6;
        const char *name = kHallNames[category][i / 6];
        CreatorRecord creator;
        creator.id = kFirstHallCreatorId + i;
        creator.userId =
            ensureCreatorAccount(world, hallPhone(i), name, "hallcreator", creator.id, now);
        creator.displayName = QString::fromUtf8(name);
        creator.intro = QString::fromUtf8(kHallIntros[i % std::size(kHallIntros)]);
        if (i % 5 == 1)
            creator.bilibili = QStringLiteral("up_%1").arg(creator.id);
        if (i % 7 == 3)
            creator.weibo = QStringLiteral("https://weibo.com/u/%1").arg(creator.id);
        // 7 has no common factor with the 22 steps, so 22 creators in a row take each step once.
        // Each further round adds 3 to avoid equal counts: creator 0 takes step 19 with 168000,
        // creator 22 the same step with 168003.
        creator.followerCount =
            kHallFollowerSteps[(i * 7 + 19) % std::size(kHallFollowerSteps)] + (i / 22) * 3;
        // Three likes per follower plus up to 499, so the order by likes mostly, but not strictly,
        // follows the order by followers.
        creator.likeCount = creator.followerCount * 3 + (i * 31) % 500;
        creator.featured = std::find(std::begin(kHallFeatured), std::end(kHallFeatured), i) !=
                           std::end(kHallFeatured);
        // One to four for a featured creator, 0 for the others; creator 27 gets 1 + 3 = 4.
        creator.featuredCount = creator.featured ? 1 + i % 4 : 0;
        // The other creators started 5 to 704 days ago, so the one at kHallWeeklyStar is the
        // newest of the hall.
        creator.startedAt = now - (i == kHallWeeklyStar ? 3 : 5 + (i * 37) % 700) * kDay;
        // Up to 239 hours and 59 minutes ago; creator 10 gives 530 % 240 = 50 hours and 10
        // minutes. The hours are multiplied as int, which holds up to 596 of them, so a much
        // larger range needs a 64-bit factor.
        creator.lastActiveAt = now - ((i * 53) % 240) * 60 * 60 * 1000 - (i * 7 % 60) * 60 * 1000;
        creator.categoryCodes = {QString::fromLatin1(kHallCategories[category])};
        creator.interestIds = {QString::fromLatin1(kHallInterests[category][i % 4])};
        // Every fourth creator has a second category two rows further on. It cannot equal the
        // first, which matters because a creator's categories are unique in the schema. Creator 4
        // is in category 4 and also gets category 0, with interests 501 and 101.
        if (i % 4 == 0) {
            const int second = (category + 2) % 6;
            creator.categoryCodes.append(QString::fromLatin1(kHallCategories[second]));
            creator.interestIds.append(QString::fromLatin1(kHallInterests[second][i % 4]));
        }
        // The creator's row has to exist before its works, since posts reference it and count for
        // it.
        addHallCreator(world, creator, now, i + 1);
        addHallWorks(world, creator, i, category, now);
    }
    transaction.commit();
}

// Fills in what the demo communities still lack, a creator or a cover, and keeps values already
// set. Community kDemoOwnedCommunityId is seeded without a creator because its owner is none at
// that time; seedHallCreators makes the owner one, so this has an effect there only when called
// after it.
void seedCommunityCreators(World &world, qint64 now)
{
    ContentCommunities &communities = world.content.communities;
    for (int n = 1; n <= kDemoCommunityCount; ++n) {
        const auto community = communities.find(n);
        if (!community)
            continue;
        // An owner who is no creator leaves the community without one, which the schema allows.
        if (!community->creatorId) {
            if (const auto creator = world.content.creators.byUserId(community->ownerUserId))
                communities.setCreator(n, creator->id);
        }
        // Uses the same picture seed, 300 + n, as seedContentWorld, so a cover added later matches
        // the one a newly seeded world gets.
        if (!community->coverAssetId)
            communities.setCover(n,
                                 addSeedPicture(world.media, community->ownerUserId, 300 + n,
                                                kSeedCommunityCoverSize, SeedPictureKind::Cover,
                                                now)
                                     .assetId,
                                 community->version);
    }
}

// Builds the demo world around accounts that must already exist. Posts or creators of any kind
// count as an earlier seeding, and then only the hall is tried. If one of the six accounts is
// missing, nothing is written, the hall included.
void seedContentWorld(World &world, qint64 now)
{
    if (!world.content.posts.isEmpty() || !world.content.creators.isEmpty()) {
        seedHallCreators(world, now);
        return;
    }
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    const auto maple = world.users.byPhone(kDemoMaplePhone);
    const auto momo = world.users.byPhone(kDemoMomoPhone);
    const auto letter = world.users.byPhone(kDemoLetterPhone);
    const auto shop = world.users.byPhone(kDemoShopPhone);
    const auto qing = world.users.byPhone(kDemoQingPhone);
    if (!star || !maple || !momo || !letter || !shop || !qing)
        return;
    Database::Transaction transaction(world.db());
    ContentWorld &content = world.content;

    QList<qint64> topics;
    for (int i = 0; i < int(std::size(kTopics)); ++i)
        topics.append(content.topics.add(QString::fromUtf8(kTopics[i]), (i + 1) * 10));
    // Two more for the composer's topic list; no seeded post carries them.
    int extraOrder = int(std::size(kTopics)) * 10;
    // The order is raised before it is passed, so these two get 110 and 120, after the last topic
    // above. Their ids are not kept in `topics`, from which the posts choose.
    for (const char *extra : {"读书", "手作"})
        content.topics.add(QString::fromUtf8(extra), extraOrder += 10);

    // The accounts of the six creators.
    const qint64 creatorUsers[] = {
        shop->id,
        letter->id,
        ensureCreatorAccount(world, kDemoCreatorPhones[0], "糖糖烘焙日记", "tangtanghongbeiriji",
                             kDemoCreatorBakery, now),
        ensureCreatorAccount(world, kDemoCreatorPhones[1], "阿澈的镜头", "achedejingtou",
                             kDemoCreatorLens, now),
        ensureCreatorAccount(world, kDemoCreatorPhones[2], "城市骑行者", "chengshiqixingzhe",
                             kDemoCreatorCycling, now),
        ensureCreatorAccount(world, kDemoCreatorPhones[3], "桌游研究所", "zhuoyouyanjiusuo",
                             kDemoCreatorBoardGame, now),
    };

    // The picture pool the posts draw from, and the creators' avatars and
    // covers and the communities' covers.
    QList<SeedPicture> pool;
    // The photos are spread over the six creators' accounts as owners, which is why those accounts
    // are made first. A post may therefore show a photo that belongs to another account.
    for (int i = 0; i < kPicturePool; ++i) {
        pool.append(addPostPhoto(world, creatorUsers[i % 6], i, now));
    }

    const CreatorSeed creators[] = {
        {kDemoCreatorShop,
         "周末探店",
         "每周末一家店，吃喝玩乐都在这里。",
         "zhoumotandian",
         "周末探店",
         "",
         12345,
         56000,
         true,
         8,
         400,
         {"201", "203", "305"},
         {"food", "play"}},
        {kDemoCreatorLetter,
         "山野来信",
         "写给山野的信，也写给你。",
         "",
         "shanyelaixin",
         "shanye",
         3560,
         12800,
         true,
         3,
         300,
         {"104", "401", "503"},
         {"outing", "sports"}},
        {kDemoCreatorBakery,
         "糖糖烘焙日记",
         "在家也能做出店里的味道。",
         "",
         "tangtang",
         "",
         980,
         4300,
         false,
         0,
         90,
         {"202"},
         {"food"}},
        {kDemoCreatorLens,
         "阿澈的镜头",
         "用胶片记录城市。",
         "ache_photo",
         "",
         "ache",
         1500,
         7200,
         true,
         2,
         500,
         {"502", "501"},
         {"culture"}},
        {kDemoCreatorCycling,
         "城市骑行者",
         "骑车去看看这座城市。",
         "",
         "",
         "",
         420,
         1100,
         false,
         0,
         20,
         {"404"},
         {"sports", "outing"}},
        {kDemoCreatorBoardGame,
         "桌游研究所",
         "新游评测、规则讲解，周五开局。",
         "",
         "",
         "zyyjs",
         999,
         2500,
         false,
         0,
         60,
         {"305", "301"},
         {"play", "games"}},
    };
    // One index for three lists: creators[i], creatorUsers[i] and, further down,
    // kDemoCreatorIds[i] must describe the same creator.
    for (int i = 0; i < 6; ++i) {
        const CreatorSeed &seed = creators[i];
        CreatorRecord record;
        record.id = seed.id;
        record.userId = creatorUsers[i];
        record.displayName = QString::fromUtf8(seed.name);
        record.avatarAssetId = addSeedPicture(world.media, creatorUsers[i], 100 + i,
                                              kSeedAvatarSize, SeedPictureKind::Avatar, now)
                                   .assetId;
        record.intro = QString::fromUtf8(seed.intro);
        record.coverAssetId = addSeedPicture(world.media, creatorUsers[i], 200 + i,
                                             kSeedCreatorCoverSize, SeedPictureKind::Cover, now)
                                  .assetId;
        record.weibo = QString::fromUtf8(seed.weibo);
        record.xiaohongshu = QString::fromUtf8(seed.xiaohongshu);
        record.bilibili = QString::fromUtf8(seed.bilibili);
        record.followerCount = seed.followers;
        record.likeCount = seed.likes;
        record.featured = seed.featured;
        record.featuredCount = seed.featuredCount;
        record.startedAt = now - seed.startedDaysAgo * kDay;
        // A starting value; the posts of this creator are stored later.
        record.lastActiveAt = record.startedAt;
        record.interestIds = seed.interests;
        record.categoryCodes = seed.categories;
        content.creators.add(record);
    }

    // Communities 1 to 8.
    const CommunitySeed communities[] = {
        {"私密社群", "仅成员可见的城市漫步小圈子。", 0},
        {"周末探店团", "一起发现城市里的好店。", 12340},
        {"山野徒步营", "", 860},
        {"烘焙交流角", "配方、失败和成功都欢迎分享。", 150},
        {"胶片同好会", "扫描、冲洗、器材，聊什么都行。", 1500},
        {"夜骑小队", "每周三晚上环湖。", 40},
        {"周五桌游夜", "新游试玩与规则答疑。", 230},
        {"咖啡地图", "", 3},
    };
    // Community n reads row n - 1 of the table, while the list of creators starts at community 2
    // and is read at n - 2.
    for (int n = 1; n <= kDemoCommunityCount; ++n) {
        const CommunitySeed &seed = communities[n - 1];
        CommunityRecord record;
        record.id = n;
        if (n == kDemoOwnedCommunityId) {
            record.ownerUserId = star->id;
        } else {
            record.creatorId = kDemoCommunityCreators[n - 2];
            // Turns a creator id into an index, which needs the six ids to be consecutive from
            // kDemoCreatorShop on and in the order of creatorUsers.
            record.ownerUserId = creatorUsers[record.creatorId.value() - kDemoCreatorShop];
        }
        record.name = QString::fromUtf8(seed.name);
        record.description = QString::fromUtf8(seed.description);
        record.coverAssetId = addSeedPicture(world.media, record.ownerUserId, 300 + n,
                                             kSeedCommunityCoverSize, SeedPictureKind::Cover, now)
                                  .assetId;
        record.memberCount = seed.extraMembers;
        // 59 days ago for community 1. Members join 40 - n days ago, so a membership begins 20
        // days after its community was made.
        record.createdAt = now - (60 - n) * kDay;
        content.communities.add(record);
        // Community 8 is left out, so a creator who owns it besides an earlier one keeps the
        // earlier one as entry.
        if (record.creatorId && n <= 7)
            content.creators.setEntryCommunity(*record.creatorId, n);
    }
    // Adds a member who may post; `manages` grants managing the content and is given to the admins
    // below. In community 3 the joining date is 37 days ago.
    const auto join = [&](qint64 community, qint64 userId, const char *role, bool manages) {
        content.communities.saveMember({community, userId, QString::fromLatin1(role), manages, true,
                                        now - (40 - community) * kDay});
    };
    // 13800000001 owns 1 (with 林间晚风 as its admin) and is a member of 2 and 3.
    join(1, maple->id, "admin", true);
    join(1, momo->id, "member", false);
    for (qint64 id : kDemoJoinedCommunityIds)
        join(id, star->id, "member", false);
    // Needs the communities stored above. It writes a member who may not post, which join cannot
    // do.
    seedMutedCommunityMember(world, now);
    join(2, momo->id, "admin", true);
    join(2, maple->id, "member", false);
    join(3, maple->id, "member", false);
    join(3, qing->id, "member", false);
    join(4, momo->id, "member", false);
    join(7, qing->id, "admin", true);

    // Authors and where each may post.
    QList<Author> authors;
    // The order counts: posts choose authors by index. Places 0 to 3 are the accounts without a
    // creator, 4 to 9 the six creators in the order of creatorUsers, and the long thread's post
    // relies on place 5 being the second of them.
    authors.append({star->id, std::nullopt, {1, 2, 3}});
    authors.append({maple->id, std::nullopt, {1, 2, 3}});
    authors.append({momo->id, std::nullopt, {2, 4}});
    authors.append({qing->id, std::nullopt, {3, 7}});
    for (int i = 0; i < 6; ++i) {
        // The communities whose creator this is. The list may be empty, which the choice of a
        // community below allows for.
        QList<qint64> own;
        for (int n = 2; n <= kDemoCommunityCount; ++n) {
            if (kDemoCommunityCreators[n - 2] == kDemoCreatorIds[i])
                own.append(n);
        }
        authors.append({creatorUsers[i], kDemoCreatorIds[i], own});
    }

    // Sixty posts over the last five weeks; post 1 is the shared walk of
    // 13800000001, post 2 (山野来信's work in 山野徒步营) the long thread.
    QList<qint64> postIds;
    QHash<qint64, QList<qint64>> creatorWorks;
    for (int i = 1; i <= kDemoPostCount; ++i) {
        PostRecord post;
        post.id = i;
        // 7 and the ten authors have no common factor, so ten posts in a row go through all
        // authors, the two fixed posts aside. Post 3 gives 21 % 10 = 1, post 4 gives 8.
        const Author &author = i == kDemoSharedPostId   ? authors[0]
                               : i == kLongThreadPostId ? authors[5]
                                                        : authors[(i * 7) % authors.size()];
        post.authorUserId = author.userId;
        post.creatorId = author.creatorId;
        // Every third post of a creator is a personal one: post 4 has 4 % 3 = 1. Such a post still
        // carries the creatorId set above, so the type and the creator have to be read separately.
        post.postType = author.creatorId && (i % 3 != 1 || i == kLongThreadPostId)
                            ? QStringLiteral("creator")
                            : QStringLiteral("personal");
        // From post 3 on, the ten rows after the first two are used in turn: post 3 takes row 2 +
        // 3 = 5, and so does post 13. The number added to the title tells such repeats apart.
        const PostSeed &seed = kPosts[i <= 2 ? i - 1 : 2 + i % (int(std::size(kPosts)) - 2)];
        post.title = i <= 2 ? QString::fromUtf8(seed.title)
                            : QStringLiteral("%1 · %2").arg(QString::fromUtf8(seed.title)).arg(i);
        post.content = QString::fromUtf8(seed.content);
        if (seed.location) {
            post.locationText = QString::fromUtf8(seed.location);
            post.showLocation = i % 4 != 3; // some keep their place to themselves
        }
        // Post 1 stays outside the communities. The others go into one when i is a multiple of 3,
        // and the first author also at 20 and 40: post 20 takes entry 6 % 3 = 0, community 1. The
        // test for an empty list also prevents a remainder by zero.
        if (i == kLongThreadPostId)
            post.communityId = 3;
        else if (i != kDemoSharedPostId && !author.communities.isEmpty() &&
                 (i % 3 == 0 || (author.userId == star->id && i % 20 == 0)))
            post.communityId = author.communities[(i / 3) % author.communities.size()];
        // Only posts in a community can be featured, here those with an even number.
        post.featured = post.communityId && i % 2 == 0;
        post.viewCount = 40 + (i * 37) % 900;
        // The likes set further down are added to this figure, so the shared post goes from 10 to
        // 12 with its two.
        post.likeCount = i == kDemoSharedPostId ? 10 : (i * 13) % 60;
        // Post 5 is 65 hours and 85 % 60 = 25 minutes old. Higher numbers are older, apart from
        // the long thread's post, which is moved back next.
        post.publishedAt = now - i * 13 * kHour - (i * 17 % 60) * 60 * 1000;
        if (i == kLongThreadPostId)
            post.publishedAt = now - 21 * kDay; // before its thread
        const int pictures = picturesOfPost(i);
        for (int k = 0; k < pictures; ++k) {
            // Post 3 begins at photo 21 and continues with 26 and 31, so neighbouring posts begin
            // with different covers.
            const SeedPicture &picture = pool[(i * 7 + k * 5) % kPicturePool];
            post.assets.append({picture.assetId, picture.width, picture.height});
        }
        post.topicIds.append(topics[i % topics.size()]);
        if (i % 2 == 0)
            post.topicIds.append(topics[(i / 2 + 3) % topics.size()]);
        if (i == kDemoHeldPostId)
            post.status = QStringLiteral("held");
        // The id is set, so the store keeps it and returns the same number.
        postIds.append(content.posts.add(post));
        if (i == kDemoHeldPostId || i == kDemoRestoredPostId)
            seedModerationCase(world, post, now);
        if (i == kMediaUnderReviewPostId)
            content.postMedia.setUnderReview(post.id, true);
        // Only works of type creator are collected, and for that type creatorId is set. Ids come
        // in rising order, so the first three pinned below are the lowest ones.
        if (post.postType == QLatin1String("creator"))
            creatorWorks[*post.creatorId].append(post.id);
    }
    // A creator with fewer than three works pins what there is, and one without any an empty list.
    for (qint64 id : kDemoCreatorIds)
        content.creators.setPinnedWorks(id, creatorWorks.value(id).mid(0, 3));

    // Likes, bookmarks and follows of the demo accounts.
    for (qint64 id : postIds) {
        // The shared post belongs to the first account, so its like comes from another one. A like
        // is id hours old and its post about 13 times that, so likes and the bookmarks below fall
        // after publication.
        if (id == kDemoSharedPostId || id % 4 == 0)
            content.posts.setLiked(id, id == kDemoSharedPostId ? maple->id : star->id, true,
                                   now - id * kHour);
        if (id == kDemoSharedPostId || id % 3 == 0)
            content.posts.setLiked(id, momo->id, true, now - id * kHour);
        if (id % 5 == 0)
            content.posts.setBookmarked(id, star->id, true, now - id * 2 * kHour);
        if (id % 7 == 0)
            content.posts.setBookmarked(id, maple->id, true, now - id * 2 * kHour);
    }
    for (qint64 id : kDemoFollowedCreatorIds)
        content.creators.setFollowing(id, star->id, true, now - 10 * kDay);
    content.creators.setFollowing(kDemoCreatorBakery, maple->id, true, now - 8 * kDay);
    content.creators.setFollowing(kDemoCreatorShop, momo->id, true, now - 7 * kDay);
    content.creators.setFollowing(kDemoCreatorLens, momo->id, true, now - 6 * kDay);

    // The thread below also indexes this list with a fixed 8, so its length and that number go
    // together.
    const QList<qint64> commenters{star->id, maple->id, momo->id,        letter->id,
                                   shop->id, qing->id,  creatorUsers[2], creatorUsers[3]};
    // Stores a comment and returns its id, which replies need as parent or as the reply they
    // answer. `text` chooses both the words and the likes: 12 takes the third text and 5 likes.
    const auto comment = [&](qint64 postId, qint64 author, std::optional<qint64> parent,
                             std::optional<qint64> replyTo, int text, qint64 at,
                             const char *status = "published", const char *state = "published") {
        CommentRecord record;
        record.postId = postId;
        record.authorUserId = author;
        record.parentId = parent;
        record.replyToCommentId = replyTo;
        record.content = QString::fromUtf8(kCommentTexts[text % std::size(kCommentTexts)]);
        record.likeCount = text % 7;
        record.status = QString::fromLatin1(status);
        record.presentationState = QString::fromLatin1(state);
        record.createdAt = at;
        return content.comments.add(record);
    };

    // The shared post's three comments.
    const qint64 shared = now - kDemoSharedPostId * 13 * kHour;
    comment(kDemoSharedPostId, maple->id, std::nullopt, std::nullopt, 0, shared + kHour);
    comment(kDemoSharedPostId, momo->id, std::nullopt, std::nullopt, 1, shared + 2 * kHour);
    comment(kDemoSharedPostId, letter->id, std::nullopt, std::nullopt, 4, shared + 3 * kHour);

    // The long thread: the oldest root holds the 30 replies, several of
    // them answering other replies.
    const qint64 threadStart = now - 20 * kDay;
    // Stands at the very start of the thread; the other roots begin 90 minutes or more later.
    const qint64 busy =
        comment(kLongThreadPostId, maple->id, std::nullopt, std::nullopt, 1, threadStart);
    QList<qint64> replies;
    for (int r = 0; r < kLongThreadBusyRootReplies; ++r) {
        // Replies 2, 6, 10 and so on answer the one just before, which is already in the list. The
        // parent stays the root in either case, as the thread has two levels only.
        const bool answersReply = r >= 2 && r % 4 == 2;
        // Reply 7 was deleted by its author, so both fields change. Reply 11 is hidden for a time
        // and stays "published" in its status, so only the presentation state tells it apart.
        const char *status = r == 7 ? "deleted" : "published";
        const char *state = r == 7    ? "author_deleted"
                            : r == 11 ? "temporarily_hidden"
                                      : "published";
        // Replies follow at ten-minute steps: reply 0 ten minutes after the root, reply 29 five
        // hours after it.
        replies.append(comment(kLongThreadPostId, commenters[(r + 2) % commenters.size()], busy,
                               answersReply ? std::optional(replies[r - 1]) : std::nullopt, r,
                               threadStart + (r + 1) * 10 * 60 * 1000, status, state));
    }
    // Starts at 1 because the busy root counts as the first of kLongThreadRoots.
    for (int r = 1; r < kLongThreadRoots; ++r) {
        const char *status = "published";
        const char *state = "published";
        // Roots 10, 60 and so on were deleted by their authors, 20 and 70 are hidden for a time,
        // 30 and 80 removed by the platform. The last two kinds keep the status "published".
        if (r % 50 == 10) {
            status = "deleted";
            state = "author_deleted";
        } else if (r % 50 == 20) {
            state = "temporarily_hidden";
        } else if (r % 50 == 30) {
            state = "platform_removed";
        }
        // One root each 90 minutes. The thread starts 20 days back, so root times stay in the past
        // up to r = 319; the int product of the offset holds up to r = 397. A larger
        // kLongThreadRoots has to respect both.
        const qint64 root =
            comment(kLongThreadPostId, commenters[r % commenters.size()], std::nullopt,
                    std::nullopt, r, threadStart + kHour + r * 90 * 60 * 1000, status, state);
        // A few more roots with replies of their own, one answering another.
        if (r % 40 == 5) {
            // Roots 5, 45, 85 and so on are never among the deleted or hidden ones, whose numbers
            // are multiples of 10. 5400000 is the same 90 minutes, so the two replies come one and
            // two minutes after their root.
            const qint64 first =
                comment(kLongThreadPostId, commenters[(r + 1) % 8], root, std::nullopt, r + 1,
                        threadStart + kHour + r * 5400000 + 60000);
            comment(kLongThreadPostId, commenters[(r + 3) % 8], root, first, r + 2,
                    threadStart + kHour + r * 5400000 + 120000);
        }
    }

    // The social seed's notice of a like of the account's own reply there
    // opens the post at that reply.
    for (const qint64 reply : replies) {
        // The first match is reply 6, written by commenter (6 + 2) % 8 = 0, and the loop ends
        // there so that the notice keeps that one.
        if (content.comments.find(reply)->authorUserId == star->id) {
            world.social.notices.setContext(star->id, QStringLiteral("comment.like.created"),
                                            kLongThreadPostId, reply);
            break;
        }
    }

    // The like of the held post came before its hold (the social seed's
    // notices name both).
    content.posts.setLiked(kDemoHeldPostId, momo->id, true, now - 4 * kDay);

    // A few comments under other posts.
    for (qint64 id : postIds) {
        // The shared post and the long thread's post have their comments already.
        if (id <= kLongThreadPostId)
            continue;
        // None to four comments; a multiple of 5 gets none. Post 7 gets two, from commenters 7 and
        // 0, one and two hours after its 91-hour mark.
        const int count = int(id % 5);
        for (int c = 0; c < count; ++c)
            comment(id, commenters[(id + c) % commenters.size()], std::nullopt, std::nullopt,
                    int(id + c), now - id * 13 * kHour + (c + 1) * kHour);
    }
    transaction.commit();
    // Comes after the commit because it opens its own transaction, and after the posts because the
    // hall's works take free ids. If it does not complete, a later run reaches it through the
    // check at the top.
    seedHallCreators(world, now);
}

// The store assigns comment ids, so the busy root is looked up by its replies. The page is as
// large as the number of seeded roots, so one read covers the seeded thread.
qint64 longThreadBusyRootId(World &world)
{
    const auto page = world.content.comments.roots(kLongThreadPostId, {}, kLongThreadRoots);
    qint64 busiest = 0;
    // Starts below 0 so that a root without replies can be chosen too. On equal counts the first
    // in the page wins, and 0 is returned when there is no root.
    qint64 replies = -1;
    for (const CommentRecord &root : page.items) {
        if (root.replyCount > replies) {
            busiest = root.id;
            replies = root.replyCount;
        }
    }
    return busiest;
}

// Makes the first demo account a member who may not post. Nothing happens without the account or
// the community, and an existing membership is kept unchanged, so it can also run on a world
// seeded earlier.
void seedMutedCommunityMember(World &world, qint64 now)
{
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    ContentWorld &content = world.content;
    if (!star || !content.communities.find(kDemoMutedMemberCommunityId) ||
        content.communities.member(kDemoMutedMemberCommunityId, star->id))
        return;
    // The first false withholds managing the content, the second posting.
    content.communities.saveMember({kDemoMutedMemberCommunityId, star->id, QStringLiteral("member"),
                                    false, false, now - 30 * kDay});
}

} // namespace orvat::standin

#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace orvat::standin {

class World;

// The six demo creators. 3001 and 3002 are the demo accounts 周末探店
// (13800000007) and 山野来信 (13800000006); the other four have accounts of
// their own (kDemoCreatorPhones).
inline constexpr qint64 kDemoCreatorShop = 3001;      // 周末探店
inline constexpr qint64 kDemoCreatorLetter = 3002;    // 山野来信
inline constexpr qint64 kDemoCreatorBakery = 3003;    // 糖糖烘焙日记
inline constexpr qint64 kDemoCreatorLens = 3004;      // 阿澈的镜头
inline constexpr qint64 kDemoCreatorCycling = 3005;   // 城市骑行者
inline constexpr qint64 kDemoCreatorBoardGame = 3006; // 桌游研究所
inline constexpr std::array<qint64, 6> kDemoCreatorIds{kDemoCreatorShop,    kDemoCreatorLetter,
                                                       kDemoCreatorBakery,  kDemoCreatorLens,
                                                       kDemoCreatorCycling, kDemoCreatorBoardGame};
// The accounts of 3003 to 3006, in that order.
inline const std::array<QString, 4> kDemoCreatorPhones{
    QStringLiteral("13800000011"), QStringLiteral("13800000012"), QStringLiteral("13800000013"),
    QStringLiteral("13800000014")};

// 13800000001 (星河旅人) is a creator too, with no works yet (its posts are
// personal ones). 13800000002, a
// friend of 13800000001, is one as well; its contacts are an https link
// (weibo) and a plain handle (xiaohongshu). The accounts of 3003 to 3006 are
// no friends of 13800000001 and have public codes.
inline constexpr qint64 kDemoCreatorStar = 3007;
inline constexpr qint64 kDemoCreatorFriend = 3008;
// 52 more creators spread over the catalogue's categories (some in two),
// with avatars, covers, intros, interests, two to four works each with
// pictures (older than the demo's sixty posts) and counts from 0 to over a
// million followers (the filter presets' bounds among them), for the hall of fame.
inline constexpr qint64 kFirstHallCreatorId = 3009;
inline constexpr int kHallCreatorCount = 52;
// How many works the hall's creator of this index (0 to 51) has.
constexpr int hallWorkCount(int index)
{
    return 2 + index % 3;
}
constexpr int hallWorkTotal()
{
    int total = 0;
    for (int i = 0; i < kHallCreatorCount; ++i)
        total += hallWorkCount(i);
    return total;
}
inline constexpr int kSeededCreatorCount = 60;
// The creator of the week: the featured creator who started most recently,
// which the featured list puts first.
inline constexpr qint64 kWeeklyStarCreatorId = 3036;

// The eight demo communities have the ids 1 to 8, each with a cover.
// 13800000001 owns 1 ("私密社群", so it belongs to its creator record,
// kDemoCreatorStar) and manages its content, and is a plain member of 2
// (周末探店's) and 3 (山野来信's); 4 to 7 it is not in (8: see below).
inline constexpr int kDemoCommunityCount = 8;
inline constexpr qint64 kDemoOwnedCommunityId = 1;
inline constexpr std::array<qint64, 2> kDemoJoinedCommunityIds{2, 3};
// Who owns and administers the others: community n (2..8) belongs to the
// creator kDemoCommunityCreators[n - 2].
inline constexpr std::array<qint64, 7> kDemoCommunityCreators{
    kDemoCreatorShop,    kDemoCreatorLetter,    kDemoCreatorBakery, kDemoCreatorLens,
    kDemoCreatorCycling, kDemoCreatorBoardGame, kDemoCreatorShop};
// 13800000001 follows these two.
inline constexpr std::array<qint64, 2> kDemoFollowedCreatorIds{kDemoCreatorShop,
                                                               kDemoCreatorLetter};

// Sixty posts with the ids 1 to 60, published over the last five weeks. Post 1 is the shared
// "周末城市漫步路线" of 13800000001; post 2 carries the long thread.
inline constexpr int kDemoPostCount = 60;
inline constexpr qint64 kDemoSharedPostId = 1;
inline constexpr qint64 kLongThreadPostId = 2;
// Most posts carry 1 to 5 pictures, a few none or 9. Post 3 carries 12, of
// which the media endpoint lists the first 9 (its set is not complete); the
// pictures of post 6 (by 墨墨) are under review: the media endpoint calls them
// unavailable to everyone but their author.
inline constexpr qint64 kTwelvePicturePostId = 3;
inline constexpr qint64 kMediaUnderReviewPostId = 6;
inline constexpr std::array<qint64, 3> kNinePicturePostIds{5, 17, 40};
// The long thread: 200 roots; the oldest root holds 30 replies (some answer
// other replies); among the rest are deleted, temporarily hidden, platform
// removed and author deleted comments.
inline constexpr int kLongThreadRoots = 200;
inline constexpr int kLongThreadBusyRootReplies = 30;

// Two posts of 13800000001 with moderation cases its author reads. Post 60
// is held by its community's hold until the platform decides: no one reads it
// (404) and it is in no list; its case is waiting for the platform, hidden.
// The case of post 30 was rejected by the platform, which lifted the hiding:
// the post is published again. Message-centre notices of 13800000001 name
// the held case and an earlier like of post 60.
inline constexpr qint64 kDemoHeldPostId = 60;
inline constexpr qint64 kDemoRestoredPostId = 30;
inline constexpr qint64 kDemoHeldCaseId = 9101;
inline constexpr qint64 kDemoRestoredCaseId = 9102;

// 13800000001 is also a member of 8 ("咖啡地图") without the right to post:
// its page shows that member a disabled "已加入社区" bar.
inline constexpr qint64 kDemoMutedMemberCommunityId = 8;

// Adds that membership when the account has none in 8; a world made before
// it gains it on the next start, and a membership the account changed since
// stays as it is.
void seedMutedCommunityMember(World &world, qint64 now);

// Adds 3007 to 3060 (and the two accounts' creator ids) when 3060 is
// missing; part of seedContentWorld, and added alone to a world made before.
void seedHallCreators(World &world, qint64 now);

// Gives each demo community whose owner is a creator to that creator, and a
// cover to one without; a world made before gains them on the next start.
void seedCommunityCreators(World &world, qint64 now);

// The content world of the demo: creators, communities with their members,
// topics, posts with painted pictures, comments, likes, bookmarks and
// follows. Part of seedWorld, and added alone to a world made before it.
void seedContentWorld(World &world, qint64 now);

// The id of the long thread's root with its 30 replies (0 without the seed).
qint64 longThreadBusyRootId(World &world);

} // namespace orvat::standin

/*
 * Fills a world with demo accounts, friendships, requests, groups, notices and announcements,
 * arranged around one account that must already exist. Accounts come first because the later
 * records need their ids; likewise a group precedes its members, and an application precedes the
 * invitation that names it. Each time is an offset from the single `now` passed in, so the records
 * keep their distances whenever the seed runs. Only accounts and profiles are looked up before
 * they are made; the other records are added without a check, so a world should be seeded once.
 */
#include "social_seed.h"

#include "content/content_seed.h"

#include "chat_group/chat_group_factory.h"
#include "chat_group/group_notice_seed.h"
#include "world/seed.h"
#include "world/world.h"

namespace orvat::standin {

namespace {
// These are milliseconds in 64 bits. A product such as 90 * kDay is 7,776,000,000, which doesn't
// fit in 32 bits.
constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kFriendRequestLifetime = 7 * kDay;

// The phone is held by reference, so a value is good only while the string it was built from
// lives. The calls below pass it as a temporary argument.
struct DemoAccount
{
    const QString &phone;
    const char *nickname;
    const char *sortKey;
    std::optional<qint64> creatorId;
    QStringList interests;
};

// Finds the account by phone or creates it, and checks the social profile separately, so an
// account that exists without a profile still gets one. An existing account keeps its nickname and
// interests, and an existing profile is left as it is.
UserRecord ensureAccount(World &world, const DemoAccount &demo, qint64 now)
{
    auto user = world.users.byPhone(demo.phone);
    if (!user) {
        // Ninety days back puts the account before the oldest notice below, which is 60 days old.
        const UserRecord created = world.users.create(demo.phone, {}, now - 90 * kDay);
        world.users.completeOnboarding(created.id,
                                       {QString::fromUtf8(demo.nickname), {}, {}, demo.interests});
        seedLegalHistory(world, created.id, now);
        // Reads the account again because `created` was copied before onboarding set the nickname
        // and interests.
        user = world.users.byId(created.id);
    }
    // The sort key is given by hand because the default of profileOf() only lower-cases the
    // nickname, which leaves Chinese characters as they are.
    if (!world.social.profiles.find(user->id))
        world.social.profiles.save({user->id, QString::fromUtf8(demo.sortKey),
                                    QStringLiteral("SV%1").arg(user->id), demo.creatorId});
    return *user;
}

// Stores the member as active and already synced, without a mute and at version 1.
void addMember(World &world, qint64 groupId, qint64 userId, const char *role, qint64 joinedAt)
{
    world.social.groups.saveMember({groupId, userId, QString::fromLatin1(role),
                                    QStringLiteral("active"), QStringLiteral("synced"),
                                    std::nullopt, 1, joinedAt});
}

// Creates the group and then its owner's membership. The owner is recorded twice, as the group's
// owner and as a member with the role "owner", and the two must agree.
ChatGroupRecord addGroup(World &world, qint64 ownerUserId, const QString &name,
                         const QString &providerGroupId, const char *joinPolicy,
                         const QString &notice, qint64 createdAt)
{
    ChatGroupRecord group = withImGroup(newChatGroup(ownerUserId, name, createdAt));
    // The fixed id replaces whatever the factory calls left in this field. The column is UNIQUE,
    // so each seeded group needs an id of its own.
    group.providerGroupId = providerGroupId;
    group.joinPolicy = QString::fromLatin1(joinPolicy);
    group.pinnedNotice = notice;
    // The returned record carries the group's id, which the member row and the callers need.
    group = world.social.groups.create(group);
    addMember(world, group.id, ownerUserId, "owner", createdAt);
    return group;
}

void addNotice(World &world, qint64 userId, const char *type, const char *title,
               const char *summary, std::optional<QString> eventType,
               std::optional<QString> targetType, std::optional<qint64> targetId, qint64 createdAt,
               bool read)
{
    SystemNotice notice;
    notice.userId = userId;
    notice.type = QString::fromLatin1(type);
    notice.title = QString::fromUtf8(title);
    notice.summary = QString::fromUtf8(summary);
    notice.eventType = std::move(eventType);
    notice.targetType = std::move(targetType);
    notice.targetId = targetId;
    notice.createdAt = createdAt;
    // A notice without readAt is unread. A read one counts as read an hour after it was made, so
    // it should be at least an hour old to keep that time out of the future.
    if (read)
        notice.readAt = createdAt + kHour;
    world.social.notices.add(notice);
}
} // namespace

void seedSocialWorld(World &world, qint64 now)
{
    // Without this account nothing is seeded, and the caller isn't told.
    const auto star = world.users.byPhone(QStringLiteral("13800000001"));
    if (!star)
        return;
    // This account isn't created here and so doesn't pass through ensureAccount(); its profile is
    // filled in separately under the same rule.
    if (!world.social.profiles.find(star->id))
        world.social.profiles.save(
            {star->id, QStringLiteral("xingheluren"), QStringLiteral("SV%1").arg(star->id), {}});

    const UserRecord maple = ensureAccount(
        world, {kDemoMaplePhone, "林间晚风", "linjianwanfeng", {}, {"103", "104", "502"}}, now);
    const UserRecord momo =
        ensureAccount(world, {kDemoMomoPhone, "Momo", "momo", {}, {"201", "202", "603"}}, now);
    const UserRecord letter = ensureAccount(
        world, {kDemoLetterPhone, "山野来信", "shanyelaixin", 3002, {"104", "401", "503"}}, now);
    const UserRecord shop = ensureAccount(
        world, {kDemoShopPhone, "周末探店", "zhoumotandian", 3001, {"201", "203", "305"}}, now);
    const UserRecord qing =
        ensureAccount(world, {kDemoQingPhone, "阿青", "aqing", {}, {"301", "305", "602"}}, now);

    // Friends, all of them of each other.
    const QList<qint64> circle{star->id, maple.id, momo.id, letter.id};
    // Starting j at i + 1 visits each pair once, six friendships for four accounts. Their ages run
    // from 29 days (0 and 1) to 25 days (2 and 3). The shop and qing accounts stay outside the
    // circle, which leaves them free for the open requests below.
    for (qsizetype i = 0; i < circle.size(); ++i)
        for (qsizetype j = i + 1; j < circle.size(); ++j)
            world.friendships.befriend(circle[i], circle[j], now - (30 - i - j) * kDay);

    // Friend requests, both ways and in every state, oldest first (lists
    // show the newest first).
    FriendRequests &requests = world.social.friendRequests;
    // Returns the stored request because settling it afterwards takes its id. Requests that are
    // not settled keep the status add() gave them.
    const auto request = [&](qint64 from, qint64 to, const char *message, qint64 at) {
        return requests.add(from, to, QString::fromUtf8(message), at, at + kFriendRequestLifetime);
    };
    const FriendRequest accepted = request(maple.id, star->id, "一起去徒步吧", now - 40 * kDay);
    requests.setStatus(accepted.id, QStringLiteral("accepted"), now - 39 * kDay);
    const FriendRequest rejected = request(qing.id, star->id, "", now - 20 * kDay);
    requests.setStatus(rejected.id, QStringLiteral("rejected"), now - 19 * kDay);
    const FriendRequest canceled = request(star->id, shop.id, "", now - 15 * kDay);
    requests.setStatus(canceled.id, QStringLiteral("canceled"), now - 15 * kDay + kHour);
    // With a lifetime of seven days, a request made ten days ago ran out three days ago; its
    // status isn't changed here.
    request(letter.id, qing.id, "山野来信", now - 10 * kDay); // expired by now
    // This request and the next are hours old and undecided, one sent by the first account and one
    // waiting for its answer.
    request(star->id, qing.id, "你好，我想添加你为好友", now - 5 * kHour);
    request(shop.id, star->id, "你好，我们在桌游夜见过，加个好友吧", now - 2 * kHour);

    // Groups: one each way for the first account, two it is not in.
    const ChatGroupRecord hike =
        addGroup(world, star->id, QStringLiteral("周末徒步小分队"), kDemoHikeGroupId, "approval",
                 QStringLiteral("本周六早上 8 点地铁站集合，记得带水和防晒。"), now - 25 * kDay);
    addMember(world, hike.id, maple.id, "admin", now - 25 * kDay);
    addMember(world, hike.id, momo.id, "member", now - 24 * kDay);
    addMember(world, hike.id, letter.id, "member", now - 20 * kDay);
    // addGroup() takes no handle, so a copy of the record gets one and is written back. The handle
    // column is UNIQUE, so no other group may use this value.
    ChatGroupRecord named = hike;
    named.groupHandle = QStringLiteral("88886666");
    world.social.groups.update(named);

    const ChatGroupRecord coffee = addGroup(world, maple.id, QStringLiteral("城市咖啡地图"),
                                            kDemoCoffeeGroupId, "open", QString(), now - 18 * kDay);
    addMember(world, coffee.id, momo.id, "admin", now - 18 * kDay);
    addMember(world, coffee.id, star->id, "member", now - 17 * kDay);

    const ChatGroupRecord chat = addGroup(world, momo.id, generatedGroupName(3), kDemoChatGroupId,
                                          "open", QString(), now - 12 * kDay);
    addMember(world, chat.id, maple.id, "member", now - 12 * kDay);
    addMember(world, chat.id, letter.id, "member", now - 12 * kDay);

    const ChatGroupRecord boardGame =
        addGroup(world, shop.id, QStringLiteral("桌游夜"), kDemoBoardGameGroupId, "approval",
                 QStringLiteral("每周五晚上开局，新人欢迎。"), now - 8 * kDay);
    addMember(world, boardGame.id, qing.id, "admin", now - 8 * kDay);

    // What waits for the first account: an invitation to answer and two
    // applications to its group to decide.
    world.social.invitations.add(boardGame.id, shop.id, star->id, std::nullopt,
                                 QStringLiteral("pending"), now - 3 * kHour);
    // An application made by the person themselves names no inviter; the next one, made through a
    // member, names momo.
    world.social.joinApplications.add(hike.id, qing.id, QStringLiteral("想一起去徒步，带我一个"),
                                      QStringLiteral("self"), std::nullopt, now - 6 * kHour);
    const JoinApplication invited = world.social.joinApplications.add(
        hike.id, shop.id, QString(), QStringLiteral("member_invite"), momo.id, now - 4 * kHour);
    // Ties momo's invitation to the application just added, with the same time, so the two can be
    // matched by the application's id.
    world.social.invitations.add(hike.id, momo.id, shop.id, invited.id, QStringLiteral("pending"),
                                 now - 4 * kHour);
    // What the first account's group went through before.
    seedManagedGroupHistory(
        world,
        {hike.id, star->id, maple.id, momo.id, letter.id, shop.id, qing.id, shop.id, letter.id},
        now);

    // The message centre, oldest first: notice ids follow their time, as the
    // list and its read-through cursor expect.
    addNotice(world, star->id, "system", "欢迎来到 Sorvane", "完善资料，认识更多同好。",
              std::nullopt, std::nullopt, std::nullopt, now - 60 * kDay, true);
    addNotice(world, maple.id, "system", "欢迎来到 Sorvane", "完善资料，认识更多同好。",
              std::nullopt, std::nullopt, std::nullopt, now - 60 * kDay, false);
    // The target is a type and a bare id. No foreign key covers it, so the database accepts the
    // notice whether or not post 1 exists.
    addNotice(world, star->id, "comment", "你的帖子收到了新评论",
              "林间晚风 评论了你的帖子《周末城市漫步路线》。",
              QStringLiteral("post.comment.created"), QStringLiteral("post"), 1, now - 5 * kDay,
              true);
    // A like of the post that a community's hold then hid, and the notice of
    // that hold: it opens the case.
    addNotice(world, star->id, "like", "你的帖子收到了新点赞", "Momo 赞了你的帖子。",
              QStringLiteral("post.like.created"), QStringLiteral("post"), kDemoHeldPostId,
              now - 4 * kDay, true);
    // A like of the account's reply deep in the long thread; the content
    // seed, which makes that reply, gives the notice its comment.
    addNotice(world, star->id, "like", "你的评论收到了新点赞", "Momo 赞了你的评论。",
              QStringLiteral("comment.like.created"), QStringLiteral("post"), kLongThreadPostId,
              now - 4 * kDay + kHour, true);
    // Three hours after the first like and two after the second, which keeps the calls in time
    // order. A new notice has to be put in at the place its time demands.
    addNotice(world, star->id, "moderation", "内容处置通知",
              "你的帖子已被社区临时隐藏，等待平台审核。",
              QStringLiteral("community.moderation.pending"),
              QStringLiteral("community_moderation_case"), kDemoHeldCaseId,
              now - 4 * kDay + 3 * kHour, true);
    // This notice and the two after it are the account's unread ones here. They are newer than all
    // its read ones, so a single read-through position can separate the two groups.
    addNotice(world, star->id, "moderation", "举报处理结果",
              "你举报的内容经核实违反社区公约，已处理，感谢你的反馈。",
              QStringLiteral("moderation.report.accepted"), QStringLiteral("report"), 1,
              now - 3 * kDay, false);
    addNotice(world, star->id, "system", "社区公约更新", "社区公约已更新，请留意新的发帖规范。",
              std::nullopt, std::nullopt, std::nullopt, now - 2 * kDay, false);
    addNotice(world, star->id, "security", "新设备登录提醒",
              "你的账号在一台新的电脑上登录，如非本人操作，请尽快修改密码。",
              QStringLiteral("security.new_device.login"), std::nullopt, std::nullopt,
              now - 1 * kHour, false);

    Announcements &announcements = world.social.announcements;
    // The id is kept to mark this announcement as read below, one day after it was published. The
    // two later ones stay unread for the first account.
    const qint64 first = announcements.add(
        QStringLiteral("Sorvane 桌面版上线"), QStringLiteral("在电脑上也能聊天、逛社区了。"),
        QStringLiteral("Sorvane 桌面版现已上线，欢迎体验。"), now - 30 * kDay);
    announcements.add(QStringLiteral("群聊功能升级"), QStringLiteral("群公告、群管理更好用。"),
                      QStringLiteral("群聊支持群公告、管理员与入群审核。"), now - 6 * kDay);
    announcements.add(QStringLiteral("五一活动预告"), QStringLiteral("城市漫步主题活动即将开始。"),
                      QStringLiteral("报名通道将在活动页开放。"), now - 1 * kDay);
    announcements.markRead(star->id, first, now - 29 * kDay);
}

} // namespace orvat::standin

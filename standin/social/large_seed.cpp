/*
 * Builds one account with a very long conversation list, in two steps. seedLargeAccount() writes
 * the account, its friends, preferences and groups to the database in one transaction;
 * replayLargeConversations() then sends the messages through the IM service, and does nothing if
 * the account is absent. The steps share no list: each finds the same friends and groups again
 * through friendPhone() and groupImId(). Names, ages and counts all follow from an index, so a run
 * with the same `now` gives the same data.
 */
#include "large_seed.h"

#include "chat_group/chat_group_factory.h"
#include "chat_group/group_notice_seed.h"
#include "imsdk/sdk/v2tim_constants.h"
#include "imsdk/sim/im_sim_service.h"
#include "world/seed.h"
#include "world/world.h"

#include <algorithm>

namespace orvat::standin {

namespace {
constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kDay = 24 * 60 * kMinute;
// Friends below this index have a private chat with the account. Those from it upward own groups,
// so kLargeSeedFriends must be large enough to cover kPrivateChats plus the group index.
constexpr int kPrivateChats = kLargeSeedConversations - kLargeSeedGroups;

struct Syllable
{
    const char *text;
    const char *pinyin;
};

// Common surnames and given-name characters with their pinyin; together
// they start names under every letter but I, U and V, which the Latin names
// cover.
constexpr Syllable kSurnames[] = {
    {"安", "an"},   {"白", "bai"},  {"陈", "chen"},  {"丁", "ding"},  {"鄂", "e"},
    {"方", "fang"}, {"高", "gao"},  {"何", "he"},    {"江", "jiang"}, {"孔", "kong"},
    {"林", "lin"},  {"马", "ma"},   {"宁", "ning"},  {"欧", "ou"},    {"彭", "peng"},
    {"钱", "qian"}, {"任", "ren"},  {"孙", "sun"},   {"唐", "tang"},  {"王", "wang"},
    {"徐", "xu"},   {"杨", "yang"}, {"张", "zhang"}, {"赵", "zhao"},  {"周", "zhou"},
    {"李", "li"},   {"刘", "liu"},  {"黄", "huang"}, {"吴", "wu"},    {"郑", "zheng"},
};
constexpr Syllable kGiven[] = {
    {"伟", "wei"},  {"芳", "fang"}, {"娜", "na"},   {"敏", "min"},  {"静", "jing"},
    {"磊", "lei"},  {"军", "jun"},  {"洋", "yang"}, {"勇", "yong"}, {"杰", "jie"},
    {"涛", "tao"},  {"明", "ming"}, {"超", "chao"}, {"霞", "xia"},  {"平", "ping"},
    {"晨", "chen"}, {"雪", "xue"},  {"琳", "lin"},  {"宇", "yu"},   {"欣", "xin"},
    {"浩", "hao"},  {"悦", "yue"},  {"然", "ran"},  {"舟", "zhou"}, {"岚", "lan"},
};
constexpr const char *kLatinNames[] = {"Ivy", "Uma",   "Vera", "Quinn", "Oscar", "Eve",
                                       "Kai", "Nora",  "Iris", "Ulric", "Vince", "Alice",
                                       "zed", "bella", "ian",  "uli",   "vic",   "Momo"};
// Names a sort key cannot place under a letter: they go under "#".
constexpr const char *kSymbolNames[] = {"🌙夜航", "😀开心果", "9号", "#标签", "✨", "2048"};

struct FriendName
{
    QString nickname;
    QString sortKey;
};

// Symbol names are tested first, then Latin, then Chinese. Friend 3 becomes "Ivy3" with sort key
// "Ivy"; friend 102 passes both special tests and gets a symbol name. The index is added to the
// nickname only, so it has no effect on sorting.
FriendName friendName(int i)
{
    if (i % 97 == 5) {
        const QString name = QString::fromUtf8(kSymbolNames[(i / 97) % std::size(kSymbolNames)]);
        return {name + QString::number(i), name};
    }
    if (i % 11 == 3) {
        const QString name = QString::fromUtf8(kLatinNames[(i / 11) % std::size(kLatinNames)]);
        return {name + QString::number(i), name};
    }
    // The surname changes with every friend and the given characters more slowly, which varies the
    // pairing when the 30 surnames start over. Friend 1 takes surname 1 and given characters 0 and
    // 11: "白伟明", sorted as "baiweiming".
    const Syllable &surname = kSurnames[i % std::size(kSurnames)];
    const Syllable &first = kGiven[(i / 7) % std::size(kGiven)];
    const Syllable &second = kGiven[(i / 3 + 11) % std::size(kGiven)];
    // About a third of the names have one given character only.
    const bool single = i % 3 == 0;
    QString nickname = QString::fromUtf8(surname.text) + QString::fromUtf8(first.text);
    QString sortKey = QString::fromLatin1(surname.pinyin) + QString::fromLatin1(first.pinyin);
    if (!single) {
        nickname += QString::fromUtf8(second.text);
        sortKey += QString::fromLatin1(second.pinyin);
    }
    return {nickname, sortKey};
}

// Friend 7 gets "13900010007". The index is padded to four digits, so from 10000 on the number
// would grow past eleven digits.
QString friendPhone(int i)
{
    return QStringLiteral("1390001%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Both steps derive a group's id from its index here, so a change of form makes existing seeded
// groups unfindable for the replay.
QString groupImId(int g)
{
    return QStringLiteral("@TGS#large_%1").arg(g, 4, 10, QLatin1Char('0'));
}

// How long ago conversation `i` (0 newest) last spoke: minutes apart at the
// top of the list, days apart further down, months at the bottom.
qint64 ageOf(int i)
{
    // Conversation 0 is 3 minutes old, 10 is 20 + 10 + 3 = 33 minutes and 100 is 2103 minutes,
    // about 35 hours. The cast comes first because the product passes the 32-bit range from about
    // i = 423.
    return qint64(i) * i * 12 * 1000 + i * kMinute + 3 * kMinute;
}

const char *const kGroupNames[] = {"周末徒步", "咖啡地图",  "读书会",   "羽毛球约起", "摄影同好",
                                   "桌游夜",   "city walk", "租房互助", "宠物友好",   "夜跑团"};
const char *const kTexts[] = {"好的，明天见",
                              "收到",
                              "这家店真的不错，推荐",
                              "周六有空吗？一起去爬山",
                              "哈哈哈哈哈",
                              "[图片]",
                              "晚安🌙",
                              "我把路线发群里了",
                              "谢谢你！",
                              "下次再约"};
} // namespace

void seedLargeAccount(World &world, qint64 now)
{
    // The account's phone marks the seed as done. As all of it is committed at once, finding the
    // account means the rest is there too.
    if (world.users.byPhone(kLargeSeedPhone))
        return;
    Database::Transaction transaction(world.db());
    const UserRecord owner = world.users.create(kLargeSeedPhone, {}, now - 400 * kDay);
    world.users.completeOnboarding(
        owner.id,
        {QStringLiteral("千人会话"), {}, {}, {QStringLiteral("101"), QStringLiteral("201")}});
    seedLegalHistory(world, owner.id, now);
    world.social.profiles.save(
        {owner.id, QStringLiteral("qianrenhuihua"), QStringLiteral("SV%1").arg(owner.id), {}});

    QList<UserRecord> friends;
    friends.reserve(kLargeSeedFriends);
    for (int i = 0; i < kLargeSeedFriends; ++i) {
        const FriendName name = friendName(i);
        const UserRecord user = world.users.create(friendPhone(i), {}, now - 300 * kDay);
        world.users.completeOnboarding(user.id, {name.nickname, {}, {}, {}});
        world.social.profiles.save(
            {user.id, name.sortKey, QStringLiteral("SV%1").arg(user.id), std::nullopt});
        // Friendship dates run from 200 days ago down to 1 day ago and then start over, so they
        // all lie after the friends' accounts were created, 300 days ago.
        world.friendships.befriend(owner.id, user.id, now - (200 - i % 200) * kDay);
        // `user` was read before onboarding set the nickname, which the remarks below need, so the
        // stored record is fetched again.
        friends.append(*world.users.byId(user.id));
    }

    for (int i = 0; i < kPrivateChats; ++i) {
        // Only chats with something to save get a row. Chat 9 gets a remark, chat 13 a pin and
        // chat 0 both; pins stop before index 200.
        if (i % 9 != 0 && i % 13 != 0)
            continue;
        ConversationPreference preference;
        preference.conversationType = QStringLiteral("c2c");
        preference.targetId = friends[i].id;
        preference.providerId = friends[i].imUserId;
        preference.pinned = i % 13 == 0 && i < 200;
        if (i % 9 == 0)
            preference.remark = QStringLiteral("备注·") + friends[i].nickname.value_or(QString());
        preference.version = 1;
        world.conversationPreferences.save(owner.id, preference);
    }

    for (int g = 0; g < kLargeSeedGroups; ++g) {
        // Every fourth group is the account's own; the others a friend's.
        const UserRecord &groupOwner = g % 4 == 0 ? owner : friends[kPrivateChats + g];
        const QString name = QStringLiteral("%1 %2")
                                 .arg(QString::fromUtf8(kGroupNames[g % std::size(kGroupNames)]))
                                 .arg(g + 1);
        const qint64 createdAt = now - (120 + g % 60) * kDay;
        ChatGroupRecord group = withImGroup(newChatGroup(groupOwner.id, name, createdAt));
        // Replaces the id that came with the new group by the derived one, before the group is
        // stored, so that the replay can look it up.
        group.providerGroupId = groupImId(g);
        group = world.social.groups.create(group);
        const auto join = [&](qint64 userId, const char *role) {
            world.social.groups.saveMember({group.id, userId, QString::fromLatin1(role),
                                            QStringLiteral("active"), QStringLiteral("synced"),
                                            std::nullopt, 1, createdAt});
        };
        join(groupOwner.id, "owner");
        // When the account owns the group it has joined already, and a second save would turn the
        // owner into a member. Indices ending in 1 are odd, so an admin role never falls on an
        // owned group.
        if (groupOwner.id != owner.id)
            join(owner.id, g % 10 == 1 ? "admin" : "member");
        // 3 to 12 members in all, for every shape of the composite avatar.
        const int others = 1 + g % 10;
        // The remainder keeps these members among the friends with private chats, apart from the
        // group owners, whose indices start at kPrivateChats.
        for (int k = 0; k < others; ++k)
            join(friends[(g * 17 + k * 31) % kPrivateChats].id, "member");
        if (g == 0) {
            // More applications than one page of the notice list holds.
            QList<qint64> applicants;
            // Takes the friends from kPrivateChats - 60 to kPrivateChats - 37, so at least 60
            // private chats are needed. They are not among the group's members, as group 0 adds
            // only friend 0.
            for (int i = 0; i < 24; ++i)
                applicants.append(friends[kPrivateChats - 60 + i].id);
            seedPendingApplications(world, group.id, applicants, now);
        }
        if (g % 15 == 0) {
            ConversationPreference preference;
            preference.conversationType = QStringLiteral("chat_group");
            preference.targetId = group.id;
            preference.providerId = group.providerGroupId;
            preference.pinned = true;
            preference.version = 1;
            world.conversationPreferences.save(owner.id, preference);
        }
    }
    transaction.commit();
}

// Expects the seeded rows to exist. Any conversation whose group or friend is no longer there is
// left out, and the rest keep their places.
void replayLargeConversations(World &world, ImSimService &im, qint64 now)
{
    const auto owner = world.users.byPhone(kLargeSeedPhone);
    if (!owner)
        return;
    // Private chats and groups take turns down the list.
    int privateChat = 0;
    int group = 0;
    for (int i = 0; i < kLargeSeedConversations; ++i) {
        // Groups take positions 1, 4, 7 and so on until they run out; after that private chats
        // fill those places too.
        const bool isGroup = i % 3 == 1 && group < kLargeSeedGroups;
        SimOutgoingMessage message;
        message.serverTimeMs = now - ageOf(i);
        QString conversationId;
        if (isGroup) {
            const auto record = world.social.groups.byProviderGroupId(groupImId(group));
            // Counted before the checks that may skip this group, so the next turn moves on
            // instead of trying the same one again.
            ++group;
            if (!record || !record->isActive())
                continue;
            const QList<ChatGroupMember> members = world.social.groups.activeMembers(record->id);
            // The message must come from somebody else to count as unread, so the first active
            // member other than the account speaks. A group without one is skipped.
            const auto sender = std::find_if(members.begin(), members.end(),
                                             [&](const auto &m) { return m.userId != owner->id; });
            const auto user =
                sender != members.end() ? world.users.byId(sender->userId) : std::nullopt;
            if (!user)
                continue;
            message.sender = user->imUserId;
            message.groupId = record->providerGroupId;
            // Position 1 mentions the account and position 4 everyone. Where both tests hold, as
            // at 169, the personal mention wins.
            if (i % 7 == 1)
                message.atUserList.append(owner->imUserId);
            else if (i % 11 == 4)
                message.atUserList.append(V2TIM_AT_ALL_TAG);
            conversationId = QStringLiteral("group_") + record->providerGroupId;
        } else {
            const auto peer = world.users.byPhone(friendPhone(privateChat++));
            if (!peer)
                continue;
            // Every fifth chat the account spoke last (nothing unread).
            const bool mine = i % 5 == 2;
            message.sender = mine ? owner->imUserId : peer->imUserId;
            message.receiver = mine ? peer->imUserId : owner->imUserId;
            conversationId = QStringLiteral("c2c_") + peer->imUserId;
        }
        // Unread counts from 0 to past 99.
        const int count = i % 4 == 0 ? 1 : i % 17 == 0 ? 101 : 1 + i % 3;
        // Runs from the oldest message to the newest, each a minute apart, so the last one sent
        // has exactly the age of the conversation. Position 5 sends three messages, 15, 14 and 13
        // minutes old; position 17 sends 101. At position 68 the first test wins and one message
        // is sent.
        for (int k = count - 1; k >= 0; --k) {
            message.elements = Json::array(
                {simTextElement(QString::fromUtf8(kTexts[(i + k) % std::size(kTexts)]))});
            message.serverTimeMs = now - ageOf(i) - k * kMinute;
            im.sendMessageAs(message);
            // The mention belongs to the first message sent, the oldest. Without this, every
            // message of the conversation would repeat it.
            message.atUserList.clear();
        }
        // This pins in the IM service, by conversation id, separately from the pins saved as
        // preferences by the seed. Skipped conversations never get here.
        if (i % 29 == 0)
            im.pinConversationAs(owner->imUserId, conversationId, true);
    }
}

} // namespace orvat::standin

// A group chat's context: member profiles asked for in batches, the viewer's
// role, why the viewer may not write and when a mute runs out, the notice and
// the member search behind "@", on the fake IM client, a loopback REST
// service and the virtual clock.

#include "app/services/messages/group_access_store.h"
#include "app/stores/messages/chat_group_overrides.h"
#include "app/viewmodels/conversation/conversation_group_context.h"
#include "app/viewmodels/conversation/mention_controller.h"
#include "conversation_page_world.h"
#include "tests/support/task_probe.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// The group id 7 is also written into the served details and the expected request bodies, so it
// has to change in all of them together.
const QString kGroupPath = QStringLiteral("/api/v1/chat-groups/7");
const QString kResolvePath = QStringLiteral("/api/v1/im/user-profiles/resolve");
const QString kCandidatesPath = QStringLiteral("/api/v1/chat-groups/7/mention-candidates");

// The sender is stored as given, spaces included, so that tests can check how the code under test
// trims it.
ImMessagePtr spoken(const ImConversationKey &key, const QString &id, int minute,
                    const QString &sender, ImMessageKind kind = ImMessageKind::text)
{
    ImMessage m;
    m.providerMessageId = id;
    m.conversationKey = key;
    m.senderImUserId = sender;
    m.text = QStringLiteral("在吗");
    m.kind = kind;
    m.sentAt = minuteOf(minute);
    return makeImMessage(std::move(m));
}

// Both versions default to 1. Tests about merging set them apart, since they decide which parts of
// a profile are taken over.
nlohmann::json profileJson(const QString &id, const QString &name, const QString &role = "member",
                           qint64 profileVersion = 1, qint64 membershipVersion = 1)
{
    return {{"im_user_id", id.toStdString()},
            {"display_name", name.toStdString()},
            {"avatar_url", ("https://img.example/" + id).toStdString()},
            {"role", role.toStdString()},
            {"profile_version", profileVersion},
            {"membership_version", membershipVersion}};
}

// Reads the ids in the order they were sent. Handlers use it to answer for just those ids, and
// tests use it to measure a batch.
QStringList askedIds(const RecordedRequest &request)
{
    QStringList ids;
    const nlohmann::json body = request.jsonBody();
    for (const auto &id : body["im_user_ids"])
        ids.append(QString::fromStdString(id.get<std::string>()));
    return ids;
}

// Without a sort key the field is still sent, as an empty string.
nlohmann::json memberJson(qint64 userId, const QString &nickname, const QString &imUserId,
                          const QString &sortKey = {})
{
    return {{"user_id", userId},
            {"nickname", nickname.toStdString()},
            {"im_user_id", imUserId.toStdString()},
            {"nickname_sort_key", sortKey.toStdString()},
            {"role", "member"}};
}

class ConversationGroupContextTest : public ::testing::Test
{
protected:
    ConversationPageWorld world;

    void serveGroup(nlohmann::json detail)
    {
        world.server.on("GET", kGroupPath, FakeReply::envelope(detail));
    }
    void serveGroup() { serveGroup(groupDetailJson(7, world.group.targetId)); }
    // `Qt::ISODate` writes whole seconds, so a fraction in `until` would be lost and the mute
    // would end up to 999 ms early. Tests that count milliseconds need an end on a whole second.
    nlohmann::json mutedUntil(const QDateTime &until)
    {
        nlohmann::json detail = groupDetailJson(7, world.group.targetId);
        detail["membership"]["mute_until"] = until.toUTC().toString(Qt::ISODate).toStdString();
        return detail;
    }
    // Every id asked for is known by the name "成员<id>".
    void resolveEveryone()
    {
        world.server.on("POST", kResolvePath, [](const RecordedRequest &request) {
            nlohmann::json profiles = nlohmann::json::array();
            for (const QString &id : askedIds(request))
                profiles.push_back(profileJson(id, QStringLiteral("成员") + id));
            return FakeReply::envelope({{"profiles", profiles}});
        });
    }
    // EXPECT is used because ASSERT needs a function returning void. If loading fails, the test is
    // marked as failed but still gets its page.
    ConversationPageState &openLoaded()
    {
        ConversationPageState &page = world.openGroup();
        EXPECT_TRUE(world.settle(page));
        return page;
    }
    // `count` is the total since the server started, not the number of new requests, and more than
    // that also passes. Events are drained on each try so that the page can move on.
    bool waitForRequests(const QByteArray &method, const QString &path, int count)
    {
        return waitUntil([&] {
            drainEvents();
            return world.server.count(method, path) >= count;
        });
    }
    // Mutes have to be built from this virtual time, because the page's timers follow it and not
    // the real clock.
    QDateTime now() const { return world.clock->nowUtc(); }
};

// ---- rules without a page ----------------------------------------------------------

TEST(ConversationGroupRules, TheRestrictionNamesTheFirstReasonThatApplies)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    const auto detail = [](const QString &status, const QString &membership,
                           std::optional<QDateTime> mute = std::nullopt) {
        ChatGroupDetail d;
        d.status = status;
        d.membershipStatus = membership;
        d.viewerMuteUntil = mute;
        return d;
    };
    const QDateTime later = now.addSecs(3600);
    // The first and third rows also carry a mute until 13:00, which must not show: an ended group
    // and then a lost membership come before it. A mute counts only while its end is later than
    // `now`.
    const struct
    {
        ChatGroupDetail detail;
        std::optional<QString> reason;
    } cases[] = {
        {detail("dissolved", "active", later), QStringLiteral("群聊已解散，无法发送消息")},
        {detail("disabled", "active"), QStringLiteral("群聊已停用，无法发送消息")},
        {detail("active", "none", later), QStringLiteral("你已不在该群聊，无法发送消息")},
        {detail("active", "active", later),
         QStringLiteral("你已被禁言至 ") + formatMuteUntil(later)},
        {detail("active", "active", now), std::nullopt}, // ends now: over
        {detail("active", "active", now.addSecs(-60)), std::nullopt},
        {detail("active", "active"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.detail.status + "/" + c.detail.membershipStatus).toStdString());
        EXPECT_EQ(groupInputDisabledReasonFor(c.detail, now), c.reason);
    }
}

TEST(ConversationGroupRules, TheMuteEndReadsInLocalTimeWithAnUnpaddedYear)
{
    // Built in local time so that the expected text does not depend on the machine's zone. Seconds
    // are cut off, not rounded: 23:59:59 reads 23:59.
    const struct
    {
        QDateTime local;
        QString shown;
    } cases[] = {
        {QDateTime(QDate(2026, 3, 7), QTime(9, 0), Qt::LocalTime), "2026-03-07 09:00"},
        {QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59), Qt::LocalTime), "2099-12-31 23:59"},
        {QDateTime(QDate(987, 1, 2), QTime(0, 5), Qt::LocalTime), "987-01-02 00:05"},
    };
    for (const auto &c : cases) {
        // Given in UTC, as the service sends it.
        EXPECT_EQ(formatMuteUntil(c.local.toUTC()), c.shown);
    }
}

TEST(ConversationGroupRules, TheNoticeGetsItsPrefixOnlyWhenItLacksIt)
{
    // A prefix that is already there keeps its full-width colon, while an added one has a plain
    // colon and a space. Spaces are trimmed first, so a notice of nothing but whitespace counts as
    // empty.
    const struct
    {
        QString notice;
        QString shown;
    } cases[] = {
        {QStringLiteral("最新公告：周六八点集合"), QStringLiteral("最新公告：周六八点集合")},
        {QStringLiteral("周六八点集合"), QStringLiteral("最新公告: 周六八点集合")},
        {QStringLiteral("  周六  "), QStringLiteral("最新公告: 周六")},
        {QString(), QStringLiteral("暂无群公告")},
        {QStringLiteral(" \n\t "), QStringLiteral("暂无群公告")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(groupNoticeBannerText(c.notice), c.shown) << c.notice.toStdString();
}

TEST(ConversationGroupRules, NameAndAvatarFollowTheProfileVersionAndTheRoleTheMembershipVersion)
{
    // The copy already held has profile version 5 and membership version 2; each row below is
    // merged into this same copy.
    GroupMessageUserProfile held{QStringLiteral("u1"),
                                 QStringLiteral("新名字"),
                                 QStringLiteral("https://a/new"),
                                 GroupMessageRole::member,
                                 5,
                                 2};
    // In the first row 4 is below 5, so name and avatar stay, but 3 is above 2, so the role
    // becomes admin: versions 5 and 3. The second row is the reverse and ends at 6 and 2. With
    // equal versions the fresh copy wins, even where its avatar is empty and its role absent.
    const struct
    {
        const char *what;
        GroupMessageUserProfile fresh;
        GroupMessageUserProfile merged;
    } cases[] = {
        {"an older profile with a newer membership",
         {QStringLiteral("u1"), QStringLiteral("旧名字"), QStringLiteral("https://a/old"),
          GroupMessageRole::admin, 4, 3},
         {QStringLiteral("u1"), QStringLiteral("新名字"), QStringLiteral("https://a/new"),
          GroupMessageRole::admin, 5, 3}},
        {"a newer profile with an older membership",
         {QStringLiteral("u1"), QStringLiteral("更新的名字"), QStringLiteral("https://a/newer"),
          GroupMessageRole::owner, 6, 1},
         {QStringLiteral("u1"), QStringLiteral("更新的名字"), QStringLiteral("https://a/newer"),
          GroupMessageRole::member, 6, 2}},
        {"the same versions again",
         {QStringLiteral("u1"), QStringLiteral("同版本"), QString(), std::nullopt, 5, 2},
         {QStringLiteral("u1"), QStringLiteral("同版本"), QString(), std::nullopt, 5, 2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergeGroupMessageProfile(held, c.fresh), c.merged) << c.what;
}

TEST(ConversationGroupRules, RecentSpeakersComeFirstThenNamesStartingWithTheKeywordThenSortKeys)
{
    const auto member = [](const QString &name, const QString &im, const QString &key = {}) {
        ChatGroupMember m;
        m.nickname = name;
        m.imUserId = im;
        m.nicknameSortKey = key;
        return m;
    };
    // Bob and Zed lead in the order of the recent list although neither starts with "A". Abby and
    // amy follow, as case is ignored. 阿北 has the key "abei", but its name does not start with "A",
    // so it comes behind them and is placed before "xiaoan" by key.
    const QList<ChatGroupMember> members = {
        member(QStringLiteral("Zed"), QStringLiteral("z")),
        member(QStringLiteral("小安"), QStringLiteral("an"), QStringLiteral("xiaoan")),
        member(QStringLiteral("Abby"), QStringLiteral("ab")),
        member(QStringLiteral("阿北"), QStringLiteral("bei"), QStringLiteral("abei")),
        member(QStringLiteral("amy"), QStringLiteral("amy")),
        member(QStringLiteral("Bob"), QStringLiteral("bob")),
    };
    QStringList names;
    for (const ChatGroupMember &m : sortMentionCandidates(
             members, QStringLiteral("A"), {QStringLiteral("bob"), QStringLiteral("z")}))
        names.append(m.nickname);
    EXPECT_EQ(names, (QStringList{"Bob", "Zed", "Abby", "amy", "阿北", "小安"}));

    // Listed oldest first and read from the end: the blank sender is skipped, z comes from message
    // 3, bob from 2, and " z " is z again once trimmed. The limit counts messages, not speakers:
    // the newest two are the blank one and z's, so bob is missing.
    const QList<ImMessagePtr> messages = {
        spoken({ImConversationKind::group, "g"}, "1", 1, " z "),
        spoken({ImConversationKind::group, "g"}, "2", 2, "bob"),
        spoken({ImConversationKind::group, "g"}, "3", 3, "z"),
        spoken({ImConversationKind::group, "g"}, "4", 4, ""),
    };
    EXPECT_EQ(recentSpeakers(messages), (QStringList{"z", "bob"}));
    EXPECT_EQ(recentSpeakers(messages, 2), (QStringList{"z"}));
}

// ---- member profiles ----------------------------------------------------------------

TEST_F(ConversationGroupContextTest, ManyNewSendersAreResolvedInBatchesOfFifty)
{
    serveGroup();
    resolveEveryone();
    // 120 different senders, all within minutes 0 to 49, so the two extra messages at 55 and 56
    // are the latest.
    for (int i = 0; i < 120; ++i) {
        world.fake->messages.append(spoken(world.group, QStringLiteral("m%1").arg(i), i % 50,
                                           QStringLiteral("u%1").arg(i)));
    }
    // A system line and a sender already seen ask for nobody new.
    world.fake->messages.append(
        spoken(world.group, "sys", 55, QStringLiteral("admin"), ImMessageKind::system));
    // Trimmed, this is u0 again, so the number of profiles waited for below stays at 120.
    world.fake->messages.append(spoken(world.group, "again", 56, QStringLiteral(" u0 ")));
    ConversationPageState &page = openLoaded();
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return page.groupContext().memberProfiles().size() == 120;
    })) << page.groupContext().memberProfiles().size()
        << " profiles, " << world.server.count("POST", kResolvePath) << " asked, "
        << page.messages().size() << " listed";

    // 120 ids make batches of 50, 50 and 20. Had "admin" or a second u0 been asked for, the last
    // batch would be larger.
    const QList<RecordedRequest> asked = world.server.requestsTo("POST", kResolvePath);
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(askedIds(asked[0]).size(), 50);
    EXPECT_EQ(askedIds(asked[1]).size(), 50);
    EXPECT_EQ(askedIds(asked[2]).size(), 20);
    EXPECT_EQ(asked[0].jsonBody()["chat_group_id"], "7");
    EXPECT_EQ(asked[0].jsonBody()["provider_group_id"], world.group.targetId.toStdString());
    EXPECT_FALSE(askedIds(asked[2]).contains(QStringLiteral("admin")));
    EXPECT_EQ(page.groupContext().memberProfiles().value("u7").displayName,
              QStringLiteral("成员u7"));

    // Known senders are not asked for again.
    runTask(page.groupContext().resolveProfiles({spoken(world.group, "x", 90, "u3")}));
    EXPECT_EQ(world.server.count("POST", kResolvePath), 3);
}

TEST_F(ConversationGroupContextTest, AnIdNeverResolvedIsAskedThreeTimesThenOnlyWhenForced)
{
    serveGroup();
    // Answers for everyone but "ghost", which is named as unresolved in each reply, so a lookup
    // for it succeeds as a request and still brings no profile.
    world.server.on("POST", kResolvePath, [](const RecordedRequest &request) {
        nlohmann::json profiles = nlohmann::json::array();
        for (const QString &id : askedIds(request)) {
            if (id != QLatin1String("ghost"))
                profiles.push_back(profileJson(id, id));
        }
        return FakeReply::envelope({{"profiles", profiles}, {"unresolved_im_user_ids", {"ghost"}}});
    });
    ConversationPageState &page = openLoaded();
    ConversationGroupContext &context = page.groupContext();
    const QList<ImMessagePtr> ghost = {spoken(world.group, "g1", 1, "ghost")};

    // A reply without the profile counts as a failure. Failures one and two leave the id open for
    // another try, and the third settles it.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        runTask(context.resolveProfiles(ghost));
        EXPECT_EQ(context.profileFailures("ghost"), attempt);
        EXPECT_EQ(context.isProfileSettled("ghost"), attempt == 3);
    }
    // Settled ids are skipped, so the request count stays at the three made in the loop.
    runTask(context.resolveProfiles(ghost));
    EXPECT_EQ(world.server.count("POST", kResolvePath), 3);

    // Forcing passes over the limit and asks a fourth time, but a reply without a profile still
    // adds nothing.
    runTask(context.resolveProfiles(ghost, std::nullopt, true));
    EXPECT_EQ(world.server.count("POST", kResolvePath), 4);
    EXPECT_FALSE(context.memberProfiles().contains("ghost"));
}

TEST_F(ConversationGroupContextTest, FailedLookupsCountTooAndAForcedOneDropsTheHeldProfile)
{
    serveGroup();
    ConversationPageState &page = openLoaded();
    ConversationGroupContext &context = page.groupContext();
    const QList<ImMessagePtr> lin = {spoken(world.group, "l1", 1, "lin")};
    // Queued for one request, so it answers the first lookup alone; the failing reply set up
    // further down answers the ones after it.
    world.server.enqueue("POST", kResolvePath,
                         FakeReply::envelope({{"profiles", {profileJson("lin", "林")}}}));
    runTask(context.resolveProfiles(lin));
    ASSERT_TRUE(context.memberProfiles().contains("lin"));

    // A plain lookup that fails keeps what is shown; a forced one drops it.
    world.server.on("POST", kResolvePath, FakeReply::envelope(nullptr, 50001, "忙", 500));
    runTask(context.resolveProfiles(lin));
    EXPECT_EQ(world.server.count("POST", kResolvePath), 1); // settled: not asked
    // The profile is removed as the forced lookup fails, and that failure is number one. The id is
    // open again, so plain lookups may ask for it once more.
    runTask(context.resolveProfiles(lin, std::nullopt, true));
    EXPECT_FALSE(context.memberProfiles().contains("lin"));
    EXPECT_EQ(context.profileFailures("lin"), 1);
    EXPECT_FALSE(context.isProfileSettled("lin"));

    // Two plain failures take the count from 1 to 3 and settle the id, so the lookup after them
    // sends nothing. The total of four requests is one success, one forced failure and these two.
    runTask(context.resolveProfiles(lin));
    runTask(context.resolveProfiles(lin));
    EXPECT_EQ(context.profileFailures("lin"), 3);
    EXPECT_TRUE(context.isProfileSettled("lin"));
    runTask(context.resolveProfiles(lin));
    EXPECT_EQ(world.server.count("POST", kResolvePath), 4);
}

TEST_F(ConversationGroupContextTest, TheNewestRequestForAnIdWinsOverAnOlderAnswerArrivingLate)
{
    serveGroup();
    ConversationPageState &page = openLoaded();
    ConversationGroupContext &context = page.groupContext();
    const QList<ImMessagePtr> lin = {spoken(world.group, "l1", 1, "lin")};

    // The held reply keeps the first lookup open while a second one overtakes it.
    world.server.enqueue("POST", kResolvePath, FakeReply::held());
    TaskProbe<void> first(context.resolveProfiles(lin));
    ASSERT_TRUE(waitForRequests("POST", kResolvePath, 1));
    // Pending: an ordinary lookup does not ask again, a forced one does.
    runTask(context.resolveProfiles(lin));
    EXPECT_EQ(world.server.count("POST", kResolvePath), 1);
    world.server.enqueue(
        "POST", kResolvePath,
        FakeReply::envelope({{"profiles", {profileJson("lin", "林二", "admin", 2, 2)}}}));
    runTask(context.resolveProfiles(lin, std::nullopt, true));
    EXPECT_EQ(context.memberProfiles().value("lin").displayName, QStringLiteral("林二"));

    // The first answer says nobody is there; it no longer counts.
    world.server.release(FakeReply::envelope({{"unresolved_im_user_ids", {"lin"}}}));
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return first.done();
    }));
    // Had the late answer counted, the profile would be gone or a failure recorded. Role admin and
    // zero failures show that neither happened.
    EXPECT_EQ(context.memberProfiles().value("lin").role, GroupMessageRole::admin);
    EXPECT_EQ(context.profileFailures("lin"), 0);
}

TEST_F(ConversationGroupContextTest, AnOlderProfileKeepsTheNameButANewerMembershipChangesTheRole)
{
    serveGroup();
    ConversationPageState &page = openLoaded();
    ConversationGroupContext &context = page.groupContext();
    const QList<ImMessagePtr> lin = {spoken(world.group, "l1", 1, "lin")};
    // The two replies are used in this order: first versions 5 and 1, then 4 and 2, so the second
    // is older as a profile and newer as a membership.
    world.server.enqueue(
        "POST", kResolvePath,
        FakeReply::envelope({{"profiles", {profileJson("lin", "林", "member", 5, 1)}}}));
    world.server.enqueue(
        "POST", kResolvePath,
        FakeReply::envelope({{"profiles", {profileJson("lin", "旧林", "admin", 4, 2)}}}));
    // The first lookup settles "lin", so the second has to be forced to reach the server at all.
    runTask(context.resolveProfiles(lin));
    runTask(context.resolveProfiles(lin, std::nullopt, true));
    const GroupMessageUserProfile held = context.memberProfiles().value("lin");
    EXPECT_EQ(held.displayName, QStringLiteral("林"));
    EXPECT_EQ(held.avatarUrl, QStringLiteral("https://img.example/lin"));
    EXPECT_EQ(held.role, GroupMessageRole::admin);
    EXPECT_EQ(held.profileVersion, 5);
    EXPECT_EQ(held.membershipVersion, 2);
}

TEST_F(ConversationGroupContextTest, ANewMessageAsksForItsSenderAndAnotherAccountsAnswerIsDropped)
{
    serveGroup();
    resolveEveryone();
    ConversationPageState &page = openLoaded();
    // The test does not call `resolveProfiles` here; the incoming message has to start the lookup
    // through the page.
    world.fake->emitEvent(ImMessageReceived{spoken(world.group, "n1", 5, "newcomer")});
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return page.groupContext().memberProfiles().contains("newcomer");
    }));

    // Asked under a session generation that is no longer current.
    runTask(page.groupContext().resolveProfiles({spoken(world.group, "n2", 6, "late")}, -5));
    // Nothing is stored and the id is not settled, although the server would have had a profile
    // for it.
    EXPECT_FALSE(page.groupContext().memberProfiles().contains("late"));
    EXPECT_FALSE(page.groupContext().isProfileSettled("late"));
}

// ---- role, restriction and mute ---------------------------------------------------------

TEST_F(ConversationGroupContextTest, TheViewerRoleComesFromTheDetailOrAFreshCreationReceipt)
{
    // Each round serves another role and opens a new page on the same world. The last round leaves
    // "member" as the served role, which the end of this test relies on.
    for (const char *role : {"owner", "admin", "member"}) {
        nlohmann::json detail = groupDetailJson(7, world.group.targetId);
        detail["membership"]["role"] = role;
        serveGroup(detail);
        ConversationPageState &page = openLoaded();
        EXPECT_EQ(page.viewerGroupRole(), tryParseGroupMessageRole(QString::fromLatin1(role)))
            << role;
    }

    // Just created here: no detail asked for, the viewer owns it.
    const int asked = world.server.count("GET", kGroupPath);
    ConversationPageArgs args;
    args.conversation = world.group;
    args.chatGroupId = 7;
    const SessionIdentity identity = world.container().read(sessionIdentityProvider);
    // Made from the live session's user and generation, the group's two ids and the current
    // virtual time, so that it fits the page being opened.
    args.createdGroupReceipt =
        CreatedGroupConversationReceipt{identity.userId.value_or(QString()), identity.generation, 7,
                                        world.group.targetId, world.clock->nowUtc()};
    ConversationPageState &created = world.open(args);
    ASSERT_TRUE(world.settle(created));
    // The unchanged count and the missing detail show that the role below comes from the receipt.
    EXPECT_EQ(world.server.count("GET", kGroupPath), asked);
    EXPECT_FALSE(created.groupDetail().has_value());
    EXPECT_EQ(created.viewerGroupRole(), GroupMessageRole::owner);

    // A receipt of another group proves nothing.
    args.createdGroupReceipt->chatGroupId = 8;
    // The receipt now names group 8 while the page is still for 7, so the role is the "member" of
    // the served detail and not owner.
    ConversationPageState &other = world.open(args);
    ASSERT_TRUE(world.settle(other));
    EXPECT_EQ(other.viewerGroupRole(), GroupMessageRole::member);
}

TEST_F(ConversationGroupContextTest, AMuteToAFullHourShowsItsEndAndLiftsOneHundredMsAfterIt)
{
    // The next full hour of local time, at least ten minutes ahead.
    QDateTime local = now().toLocalTime().addSecs(600);
    // Cuts back to the hour and adds one: at 10:55 the ten minutes give 11:05, then 11:00, then
    // 12:00. Without the ten minutes the end would be 11:00, only five minutes ahead. Seconds
    // become zero, so the served text loses nothing.
    local.setTime(QTime(local.time().hour(), 0));
    local = local.addSecs(3600);
    serveGroup(mutedUntil(local));
    ConversationPageState &page = openLoaded();
    const QString reason = page.disabledReason().value_or(QString());
    EXPECT_TRUE(reason.startsWith(QStringLiteral("你已被禁言至 "))) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QStringLiteral(":00"))) << reason.toStdString();
    EXPECT_EQ(reason, QStringLiteral("你已被禁言至 ") + formatMuteUntil(local.toUTC()));
    EXPECT_FALSE(page.composerEnabled());

    // Created after loading, so it counts just the signals sent while the clock moves.
    QSignalSpy changed(&page, &ConversationPageState::changed);
    // Stops 99 ms after the end of the mute, one short of the timer, which therefore has to be
    // still pending.
    world.advance(std::chrono::milliseconds(now().msecsTo(local)) + 99ms);
    drainEvents();
    EXPECT_TRUE(page.groupContext().muteExpiryPending());
    world.advance(1ms);
    drainEvents();
    EXPECT_FALSE(page.groupContext().muteExpiryPending());
    EXPECT_EQ(page.disabledReason(), std::nullopt);
    EXPECT_TRUE(page.composerEnabled());
    EXPECT_GE(changed.count(), 1); // nothing else happened: the timer rebuilt the page
}

TEST_F(ConversationGroupContextTest, LongMutesAreWaitedOutInStepsATimerCanTakeAndEndOnTime)
{
    // A timer's interval is an int of milliseconds, so one wait can last at most 2147483647 ms, a
    // little under 25 days.
    constexpr std::chrono::milliseconds longest{std::numeric_limits<int>::max()};
    {
        SCOPED_TRACE("thirty days");
        const QDateTime until = now().addDays(30);
        serveGroup(mutedUntil(until));
        ConversationPageState &page = openLoaded();
        const ConversationGroupContext &context = page.groupContext();
        ASSERT_TRUE(page.disabledReason().has_value());
        EXPECT_EQ(context.muteTimerStep(), longest);

        // The first step runs out with the mute still on, so the timer must start again for what
        // is left.
        world.advance(longest);
        drainEvents();
        ASSERT_TRUE(page.disabledReason().has_value());
        ASSERT_TRUE(context.muteExpiryPending());
        // Thirty days are 2592000000 ms; less the first step that leaves 444516353, and with the
        // extra 100 ms the second step is 444516453 ms.
        const auto rest = std::chrono::milliseconds(now().msecsTo(until)) + 100ms;
        EXPECT_EQ(context.muteTimerStep(), rest);

        // Leaves 101 ms until the timer, which is 1 ms before the mute itself ends, so the
        // restriction must still show.
        world.advance(rest - 101ms);
        drainEvents();
        EXPECT_TRUE(page.disabledReason().has_value());
        // The page learns of the end from this timer alone, 100 ms after it.
        world.advance(100ms);
        drainEvents();
        EXPECT_TRUE(context.muteExpiryPending());
        world.advance(1ms);
        drainEvents();
        EXPECT_EQ(page.disabledReason(), std::nullopt);
        EXPECT_FALSE(context.muteExpiryPending());
        // Closes this page before the next block moves the clock again. `page` and `context` must
        // not be used after this.
        world.pages.clear();
    }
    {
        SCOPED_TRACE("until 2099");
        // The end is more than two full steps away, so after the first one the timer has to take
        // the longest step again.
        serveGroup(mutedUntil(QDateTime(QDate(2099, 1, 1), QTime(0, 0), Qt::UTC)));
        ConversationPageState &page = openLoaded();
        EXPECT_EQ(page.groupContext().muteTimerStep(), longest);
        world.advance(longest);
        drainEvents();
        EXPECT_TRUE(page.disabledReason().has_value());
        EXPECT_TRUE(page.groupContext().muteExpiryPending());
        EXPECT_EQ(page.groupContext().muteTimerStep(), longest);
    }
}

TEST_F(ConversationGroupContextTest, AGroupThatEndedHereNamesTheEndBeforeItsRecord)
{
    nlohmann::json detail = groupDetailJson(7, world.group.targetId);
    serveGroup(detail);
    ConversationPageState &page = openLoaded();
    EXPECT_EQ(page.disabledReason(), std::nullopt);
    // Ends the group in the local store while the served detail still calls it active, so the
    // reason below can come only from that store.
    world.container().read(groupAccessProvider.notifier()).end(world.group.targetId, true);
    drainEvents();
    EXPECT_EQ(page.groupContext().inputDisabledReason(),
              QStringLiteral("群聊已解散，无法继续查看或发送消息"));
}

TEST_F(ConversationGroupContextTest, TheNoticeIsTheLocalOverrideFirstAndHiddenWithoutADetail)
{
    world.server.on("GET", kGroupPath, FakeReply::held());
    // `openLoaded` cannot be used here: the page does not settle while its detail is held, and
    // that is the moment in which the notice must be absent.
    ConversationPageState &page = world.openGroup();
    ASSERT_TRUE(waitForRequests("GET", kGroupPath, 1));
    EXPECT_EQ(page.groupContext().noticeText(), std::nullopt);
    nlohmann::json detail = groupDetailJson(7, world.group.targetId);
    detail["pinned_notice"] = "周六八点集合";
    world.server.release(FakeReply::envelope(detail));
    ASSERT_TRUE(world.settle(page));
    EXPECT_EQ(page.groupContext().noticeText(), QStringLiteral("最新公告: 周六八点集合"));

    // A copy of the loaded detail with another notice goes into the override store; the page's own
    // detail keeps the old one, so the new text shows that the override wins.
    ChatGroupDetail changed = *page.groupDetail();
    changed.pinnedNotice = QStringLiteral("最新公告 改到周日");
    world.container().read(chatGroupNoticeOverridesProvider.notifier()).cache(changed);
    // The text already starts with 最新公告, so no prefix is added even though a space follows it and
    // not a colon.
    EXPECT_EQ(page.groupContext().noticeText(), QStringLiteral("最新公告 改到周日"));
}

// ---- mention search -----------------------------------------------------------------------

class ConversationMentionSearchTest : public ConversationGroupContextTest
{
protected:
    ConversationMentionController text;
    // Points to a page owned by `world`; it is set in `SetUp` and valid while `world.pages` keeps
    // that page.
    ConversationPageState *page = nullptr;

    // The replies and messages are in place before the page opens because loading reads them.
    // im-cy speaks after im-bo, which gives the order of recent speakers that the tests expect.
    void SetUp() override
    {
        serveGroup();
        world.server.on("GET", kCandidatesPath, FakeReply::envelope({{"items", members()}}));
        world.fake->messages = {spoken(world.group, "m1", 1, "im-bo"),
                                spoken(world.group, "m2", 2, "im-cy")};
        page = &openLoaded();
        page->groupContext().setMentionController(&text);
    }
    // The fourth member's IM id is nothing but spaces, so it cannot be mentioned and three
    // candidates are left of four.
    static nlohmann::json members()
    {
        return {memberJson(1, QStringLiteral("阿安"), "im-an", "aan"),
                memberJson(2, QStringLiteral("博"), "im-bo", "bo"),
                memberJson(3, QStringLiteral("晨阳"), "im-cy", "chenyang"),
                memberJson(4, QStringLiteral("无号"), "  ")};
    }
    // Draining lets the page react to the text, but the virtual clock does not move, so a search
    // that waits for its delay stays unsent.
    void type(const QString &value)
    {
        text.setText(value);
        drainEvents();
    }
    const ConversationMentionSearch &search() const { return page->groupContext().mentionSearch(); }
    int searches() const { return world.server.count("GET", kCandidatesPath); }
    // `loading` is already true during the delay before a request, so this does not pass too early
    // for a search that was scheduled but not yet sent.
    bool waitForCandidates()
    {
        return waitUntil([&] {
            drainEvents();
            return !search().loading;
        });
    }
};

TEST_F(ConversationMentionSearchTest, TheAtSignAloneSearchesAtOnceAndTheLastSpeakerComesFirst)
{
    type(QStringLiteral("你好 @"));
    EXPECT_EQ(search().keyword, QString());
    // The virtual clock stands still: only a search without a wait is read.
    // (On a quick machine its answer may already be in, so `loading` is not asked.)
    ASSERT_TRUE(waitForCandidates());
    EXPECT_EQ(searches(), 1);
    // An empty keyword is left out of the query altogether and not sent as an empty value.
    EXPECT_FALSE(world.server.requestsTo("GET", kCandidatesPath)[0].query.hasQueryItem("keyword"));
    QStringList names;
    for (const ConversationMentionCandidate &c : page->groupContext().mentionCandidates())
        names.append(c.nickname);
    // Latest speaker first, then the other speaker, then the rest; no IM id, no row.
    EXPECT_EQ(names, (QStringList{"晨阳", "博", "阿安"}));
}

TEST_F(ConversationMentionSearchTest,
       QuickTypingSearchesOnceAfterTheLastChangeAndNotAgainForTheSameKeyword)
{
    // Each change starts the 180 ms wait afresh. The last one falls at 200 ms, so nothing is sent
    // at 379 and the search goes out at 380; a wait counted from "@a" would have ended at 180.
    type(QStringLiteral("@a"));
    world.advance(100ms);
    type(QStringLiteral("@ab"));
    world.advance(100ms);
    type(QStringLiteral("@abc"));
    world.advance(179ms);
    drainEvents();
    EXPECT_EQ(searches(), 0);
    EXPECT_TRUE(search().loading);
    world.advance(1ms);
    ASSERT_TRUE(waitForCandidates());
    ASSERT_EQ(searches(), 1);
    EXPECT_EQ(world.server.requestsTo("GET", kCandidatesPath)[0].query.queryItemValue("keyword"),
              QStringLiteral("abc"));

    // The caret moving inside the same query, or the same text again: no search.
    TextEditingValue value = text.value();
    value.selection = TextSelection::collapsed(value.text.size());
    text.setValue(value);
    type(QStringLiteral("@abc"));
    world.advance(1s);
    drainEvents();
    EXPECT_EQ(searches(), 1);

    // Leaving the query hides the panel and drops a search still waiting.
    type(QStringLiteral("@abcd"));
    type(QStringLiteral("done"));
    EXPECT_TRUE(search().isIdle());
    // A second is well past the 180 ms wait, so a search that had not been dropped would show up
    // as a second request.
    world.advance(1s);
    drainEvents();
    EXPECT_EQ(searches(), 1);
}

TEST_F(ConversationMentionSearchTest, AFailedSearchOffersARetryAndAnOlderAnswerIsDropped)
{
    // Queued once, ahead of the standing reply from `SetUp`, so the first search fails and the
    // retry gets the members.
    world.server.enqueue("GET", kCandidatesPath, FakeReply::envelope(nullptr, 50001, "忙", 500));
    type(QStringLiteral("@"));
    ASSERT_TRUE(waitForCandidates());
    EXPECT_EQ(search().error, QStringLiteral("成员加载失败"));
    EXPECT_EQ(search().keyword, QString());

    // The retry needs no new text: it searches again for the query that is still open.
    page->groupContext().scheduleMentionSearch();
    ASSERT_TRUE(waitForCandidates());
    EXPECT_EQ(search().error, std::nullopt);
    EXPECT_EQ(search().candidates.size(), 3);

    // An answer to a search the user already typed past never shows.
    world.server.enqueue("GET", kCandidatesPath, FakeReply::held());
    world.server.enqueue("GET", kCandidatesPath, FakeReply::held());
    // Both searches pass their delay and are sent, so two replies are open at once and the answer
    // to "@x" is already out of date.
    type(QStringLiteral("@x"));
    world.advance(180ms);
    type(QStringLiteral("@xy"));
    world.advance(180ms);
    // Four in all: the failed search, its retry, "x" and "xy".
    ASSERT_TRUE(waitForRequests("GET", kCandidatesPath, 4));
    // Held requests are answered oldest first, so this goes to "x" and the next release to "xy".
    // Three candidates, not the single old one, show which answer was kept.
    world.server.release("GET", kCandidatesPath,
                         FakeReply::envelope({{"items", {memberJson(9, "旧答案", "im-old")}}}));
    world.server.release("GET", kCandidatesPath, FakeReply::envelope({{"items", members()}}));
    ASSERT_TRUE(waitForCandidates());
    EXPECT_EQ(search().keyword, QStringLiteral("xy"));
    EXPECT_EQ(search().candidates.size(), 3);
}

TEST_F(ConversationMentionSearchTest, PickingAMemberInsertsTheMentionAndClosesThePanel)
{
    type(QStringLiteral("hi @晨"));
    world.advance(180ms);
    ASSERT_TRUE(waitForCandidates());
    const QList<ConversationMentionCandidate> shown = page->groupContext().mentionCandidates();
    ASSERT_FALSE(shown.isEmpty());
    // 晨阳 leads on both counts, as the latest speaker and as a name that starts with the keyword.
    EXPECT_EQ(shown.first().nickname, QStringLiteral("晨阳"));
    // Replaces the typed "@晨" with the full name and a space and keeps "hi " before it. The
    // mention also records the IM id, which the text alone does not hold.
    page->groupContext().selectMention(shown.first());
    EXPECT_EQ(text.text(), QStringLiteral("hi @晨阳 "));
    ASSERT_EQ(text.mentions().size(), 1);
    EXPECT_EQ(text.mentions().first().imUserId, QStringLiteral("im-cy"));
    EXPECT_TRUE(search().isIdle());
}

TEST_F(ConversationMentionSearchTest, APrivateChatNeverSearches)
{
    ConversationPageState &peer = world.openPeer();
    world.setGuardsReady(true);
    ASSERT_TRUE(world.settle(peer));
    // The fixture's `text` is attached to the group page, so the private chat gets a controller of
    // its own.
    ConversationMentionController other;
    peer.groupContext().setMentionController(&other);
    other.setText(QStringLiteral("@"));
    drainEvents();
    EXPECT_TRUE(peer.groupContext().mentionSearch().isIdle());
    // Counts the requests for the group's candidates from both pages; nothing was typed in the
    // group page either, so zero is exact.
    EXPECT_EQ(searches(), 0);
}

} // namespace

// ---- screen-capture reporting -----------------------------------------------------------

namespace {

const QString kCapturePath = QStringLiteral("/api/v1/chat-groups/7/capture-context");

// Adds the capture context to the group fixture. Preparation begins when the page's route becomes
// current, so tests open the page first, call `setRouteCurrent(true)` and then wait with
// `settleCapture`.
class ConversationGroupCaptureTest : public ConversationGroupContextTest
{
protected:
    nlohmann::json captureContext() const
    {
        return {{"enabled", true},
                {"chat_group_id", "7"},
                {"provider_group_id", world.group.targetId.toStdString()},
                {"membership_id", "membership-1"},
                {"im_group_binding_id", "binding-1"},
                {"trusted_sender_accounts", {"svc_capture"}}};
    }
    int contextRequests() const { return world.server.count("GET", kCapturePath); }
    int historyLoads() const { return world.fake->count(QStringLiteral("loadMessages")); }
    // Both conditions are needed: `capturePreparing` is also false before a preparation has begun,
    // and a request that has arrived says nothing about whether its answer has been handled.
    // `requests` is a total since the world was built.
    bool settleCapture(ConversationPageState &page, int requests)
    {
        return waitUntil([&] {
            drainEvents();
            return contextRequests() >= requests && !page.groupContext().capturePreparing();
        });
    }
};

TEST_F(ConversationGroupCaptureTest, APreparationWithoutAContextIsRetriedAfterOneTwoAndFourSeconds)
{
    serveGroup();
    world.server.on("GET", kCapturePath, FakeReply::envelope(nullptr, 40301, "未开启", 403));
    ConversationPageState &page = openLoaded();
    page.setRouteCurrent(true);
    ASSERT_TRUE(settleCapture(page, 1));
    const ConversationGroupContext &capture = page.groupContext();
    EXPECT_FALSE(capture.captureContextPrepared());
    // The retry is counted when it is scheduled, not when it runs, so one failure already gives 1.
    EXPECT_EQ(capture.captureRetries(), 1);

    // Each wait runs from the failure before it. With the first attempt that makes four requests,
    // and the fourth failure schedules no more, so the count of retries stays at 3.
    const std::chrono::milliseconds delays[] = {1s, 2s, 4s};
    int expected = 1;
    for (const auto delay : delays) {
        world.advance(delay - 1ms);
        drainEvents();
        EXPECT_EQ(contextRequests(), expected) << delay.count();
        world.advance(1ms);
        ++expected;
        ASSERT_TRUE(settleCapture(page, expected)) << delay.count();
    }
    EXPECT_EQ(capture.captureRetries(), 3);
    EXPECT_FALSE(capture.captureRetryPending());
    // Far longer than the longest delay, so a fourth retry would have been sent by now.
    world.advance(60s);
    drainEvents();
    EXPECT_EQ(contextRequests(), 4);

    // Recovery starts the count afresh and asks again.
    world.server.on("GET", kCapturePath, FakeReply::envelope(captureContext()));
    runTask(page.refreshAfterRecovery());
    ASSERT_TRUE(settleCapture(page, 5));
    EXPECT_TRUE(capture.captureContextPrepared());
    EXPECT_EQ(capture.captureRetries(), 0);
}

TEST_F(ConversationGroupCaptureTest, AFirstContextReadsTheHistoryAgainAndIsNotAskedForTwice)
{
    serveGroup();
    world.server.on("GET", kCapturePath, FakeReply::envelope(captureContext()));
    ConversationPageState &page = openLoaded();
    // Loading the page reads the history too, so the further read is measured against this number.
    const int loadsBefore = historyLoads();
    page.setRouteCurrent(true);
    ASSERT_TRUE(settleCapture(page, 1));
    EXPECT_TRUE(page.groupContext().captureContextPrepared());
    EXPECT_FALSE(page.groupContext().captureSurfaceId().isEmpty());
    // The extra read follows the context without being asked for by the test, so it has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] {
        drainEvents();
        return historyLoads() == loadsBefore + 1;
    }));
    EXPECT_EQ(world.client->loadLimits.last(), 100);

    // Covered and shown again: prepared already, nothing asked.
    page.setRouteCurrent(false);
    page.setRouteCurrent(true);
    drainEvents();
    EXPECT_EQ(contextRequests(), 1);
}

TEST_F(ConversationGroupCaptureTest, NothingIsPreparedWhileTheChatIsCoveredOrThePageHasGone)
{
    serveGroup();
    world.server.on("GET", kCapturePath, FakeReply::envelope(nullptr, 40301, "未开启", 403));
    ConversationPageState &page = openLoaded();
    page.setRouteCurrent(true);
    ASSERT_TRUE(settleCapture(page, 1));
    // A retry that falls due while another route covers the chat does nothing.
    page.setRouteCurrent(false);
    // The retry after the first failure falls due exactly now, while the route is covered, and
    // must send nothing.
    world.advance(1s);
    drainEvents();
    EXPECT_EQ(contextRequests(), 1);

    // Being shown again starts a preparation at once: the clock does not move before the second
    // request arrives.
    page.setRouteCurrent(true);
    ASSERT_TRUE(settleCapture(page, 2));
    // The second failure has left another retry waiting when the page goes. Ten seconds are longer
    // than any of the delays, so a retry that outlived the page would be seen, and `page` must not
    // be used from here on.
    world.pages.clear();
    world.advance(10s);
    drainEvents();
    EXPECT_EQ(contextRequests(), 2);
}

} // namespace

/*
 * Exercises a home page cache that keeps one JSON entry per account in the preferences. Tests
 * either go through the store or plant raw JSON under the key of account 42, then check both what
 * a read returns and whether the key is still there, because a refused entry is also deleted. A
 * virtual clock stamps and ages the entries, so expiry needs no waiting. The last test puts the
 * store behind a session and checks that changes of account clear the entry left behind.
 */
#include "app/api/home/home_content_cache_store.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "framework/json/json.h"
#include "framework/time/iso_date_time.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Fills each list with one item, apart from the categories, which have two. Optional fields are
// partly set and partly empty, so a round trip covers both null and real values. Fields the post
// leaves alone, such as commentCount and verified, show their defaults in the expected JSON.
HomeContent sampleContent()
{
    HomeContent content;
    content.categories = {HomeCategory::recommend(), {q("food"), q("美食")}};
    content.banners = {
        {1, q("创作者"), q("https://img/b1.png"), q("creator"), std::nullopt, 7, std::nullopt}};
    content.categoryOperations = {
        {2, q("活动"), q("https://img/o.png"), q("activity"), q("https://x/"), std::nullopt, 1}};
    content.featuredCreators = {
        {7, q("小林"), q("A · B"), q("简介"), q("https://img/a.png"), 10, true, false}};
    HomePost post;
    post.id = 5;
    post.creatorId = 7;
    post.creatorName = q("小林");
    post.joinedLabel = q("3分钟前");
    post.title = q("标题");
    post.content = q("摘要");
    post.avatarUrl = q("https://img/a.png");
    post.coverUrl = q("https://img/c.png");
    post.authorId = 70;
    post.publishedAt = q("2026-01-01T00:00:00.000Z");
    post.likeCount = 12;
    post.isBookmarked = true;
    content.newCreatorPosts = {post};
    return content;
}

// Declaration order matters: preferences is built from the engine's messenger, and the store from
// preferences and the clock. Tests keep hold of preferences and clock to look at, or change, what
// the store works with.
class HomeContentCacheStoreTest : public ::testing::Test
{
protected:
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<SharedPreferencesHomeContentCacheStore> store =
        std::make_shared<SharedPreferencesHomeContentCacheStore>(preferences, clock);
    // Spelled out rather than taken from entryKey(), so a change of the stored key format makes
    // these tests fail.
    const QString key42 = q("orvat_home_content_cache_v1_42");

    void write(const QString &account, const HomeContent &content = sampleContent())
    {
        runTask(store->write(account, content));
    }
    std::optional<HomeContent> read(const QString &account)
    {
        return runTask(store->read(account));
    }
    // Puts an entry in place without the store, for content that write() would not produce. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void seed(const Json &entry)
    {
        runTask(preferences.open());
        ASSERT_TRUE(runTask(preferences.setString(key42, QString::fromUtf8(toJsonBytes(entry)))));
    }
    // Wraps content in a header that passes every check: schema 2, account 42 and the present
    // time. What a read then returns depends on the content alone.
    Json entryFor(Json content)
    {
        return {{"schema_version", 2},
                {"account_id", "42"},
                {"saved_at", IsoDateTime::formatUtc(clock->nowUtc()).toStdString()},
                {"content", std::move(content)}};
    }
    // QDateTime counts milliseconds and the clock takes microseconds, hence the factor of 1000.
    void setWall(const QDateTime &at) { clock->setWallMicros(at.toMSecsSinceEpoch() * 1000); }
};

TEST_F(HomeContentCacheStoreTest, AnEntryIsWrittenInItsFixedOrderAndReadBackWhole)
{
    // The blanks around the id are trimmed before the key is built, so the entry lands under
    // key42.
    write(q(" 42 "));
    const std::optional<QString> text = preferences.getString(key42);
    ASSERT_TRUE(text);
    // Parsed in an order-keeping form, because the order of the members is part of what is
    // checked.
    const OrderedJson stored = parseOrderedJson(text->toUtf8());
    QStringList members;
    for (const auto &item : stored.items())
        members.append(QString::fromStdString(item.key()));
    EXPECT_EQ(members,
              (QStringList{q("schema_version"), q("account_id"), q("saved_at"), q("content")}));
    EXPECT_EQ(stored.at("schema_version"), 2);
    EXPECT_EQ(stored.at("account_id"), "42");
    EXPECT_EQ(stored.at("saved_at"), "2026-01-01T00:00:00.000Z");

    QStringList contentMembers;
    for (const auto &item : stored.at("content").items())
        contentMembers.append(QString::fromStdString(item.key()));
    EXPECT_EQ(contentMembers, (QStringList{q("categories"), q("banners"), q("category_operations"),
                                           q("featured_creators"), q("new_creator_posts")}));
    // Fields without a value are written as null instead of being left out, as target_url and
    // activity_id show here.
    EXPECT_EQ(toJsonBytes(stored.at("content").at("banners").at(0)),
              QByteArray(R"({"id":1,"title":"创作者","image_url":"https://img/b1.png",)"
                         R"("target_type":"creator","target_url":null,"creator_id":7,)"
                         R"("activity_id":null})"));
    EXPECT_EQ(toJsonBytes(stored.at("content").at("featured_creators").at(0)),
              QByteArray(R"({"id":7,"name":"小林","tag":"A · B","intro":"简介",)"
                         R"("avatar_url":"https://img/a.png","follower_count":10,)"
                         R"("verified":true,"is_following":false})"));
    EXPECT_EQ(
        toJsonBytes(stored.at("content").at("new_creator_posts").at(0)),
        QByteArray(R"({"id":5,"creator_id":7,"creator_name":"小林","joined_label":"3分钟前",)"
                   R"("author_id":70,"post_type":"creator",)"
                   R"("published_at":"2026-01-01T00:00:00.000Z","like_count":12,)"
                   R"("comment_count":0,"is_liked":false,"is_bookmarked":true,)"
                   R"("title":"标题","content":"摘要","avatar_url":"https://img/a.png",)"
                   R"("cover_url":"https://img/c.png","verified":true,"is_following":false})"));

    // " 42 " and "42" are one entry.
    EXPECT_EQ(read(q("42")), sampleContent());
    EXPECT_EQ(read(q(" 42 ")), sampleContent());
    // Listing by prefix shows that the padded id did not create a second key.
    EXPECT_EQ(preferences.keys(q("orvat_home_content_cache_v1_")), QStringList{key42});
    // An id of blanks only is a miss.
    EXPECT_EQ(read(q("  ")), std::nullopt);
}

// Both limits are inclusive. An entry saved at 00:00:00 is still read at 00:15:00 but not at
// 00:15:01. If the clock was set back, it is read at 23:59:00 of the day before but not at
// 23:58:00.
TEST_F(HomeContentCacheStoreTest, AnEntryLivesFifteenMinutesAndAMinuteAhead)
{
    const QDateTime start = clock->nowUtc();
    struct Case
    {
        const char *what;
        std::chrono::seconds readAfter;
        bool hit;
    };
    for (const Case &c : {
             Case{"14:59", 14min + 59s, true},
             Case{"exactly 15:00", 15min, true},
             Case{"15:01", 15min + 1s, false},
             Case{"30 s in the future", -30s, true},
             Case{"exactly 1 min in the future", -60s, true},
             Case{"2 min in the future", -2min, false},
         }) {
        SCOPED_TRACE(c.what);
        // The previous case moved the clock, so it goes back to the start before the write stamps
        // saved_at. Only then does it jump to the reading time.
        setWall(start);
        write(q("42"));
        setWall(start.addSecs(c.readAfter.count()));
        EXPECT_EQ(read(q("42")).has_value(), c.hit);
        // A hit must leave the entry in place and a miss must delete it, so one flag gives both
        // expectations.
        EXPECT_EQ(preferences.contains(key42), c.hit) << "a refused entry is removed";
    }
}

// Each case changes one part of a valid entry or replaces the entire text. The version may be the
// text "2" and the account the number 42, but " 42" is refused: blanks are trimmed from the
// caller's id, not from the stored one.
TEST_F(HomeContentCacheStoreTest, BadEntriesAreMissesAndAreRemoved)
{
    const QString savedAt = IsoDateTime::formatUtc(clock->nowUtc());
    struct Case
    {
        const char *what;
        QString stored;
        bool hit;
    };
    // The arguments are pieces of raw JSON, so a text value has to bring its own quotes. That lets
    // a case pass 2 or "2", or null for the time. The four-argument arg() replaces all places in
    // one pass, so a percent sign inside a value is not expanded again.
    const auto entry = [&](const char *version, const char *account, const QString &saved,
                           const char *content) {
        return QStringLiteral(R"({"schema_version":%1,"account_id":%2,"saved_at":%3,"content":%4})")
            .arg(q(version), q(account), saved, q(content));
    };
    const QString quoted = QLatin1Char('"') + savedAt + QLatin1Char('"');
    for (const Case &c : {
             Case{"valid", entry("2", R"("42")", quoted, "{}"), true},
             Case{"version as text", entry(R"("2")", R"("42")", quoted, "{}"), true},
             Case{"account as number", entry("2", "42", quoted, "{}"), true},
             Case{"schema 1", entry("1", R"("42")", quoted, "{}"), false},
             Case{"another account", entry("2", R"("7")", quoted, "{}"), false},
             Case{"padded account", entry("2", R"(" 42")", quoted, "{}"), false},
             Case{"no time", entry("2", R"("42")", q("null"), "{}"), false},
             Case{"unparsable time", entry("2", R"("42")", q(R"("昨天")"), "{}"), false},
             Case{"content no object", entry("2", R"("42")", quoted, "[]"), false},
             Case{"array", q("[1]"), false},
             Case{"malformed", q("{\"schema_version\":"), false},
         }) {
        SCOPED_TRACE(c.what);
        runTask(preferences.open());
        // Written straight to the preferences, which also replaces whatever the case before left
        // under the key.
        ASSERT_TRUE(runTask(preferences.setString(key42, c.stored)));
        EXPECT_EQ(read(q("42")).has_value(), c.hit);
        EXPECT_EQ(preferences.contains(key42), c.hit);
    }
}

// Odd values are converted or defaulted field by field, and the entry as a whole stays a hit. Only
// the category with an empty key is dropped; the one with an empty name stays.
TEST_F(HomeContentCacheStoreTest, CachedValuesAreReadByTheCachesOwnRules)
{
    seed(entryFor(
        {{"categories", Json::array({{{"key", "recommend"}, {"name", "推荐"}},
                                     {{"key", "food"}, {"name", ""}},
                                     {{"key", ""}, {"name", "丢"}}})},
         {"banners", Json::array({{{"id", 3.7},
                                   {"image_url", ""},
                                   {"target_type", "  "},
                                   {"target_url", " https://x "},
                                   {"creator_id", nullptr},
                                   {"activity_id", "5"}}})},
         {"featured_creators", Json::array({{{"id", "8"}, {"verified", 0}, {"is_following", "1"}},
                                            {{"verified", false}}})},
         {"new_creator_posts",
          Json::array({{{"is_liked", "true"}, {"is_bookmarked", "yes"}, {"published_at", " "}},
                       {{"verified", "false"}, {"post_type", "personal"}}})}}));
    const std::optional<HomeContent> content = read(q("42"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->categories,
              (QList<HomeCategory>{HomeCategory::recommend(), {q("food"), QString()}}));
    ASSERT_EQ(content->banners.size(), 1);
    // The id 3.7 is cut to 3, the blank target type becomes no value, the address loses its blanks
    // and the text "5" becomes the number 5. The missing title reads as empty text.
    EXPECT_EQ(content->banners[0],
              (HomeBanner{3, QString(), QString(), std::nullopt, q("https://x"), std::nullopt, 5}));
    // The seeded content has no category_operations member; that reads as an empty list.
    EXPECT_TRUE(content->categoryOperations.isEmpty());
    ASSERT_EQ(content->featuredCreators.size(), 2);
    EXPECT_EQ(content->featuredCreators[0].id, 8);
    // The stored value is the number 0, which is not the boolean false, so the creator still reads
    // as verified.
    EXPECT_TRUE(content->featuredCreators[0].verified);
    EXPECT_TRUE(content->featuredCreators[0].isFollowing);
    EXPECT_EQ(content->featuredCreators[0].name, QString()) << "no default name from the cache";
    EXPECT_FALSE(content->featuredCreators[1].verified);
    ASSERT_EQ(content->newCreatorPosts.size(), 2);
    const HomePost &first = content->newCreatorPosts[0];
    EXPECT_TRUE(first.isLiked);
    // The texts "true" and "1" count as true for such flags, but "yes" does not.
    EXPECT_FALSE(first.isBookmarked);
    EXPECT_TRUE(first.verified) << "missing reads verified";
    EXPECT_EQ(first.publishedAt, std::nullopt);
    EXPECT_EQ(first.postType, q("creator"));
    EXPECT_EQ(first.avatarUrl, QString()) << "no fallback image from the cache";
    EXPECT_TRUE(content->newCreatorPosts[1].verified) << "only the boolean false is false";
    EXPECT_EQ(content->newCreatorPosts[1].postType, q("personal"));
}

// The tasks are awaited in another order than they were asked for, so only the order of the calls
// can explain the results.
TEST_F(HomeContentCacheStoreTest, OperationsRunInCallOrder)
{
    // Neither is awaited before the other is asked for.
    auto writing = store->write(q("42"), sampleContent());
    // " 42" names the same entry as "42", so this clear must remove what the write before it
    // stored. Had the clear run first, the entry would still be there at the end.
    auto clearing = store->clearAccount(q(" 42"));
    runTask(std::move(clearing));
    runTask(std::move(writing));
    EXPECT_FALSE(preferences.contains(key42));

    HomeContent newer = sampleContent();
    newer.featuredCreators[0].isFollowing = true;
    // Now the clear comes first. The read is asked for last but awaited first, and must already
    // see the newer content: neither a miss nor an entry removed by a late clear.
    auto clearingFirst = store->clearAccount(q("42"));
    auto writingNewer = store->write(q("42"), newer);
    auto reading = store->read(q("42"));
    EXPECT_EQ(runTask(std::move(reading)), newer);
    runTask(std::move(clearingFirst));
    runTask(std::move(writingNewer));
}

// The write error is thrown to the one who awaits that write. The read queued behind it must still
// run, and must find the entry from before.
TEST_F(HomeContentCacheStoreTest, AFailedWriteReachesOnlyItsCaller)
{
    write(q("42"));
    runTask(preferences.open());
    // Armed after the first write has finished, so the failure hits the second one.
    engine.preferences().failNextWrite();
    HomeContent newer = sampleContent();
    // Without banners the newer content differs from the stored one, so the read shows which of
    // the two survived.
    newer.banners.clear();
    auto failing = store->write(q("42"), newer);
    auto reading = store->read(q("42"));
    EXPECT_ANY_THROW(runTask(std::move(failing)));
    EXPECT_EQ(runTask(std::move(reading)), sampleContent()) << "the earlier entry stays";
}

// Entries for 7 and 8 exist before the session starts as " 7 ". The container shares the fixture's
// preferences and clock, so the checks below see what its own store does.
TEST_F(HomeContentCacheStoreTest, LeavingAnAccountClearsItsEntry)
{
    write(q("7"));
    write(q("8"));
    ProviderContainer container({
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        preferencesProvider.overrideWithValue(preferences),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{q("a7"), q("r7"), q("entry_home"), q(" 7 ")}),
    });
    // Kept alive before the session first changes, so that the changes below are noticed.
    container.keepAlive(homeContentCacheLifecycleProvider);
    auto &session = container.read(sessionStoreProvider.notifier());
    const QString key7 = SharedPreferencesHomeContentCacheStore::entryKey(q("7"));
    const QString key8 = SharedPreferencesHomeContentCacheStore::entryKey(q("8"));

    // A token refresh, or the same id written without blanks, is no change of account.
    session.setSession(q("a7b"), q("r7b"), q("entry_home"), q("7"));
    // Store operations run in call order, so a clear already asked for by the change above would
    // be done before this read ends. Without it, the check below could pass simply by looking too
    // early.
    runTask(container.read(homeContentCacheStoreProvider)->read(q("none")));
    EXPECT_TRUE(preferences.contains(key7));

    session.setSession(q("a8"), q("r8"), q("entry_home"), q("8"), SessionStore::Persist::No);
    // setSession() gives nothing to await for the clear, so the test waits for the key to
    // disappear.
    ASSERT_TRUE(waitUntil([&] { return !preferences.contains(key7); }));
    // Only the account being left is cleared; the entry of the one signing in stays.
    EXPECT_TRUE(preferences.contains(key8));

    // Signing out of 8 and in again finds nothing.
    session.clear();
    // Signing out counts as leaving too, although no other account follows.
    ASSERT_TRUE(waitUntil([&] { return !preferences.contains(key8); }));
    session.setSession(q("a8c"), q("r8c"), q("entry_home"), q("8"), SessionStore::Persist::No);
    EXPECT_EQ(runTask(container.read(homeContentCacheStoreProvider)->read(q("8"))), std::nullopt);
}

} // namespace

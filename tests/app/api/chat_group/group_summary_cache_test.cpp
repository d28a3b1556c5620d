/*
 * Tests a cache of group lists kept in the preferences, one entry for each API scope, account and
 * tab. Writing stores a reduced form of the list with a time stamp; reading checks the entry
 * against its scope, account, tab, age and shape, and deletes it when a check fails, so many tests
 * look at both the result and the key. Operations on one cache run in call order, which the tests
 * also use as a barrier. The last fixture runs the app's own cache through provider overrides and
 * shows how session changes clear entries.
 */
#include "app/api/chat_group/group_summary_cache.h"
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "framework/time/iso_date_time.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

using namespace std::chrono_literals;

const QString kBase = QStringLiteral("https://api.example.test/api/v1");

// Every field derives from the id, so a test can tell which groups came back: id 2 is 群2 with 20
// members. The role and provider group id are filled in on purpose, because the cache must not
// bring them back.
QList<ChatGroupSummary> groups(int count, int first = 1)
{
    QList<ChatGroupSummary> list;
    for (int id = first; id < first + count; ++id) {
        ChatGroupSummary summary;
        summary.id = id;
        summary.name = QStringLiteral("群%1").arg(id);
        summary.avatarUrl = QStringLiteral("https://img.test/%1.png").arg(id);
        summary.memberCount = id * 10;
        summary.viewerRole = QStringLiteral("owner");
        summary.providerGroupId = QStringLiteral("@g%1").arg(id);
        list.append(summary);
    }
    return list;
}

class GroupSummaryCacheTest : public ::testing::Test
{
protected:
    // The preferences have to be open before a test reads or writes through the cache.
    GroupSummaryCacheTest() { runTask(preferences.open()); }

    // A cache over the same preferences and clock but with its own API base, so that entries of
    // two scopes can meet in one store.
    std::shared_ptr<GroupSummaryCache> cacheFor(const QString &base)
    {
        return std::make_shared<GroupSummaryCache>(preferences, QStringLiteral("prod"), base,
                                                   clock);
    }
    std::optional<QList<ChatGroupSummary>> read(const QString &account,
                                                GroupSummaryTab tab = GroupSummaryTab::joined)
    {
        return runTask(cache->read(account, tab));
    }
    void write(const QString &account, QList<ChatGroupSummary> list,
               GroupSummaryTab tab = GroupSummaryTab::joined)
    {
        runTask(cache->write(account, tab, std::move(list)));
    }
    // Asks the cache itself for the key, so it follows whichever cache the fixture currently
    // holds.
    QString key(const QString &account, GroupSummaryTab tab = GroupSummaryTab::joined)
    {
        return cache->entryKey(account, tab);
    }
    // The raw entry as parsed JSON, bypassing the checks of a cache read; null when the key is
    // absent.
    Json stored(const QString &account, GroupSummaryTab tab = GroupSummaryTab::joined)
    {
        const auto text = preferences.getString(key(account, tab));
        return text ? parseJson(text->toUtf8()) : Json();
    }

    // The order of these members is needed: preferences use the engine, and cacheFor uses both the
    // preferences and the clock when the last initializer runs.
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<GroupSummaryCache> cache = cacheFor(kBase);
};

TEST_F(GroupSummaryCacheTest, AnEntryIsStoredUnderItsScopeAccountAndTab)
{
    // Written with blanks around the account and found under the key for "42", so the account is
    // trimmed before it enters the key and the entry.
    write(QStringLiteral(" 42 "), groups(2), GroupSummaryTab::managed);
    EXPECT_EQ(cache->scope(), QStringLiteral("prod|") + kBase);
    // The scope is encoded as one component: the bar becomes %7C, the colon %3A and each slash
    // %2F. Its dots stay, as do the dots that separate the parts of the key.
    const QString expectedKey =
        QStringLiteral("orvat_group_summary_v2.prod%7Chttps%3A%2F%2Fapi.example.test%2Fapi%2Fv1."
                       "42.managed");
    EXPECT_EQ(key(QStringLiteral("42"), GroupSummaryTab::managed), expectedKey);
    const auto text = preferences.getString(expectedKey);
    ASSERT_TRUE(text);
    // Parsed with order kept, because the sequence of the fields is part of what is compared.
    const OrderedJson entry = parseOrderedJson(text->toUtf8());
    QStringList keys;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, (QStringList{"environment_scope", "account", "tab", "saved_at", "items"}));
    EXPECT_EQ(entry.at("account"), "42");
    EXPECT_EQ(entry.at("tab"), "managed");
    EXPECT_EQ(entry.at("saved_at"), IsoDateTime::formatUtc(clock->nowUtc()).toStdString());
    // The second of two groups, id 2, with 2 * 10 members. The exact bytes also show that the role
    // and provider group id set by groups() were not stored.
    EXPECT_EQ(toJsonBytes(entry.at("items").at(1)),
              QByteArray(R"({"id":2,"name":"群2","avatar_url":"https://img.test/2.png",)"
                         R"("member_count":20})"));
    // An account id with characters a URI component encodes.
    EXPECT_TRUE(key(QStringLiteral("a b/c!"), GroupSummaryTab::recommended)
                    .endsWith(QStringLiteral(".a%20b%2Fc!.recommended")));
}

TEST_F(GroupSummaryCacheTest, AReadSummaryCarriesOnlyWhatARowShows)
{
    write(QStringLiteral("42"), groups(1));
    const auto list = read(QStringLiteral("42"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1);
    const ChatGroupSummary &summary = list->first();
    EXPECT_EQ(summary.id, 1);
    EXPECT_EQ(summary.name, QStringLiteral("群1"));
    EXPECT_EQ(summary.avatarUrl, QStringLiteral("https://img.test/1.png"));
    EXPECT_EQ(summary.memberCount, 10);
    // Whatever is not stored gets a neutral value: the status says cached, and role and membership
    // say unknown although the source had the role owner. As a result a cached row counts neither
    // as joined nor as open to a join request.
    EXPECT_EQ(summary.status, QStringLiteral("cached"));
    EXPECT_EQ(summary.viewerRole, QStringLiteral("unknown"));
    EXPECT_EQ(summary.membershipStatus, QStringLiteral("unknown"));
    EXPECT_FALSE(summary.providerGroupId);
    EXPECT_TRUE(summary.avatarMembers.isEmpty());
    EXPECT_EQ(summary.memberLimit, 0);
    EXPECT_FALSE(summary.isJoined());
    EXPECT_FALSE(summary.canRequestJoin());
    EXPECT_FALSE(read(QStringLiteral("42"), GroupSummaryTab::managed)) << "tabs are apart";
}

TEST_F(GroupSummaryCacheTest, AnEntryLastsFifteenMinutes)
{
    struct Case
    {
        const char *what;
        std::chrono::milliseconds age; // negative: saved in the future
        bool kept;
    };
    // The limit is exclusive: an age of 15 minutes less 1 ms is kept and exactly 15 minutes is
    // refused. An entry from the future is refused too, or a clock set back could keep it alive
    // beyond its time.
    for (const Case &c : {
             Case{"just saved", 0ms, true},
             Case{"14 minutes", 14min, true},
             Case{"a moment before 15 minutes", 15min - 1ms, true},
             Case{"15 minutes", 15min, false},
             Case{"an hour", 60min, false},
             Case{"saved in the future", -1s, false},
         }) {
        SCOPED_TRACE(c.what);
        // Cases share one clock that is not reset, so ages are relative to this start. Each case
        // writes the entry anew and thereby replaces the one before it.
        const qint64 start = clock->epochMicros();
        if (c.age < 0ms) {
            // The age is in milliseconds and the clock takes microseconds. For -1s this is start +
            // 1,000,000, so once the clock is put back the entry lies one second ahead.
            clock->setWallMicros(start - c.age.count() * 1000);
            write(QStringLiteral("42"), groups(3));
            clock->setWallMicros(start);
        } else {
            write(QStringLiteral("42"), groups(3));
            clock->advance(c.age);
        }
        const auto list = read(QStringLiteral("42"));
        EXPECT_EQ(list.has_value(), c.kept);
        EXPECT_EQ(preferences.contains(key(QStringLiteral("42"))), c.kept)
            << "a refused entry is deleted";
        if (c.kept) {
            EXPECT_EQ(list->size(), 3);
        }
    }
}

TEST_F(GroupSummaryCacheTest, AForeignOrMalformedEntryIsDeletedOnRead)
{
    struct Case
    {
        const char *what;
        std::function<void(Json &)> spoil;
    };
    // Each case changes one thing in an otherwise valid entry, so the refusal can be put down to
    // that change. The item cases damage or add a single item, and still the whole entry is
    // dropped, not just that item.
    const std::vector<Case> cases = {
        {"another environment",
         [](Json &e) { e["environment_scope"] = "dev|" + kBase.toStdString(); }},
        {"another account", [](Json &e) { e["account"] = "43"; }},
        {"another tab", [](Json &e) { e["tab"] = "managed"; }},
        {"an unreadable time", [](Json &e) { e["saved_at"] = "yesterday"; }},
        {"items not a list", [](Json &e) { e["items"] = Json::object(); }},
        {"an item that is no object", [](Json &e) { e["items"].push_back(7); }},
        {"a fractional id", [](Json &e) { e["items"][0]["id"] = 1.5; }},
        {"a textual member count", [](Json &e) { e["items"][0]["member_count"] = "10"; }},
        {"a missing name", [](Json &e) { e["items"][0].erase("name"); }},
        {"a null avatar", [](Json &e) { e["items"][0]["avatar_url"] = nullptr; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("42"), groups(2));
        Json entry = stored(QStringLiteral("42"));
        c.spoil(entry);
        // Stored directly through the preferences, since the cache's own write would produce a
        // valid entry again.
        runTask(preferences.setString(key(QStringLiteral("42")),
                                      QString::fromUtf8(toJsonBytes(entry))));
        EXPECT_FALSE(read(QStringLiteral("42")));
        EXPECT_FALSE(preferences.contains(key(QStringLiteral("42"))));
    }
    // Text that cannot be parsed is treated like a bad entry: the read returns nothing and does
    // not throw.
    runTask(preferences.setString(key(QStringLiteral("42")), QStringLiteral("{not json")));
    EXPECT_FALSE(read(QStringLiteral("42")));
    EXPECT_FALSE(preferences.contains(key(QStringLiteral("42"))));
}

TEST_F(GroupSummaryCacheTest, AnEntryWrittenUnderAnotherApiBaseIsDeleted)
{
    const auto staging = cacheFor(QStringLiteral("https://staging.example.test/api/v1"));
    runTask(staging->write(QStringLiteral("42"), GroupSummaryTab::joined, groups(2)));
    // The same key, as if the base had changed between runs.
    const auto text =
        preferences.getString(staging->entryKey(QStringLiteral("42"), GroupSummaryTab::joined));
    ASSERT_TRUE(text);
    // The scope is part of the key, so the two caches would normally never see each other's
    // entries. Copying the text under this cache's key leaves the environment_scope inside the
    // entry as the only thing that can give it away.
    runTask(preferences.setString(key(QStringLiteral("42")), *text));
    EXPECT_FALSE(read(QStringLiteral("42")));
    EXPECT_FALSE(preferences.contains(key(QStringLiteral("42"))));
    EXPECT_TRUE(runTask(staging->read(QStringLiteral("42"), GroupSummaryTab::joined)))
        << "its own scope still reads it";
}

TEST_F(GroupSummaryCacheTest, EightyGroupsKeepTheirFirstFifty)
{
    // The list is cut, not refused. Since ids start at 1 and follow the list order, a last id of
    // 50 shows that the cut is at the end.
    write(QStringLiteral("42"), groups(80));
    const auto list = read(QStringLiteral("42"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 50);
    EXPECT_EQ(list->first().id, 1);
    EXPECT_EQ(list->last().id, 50);
}

TEST_F(GroupSummaryCacheTest, ABlankAccountStoresAndReadsNothing)
{
    // Comparing the full key list would also reveal an entry stored under an empty account, which
    // a lookup of one particular key could miss.
    const QStringList before = preferences.keys();
    write(QStringLiteral("   "), groups(2));
    write(QString(), groups(2));
    EXPECT_EQ(preferences.keys(), before);
    EXPECT_FALSE(read(QStringLiteral(" ")));
    // Nothing to check afterwards: clearing a blank account just has to finish without throwing.
    runTask(cache->clearAccount(QStringLiteral(" ")));
}

TEST_F(GroupSummaryCacheTest, ALegacyEntryDisappearsAtTheFirstReadOfItsTab)
{
    // Legacy keys have no scope part, only account and tab. They are removed by the read of their
    // own tab and their content is not used, so the managed one is still there after the joined
    // tab was read.
    const QString legacy =
        GroupSummaryCache::legacyEntryKey(QStringLiteral("42"), GroupSummaryTab::joined);
    const QString other =
        GroupSummaryCache::legacyEntryKey(QStringLiteral("42"), GroupSummaryTab::managed);
    EXPECT_EQ(legacy, QStringLiteral("orvat_group_summary_v1.42.joined"));
    runTask(preferences.setString(legacy, QStringLiteral(R"({"items":[]})")));
    runTask(preferences.setString(other, QStringLiteral(R"({"items":[]})")));
    write(QStringLiteral("42"), groups(1));
    EXPECT_TRUE(read(QStringLiteral("42"))) << "the current entry is still read";
    EXPECT_FALSE(preferences.contains(legacy));
    EXPECT_TRUE(preferences.contains(other)) << "another tab's until it is read";
}

TEST_F(GroupSummaryCacheTest, OperationsRunInCallOrderAndAFailureStaysWithItsCaller)
{
    // Started together: the read waits for the write, the clear for the read.
    QCoro::Task<> written = cache->write(QStringLiteral("42"), GroupSummaryTab::joined, groups(2));
    // QCoro tasks start when they are called, so all four are under way before any is awaited, and
    // only the cache's queue puts them in order. Without it the read could miss the write or see
    // the clearing.
    QCoro::Task<std::optional<QList<ChatGroupSummary>>> seen =
        cache->read(QStringLiteral("42"), GroupSummaryTab::joined);
    QCoro::Task<> cleared = cache->clearAccount(QStringLiteral("42"));
    QCoro::Task<std::optional<QList<ChatGroupSummary>>> after =
        cache->read(QStringLiteral("42"), GroupSummaryTab::joined);
    // The last operation is awaited first. Its completion implies that the earlier ones have
    // finished, and the awaits below only collect their outcomes.
    runTask(std::move(after));
    runTask(std::move(written));
    const auto list = runTask(std::move(seen));
    ASSERT_TRUE(list);
    // The read still sees both groups although the clearing was requested before its result was
    // collected.
    EXPECT_EQ(list->size(), 2);
    runTask(std::move(cleared));

    // Makes one write fail. The exception reaches the caller of that operation only; the read
    // after it works and finds nothing, as the entry had been cleared and the failed write left
    // none.
    engine.preferences().failNextWrite();
    EXPECT_ANY_THROW(write(QStringLiteral("42"), groups(1)));
    EXPECT_FALSE(read(QStringLiteral("42")));
    write(QStringLiteral("42"), groups(1));
    EXPECT_TRUE(read(QStringLiteral("42"))) << "the queue goes on after a failure";

    // A removal counts as a write here, and a direct caller of clearAccount gets the failure as
    // well.
    engine.preferences().failNextWrite();
    EXPECT_ANY_THROW(runTask(cache->clearAccount(QStringLiteral("42"))));
}

TEST_F(GroupSummaryCacheTest, ClearingAnAccountLeavesOtherAccountsAlone)
{
    for (const GroupSummaryTab tab :
         {GroupSummaryTab::joined, GroupSummaryTab::managed, GroupSummaryTab::recommended}) {
        write(QStringLiteral("42"), groups(1), tab);
        write(QStringLiteral("43"), groups(1), tab);
    }
    // Clearing covers all three tabs at once and trims the account like writing does.
    runTask(cache->clearAccount(QStringLiteral(" 42 ")));
    for (const GroupSummaryTab tab :
         {GroupSummaryTab::joined, GroupSummaryTab::managed, GroupSummaryTab::recommended}) {
        EXPECT_FALSE(preferences.contains(key(QStringLiteral("42"), tab)));
        EXPECT_TRUE(preferences.contains(key(QStringLiteral("43"), tab)));
    }
}

// The app's cache, kept by its lifecycle, as the session moves.
class GroupSummaryCacheLifecycleTest : public GroupSummaryCacheTest
{
protected:
    // Swaps the base fixture's cache for the one from the container, so the inherited helpers act
    // on the instance that the lifecycle clears. Accounts 42 and 43 each start with an entry in
    // all three tabs.
    GroupSummaryCacheLifecycleTest()
    {
        container.keepAlive(groupSummaryCacheLifecycleProvider);
        cache = container.read(groupSummaryCacheProvider);
        for (const QString &account : {QStringLiteral("42"), QStringLiteral("43")})
            for (const GroupSummaryTab tab :
                 {GroupSummaryTab::joined, GroupSummaryTab::managed, GroupSummaryTab::recommended})
                write(account, groups(1), tab);
    }

    // Counts the tabs that still have an entry, from 0 to 3, by key presence alone. A cache read
    // would itself delete refused entries.
    int entriesOf(const QString &account)
    {
        int count = 0;
        for (const GroupSummaryTab tab :
             {GroupSummaryTab::joined, GroupSummaryTab::managed, GroupSummaryTab::recommended})
            count += preferences.contains(key(account, tab)) ? 1 : 0;
        return count;
    }
    SessionStore &session() { return container.read(sessionStoreProvider.notifier()); }

    // Starts signed in as 42, with the store and clock that the base fixture already owns, so both
    // fixtures look at the same entries.
    ProviderContainer container{{
        preferencesProvider.overrideWithValue(preferences),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        apiBaseUrlProvider.overrideWithValue(kBase),
        loggerProvider.overrideWithValue(engine.logger()),
        initialAuthTokensProvider.overrideWithValue(
            AuthTokenSnapshot{QStringLiteral("a42"), QStringLiteral("r42"),
                              QStringLiteral("entry_home"), QStringLiteral("42")}),
    }};
};

TEST_F(GroupSummaryCacheLifecycleTest, SigningOutClearsTheAccountThatLeft)
{
    // New tokens for " 42 ", which is the same account once trimmed, so this must not be taken as
    // leaving.
    session().setSession(QStringLiteral("a42b"), QStringLiteral("r42b"),
                         QStringLiteral("entry_home"), QStringLiteral(" 42 "),
                         SessionStore::Persist::No);
    // Proving that nothing was cleared needs more than a quick look: this read queues behind any
    // clearing already requested, so when it returns the count is final. Account 0 is used because
    // it has no entries.
    runTask(cache->read(QStringLiteral("0"), GroupSummaryTab::joined)); // behind any clearing
    EXPECT_EQ(entriesOf(QStringLiteral("42")), 3) << "a token refresh of the same account";

    session().clear();
    // Nobody hands the test a task for the clearing that follows a session change, so its effect
    // is polled for.
    ASSERT_TRUE(waitUntil([this] { return entriesOf(QStringLiteral("42")) == 0; }));
    EXPECT_EQ(entriesOf(QStringLiteral("43")), 3);
}

TEST_F(GroupSummaryCacheLifecycleTest, SwitchingAccountsClearsOnlyThePreviousOne)
{
    session().setSession(QStringLiteral("a43"), QStringLiteral("r43"), QStringLiteral("entry_home"),
                         QStringLiteral("43"), SessionStore::Persist::No);
    ASSERT_TRUE(waitUntil([this] { return entriesOf(QStringLiteral("42")) == 0; }));
    // The same barrier as above, in case a clearing of 43 had been queued behind that of 42.
    runTask(cache->read(QStringLiteral("0"), GroupSummaryTab::joined));
    EXPECT_EQ(entriesOf(QStringLiteral("43")), 3);

    // A failed clearing is dropped quietly; the next change still clears.
    engine.preferences().failNextWrite();
    // Signing out now concerns 43. Its three removals are tried one by one and the armed failure
    // hits the first, so 3 - 2 = 1 entry remains, and no exception reaches the session or this
    // test.
    session().clear();
    runTask(cache->read(QStringLiteral("0"), GroupSummaryTab::joined));
    EXPECT_EQ(entriesOf(QStringLiteral("43")), 1) << "the first removal failed, the rest ran";
}

} // namespace

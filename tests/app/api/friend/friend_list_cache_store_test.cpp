/*
 * Checks how friend pages are kept in the preferences: which account a token belongs to, how an
 * entry is written, found, evicted and discarded, and when an account's entries are cleared. An
 * entry lives under a key made from its request's signature, and an index per account lists those
 * keys from the oldest write to the newest. The two have to stay in step, so the cases often look
 * at the raw preferences beside the store's own answers. The last case runs the same preferences
 * under a provider container, where a change of session does the clearing.
 */
#include "app/api/friend/friend_list_cache_store.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/virtual_clock.h"
#include "framework/crypto/base64.h"
#include "framework/crypto/sha256.h"
#include "framework/time/iso_date_time.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"
#include "tests/support/virtual_clock_fixture.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

// Joins three parts with dots and encodes just the middle one, which is where the account is
// looked up.
QString tokenWithPayload(const QByteArray &payload)
{
    return QStringLiteral("h.") + Base64::encodeUrl(payload) + QStringLiteral(".s");
}

QString tokenFor(qint64 account)
{
    return tokenWithPayload(QStringLiteral(R"({"sub":"%1"})").arg(account).toUtf8());
}

Json pageData(const char *name)
{
    return {{"items", Json::array({{{"friend_user_id", 1}, {"nickname", name}}})},
            {"has_more", false}};
}

class FriendListCacheStoreTest : public ::testing::Test
{
protected:
    // Members are initialised in the order declared, and the preferences and the store are built
    // from those above them, so the order matters.
    TestEngine engine;
    Preferences preferences{engine.messenger()};
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<SharedPreferencesFriendListCacheStore> store =
        std::make_shared<SharedPreferencesFriendListCacheStore>(preferences, clock);

    // The limit is fixed at 50. It is part of the signature, so another limit would name another
    // entry.
    static FriendListCacheRequest request(qint64 account, const QString &cursor = {},
                                          const QString &keyword = {})
    {
        return FriendListCacheRequest{account, keyword, cursor, 50};
    }
    // The inner quotes belong to the entity tag itself and are stored with it.
    void write(const FriendListCacheRequest &r, const char *name = "a",
               std::optional<QString> tag = QStringLiteral("\"v1\""))
    {
        runTask(store->write(r, FriendListCacheEntry{pageData(name), tag}));
    }
    std::optional<FriendListCacheEntry> read(const FriendListCacheRequest &r)
    {
        return runTask(store->read(r));
    }
    // Reads the index straight from the preferences, bypassing the store. A missing or unparsable
    // index comes back as an empty list.
    QStringList index(qint64 account)
    {
        const auto text =
            preferences.getString(SharedPreferencesFriendListCacheStore::indexKey(account));
        QStringList keys;
        if (const auto list = text ? tryParseJson(text->toUtf8()) : std::nullopt)
            for (const Json &key : *list)
                keys.append(QString::fromStdString(key.get<std::string>()));
        return keys;
    }
};

TEST(FriendListCacheAccount, TheAccountIsThePositiveSubClaim)
{
    struct Case
    {
        const char *what;
        std::optional<QString> token;
        std::optional<qint64> account;
    };
    // The claim may be text or a whole number, 42.0 included, but has to be above zero. The padded
    // case needs 420: {"sub":"420"} is 13 bytes, one over a multiple of three, so its base64 ends
    // in "==", while the 12 bytes of {"sub":"42"} need no padding. Two parts are refused even
    // though their payload is good.
    for (const Case &c : {
             Case{"numeric text", tokenWithPayload(R"({"sub":"42"})"), 42},
             Case{"integer", tokenWithPayload(R"({"sub":42})"), 42},
             Case{"whole number", tokenWithPayload(R"({"sub":42.0})"), 42},
             Case{"zero", tokenWithPayload(R"({"sub":"0"})"), std::nullopt},
             Case{"negative", tokenWithPayload(R"({"sub":-3})"), std::nullopt},
             Case{"missing", tokenWithPayload(R"({"uid":42})"), std::nullopt},
             Case{"not a number", tokenWithPayload(R"({"sub":"u42"})"), std::nullopt},
             Case{"payload no object", tokenWithPayload(R"([42])"), std::nullopt},
             Case{"two parts", QStringLiteral("h.") + Base64::encodeUrl(R"({"sub":"42"})"),
                  std::nullopt},
             Case{"padded payload",
                  QStringLiteral("h.") + Base64::encode(R"({"sub":"420"})") + QStringLiteral(".s"),
                  420},
             Case{"no token", std::nullopt, std::nullopt},
             Case{"empty", QString(), std::nullopt},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(friendCacheAccountIdFromAccessToken(c.token), c.account);
    }
}

TEST_F(FriendListCacheStoreTest, AnEntryIsStoredUnderItsSignatureWithItsIdentity)
{
    const FriendListCacheRequest r = request(7, QStringLiteral("c1"), QStringLiteral("王"));
    // The key is a hash of this text, so a change in field order, spacing or escaping would leave
    // entries already stored out of reach.
    EXPECT_EQ(r.signature(),
              QStringLiteral(R"({"account_id":7,"keyword":"王","cursor":"c1","limit":50})"));
    // Moves the clock off its starting time, so saved_at below has to come from the clock at the
    // moment of writing.
    advanceClock(*clock, std::chrono::hours(1));
    write(r, "a", QStringLiteral("  "));
    const QString key =
        QStringLiteral("orvat_friend_list_cache_v1_7_") + Sha256::hexOfUtf8(r.signature());
    EXPECT_EQ(SharedPreferencesFriendListCacheStore::entryKey(r), key);
    const Json stored = parseJson(preferences.getString(key).value_or(QString()).toUtf8());
    EXPECT_EQ(stored.at("schema_version"), 1);
    EXPECT_EQ(stored.at("account_id"), 7);
    // The signature is stored inside the entry as well, which lets a read check that the entry
    // belongs to its request.
    EXPECT_EQ(stored.at("request_signature"), r.signature().toStdString());
    EXPECT_EQ(stored.at("data"), pageData("a"));
    EXPECT_EQ(stored.at("saved_at"), IsoDateTime::formatUtc(clock->nowUtc()).toStdString());
    EXPECT_EQ(index(7), QStringList{key});
    // A blank entity tag is none.
    EXPECT_EQ(read(r), (FriendListCacheEntry{pageData("a"), std::nullopt}));
    // The same request overwrites its entry. The tag loses the blanks around it but keeps its
    // quotes.
    write(r, "b", QStringLiteral(" \"v2\" "));
    EXPECT_EQ(read(r)->entityTag, QStringLiteral("\"v2\""));
}

TEST_F(FriendListCacheStoreTest, TheOldestOfMoreThan128EntriesGoesAndARewriteMovesToTheEnd)
{
    // Cursors 0 to 127 make 128 different requests, exactly the limit, so nothing is evicted yet.
    for (int i = 0; i < 128; ++i)
        write(request(7, QString::number(i)));
    ASSERT_EQ(index(7).size(), 128);
    const QString first =
        SharedPreferencesFriendListCacheStore::entryKey(request(7, QStringLiteral("0")));
    EXPECT_EQ(index(7).first(), first);

    // Rewriting entry 0 moves it last without growing the index.
    write(request(7, QStringLiteral("0")), "again");
    EXPECT_EQ(index(7).size(), 128);
    EXPECT_EQ(index(7).last(), first);

    // The 129th request pushes out the entry written longest ago: now entry 1.
    write(request(7, QStringLiteral("128")));
    // The index held 1 to 127 and then 0. Adding 128 makes 129 keys, so 1 is dropped and 2 to 127,
    // 0 and 128 remain.
    const QStringList keys = index(7);
    EXPECT_EQ(keys.size(), 128);
    EXPECT_FALSE(read(request(7, QStringLiteral("1"))));
    EXPECT_FALSE(preferences.contains(
        SharedPreferencesFriendListCacheStore::entryKey(request(7, QStringLiteral("1")))));
    EXPECT_TRUE(read(request(7, QStringLiteral("0"))));
    // Counts the stored entries themselves: an evicted entry left behind without its index key
    // would make this 129.
    EXPECT_EQ(preferences.keys(QStringLiteral("orvat_friend_list_cache_v1_7_")).size(), 128);
}

TEST_F(FriendListCacheStoreTest, ACorruptOrForeignEntryIsAMissAndIsDeleted)
{
    const FriendListCacheRequest r = request(7);
    const QString key = SharedPreferencesFriendListCacheStore::entryKey(r);
    // A valid entry written out by hand. The cases that use with() change one field of it, so a
    // miss can be put down to that field.
    const Json good = {{"schema_version", 1},
                       {"account_id", 7},
                       {"request_signature", r.signature().toStdString()},
                       {"etag", "\"v1\""},
                       {"data", pageData("a")},
                       {"saved_at", "2025-01-01T00:00:00.000Z"}};
    const auto with = [&good](const char *field, Json value) {
        Json copy = good;
        copy[field] = std::move(value);
        return QString::fromUtf8(toJsonBytes(copy));
    };
    struct Case
    {
        const char *what;
        QString stored;
        bool hit;
    };
    // Fields are compared without conversion, so the account "7" as text is a miss. The item
    // {"a":1} is a hit although it has no friend id: a read checks that the items are objects and
    // leaves decoding them to the caller.
    for (const Case &c : {
             Case{"good", QString::fromUtf8(toJsonBytes(good)), true},
             Case{"list instead of items", with("data", {{"list", Json::array({{{"a", 1}}})}}),
                  true},
             Case{"not JSON", QStringLiteral("{"), false},
             Case{"no object", QStringLiteral("[]"), false},
             Case{"another schema", with("schema_version", 2), false},
             Case{"another account", with("account_id", 8), false},
             Case{"account as text", with("account_id", "7"), false},
             Case{"another request", with("request_signature", "{}"), false},
             Case{"data no object", with("data", Json::array()), false},
             Case{"items no list", with("data", {{"items", "x"}}), false},
             Case{"an item no object", with("data", {{"items", Json::array({1})}}), false},
         }) {
        SCOPED_TRACE(c.what);
        // A proper write puts the key in the index. The raw setString then replaces the value
        // alone, and a miss in the case before has removed both.
        write(r);
        ASSERT_TRUE(runTask(preferences.setString(key, c.stored)));
        // The read comes first because it does the deleting that the next two checks look for.
        EXPECT_EQ(read(r).has_value(), c.hit);
        EXPECT_EQ(preferences.contains(key), c.hit);
        EXPECT_EQ(index(7).contains(key), c.hit);
    }
}

TEST_F(FriendListCacheStoreTest, FailedWritesReachTheCallerAndTheChainGoesOn)
{
    // Opened before the failure is armed, so that it strikes the store's write and not a step of
    // the opening.
    runTask(preferences.open());
    engine.preferences().failNextWrite();
    EXPECT_ANY_THROW(runTask(store->write(request(7), FriendListCacheEntry{pageData("a"), {}})));
    // The next operations run all the same, in order.
    auto writing =
        store->write(request(7, QStringLiteral("2")), FriendListCacheEntry{pageData("b"), {}});
    // Both operations are started before either is awaited. If the clearing overtook the write,
    // entry "2" would survive and the read below would find it.
    auto clearing = store->clearAccount(7);
    runTask(std::move(writing));
    runTask(std::move(clearing));
    EXPECT_FALSE(read(request(7, QStringLiteral("2"))));
    EXPECT_TRUE(index(7).isEmpty());
}

TEST_F(FriendListCacheStoreTest, SwitchingAccountsClearsOnlyThePreviousAccount)
{
    write(request(7));
    write(request(7, QStringLiteral("2")));
    write(request(8));
    // The container gets the fixture's preferences and clock, so the app's own store works on the
    // entries written above.
    ProviderContainer container({
        engineMessengerProvider.overrideWithValue(engine.messenger()),
        preferencesProvider.overrideWithValue(preferences),
        clockProvider.overrideWithValue(std::static_pointer_cast<Clock>(clock)),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot{
            tokenFor(7), QStringLiteral("r7"), QStringLiteral("entry_home"), QStringLiteral("7")}),
    });
    // The provider has to stay alive to react to the session changes below.
    container.keepAlive(friendListCacheLifecycleProvider);
    auto &session = container.read(sessionStoreProvider.notifier());

    // A token refresh of the same account clears nothing.
    session.setSession(tokenFor(7) + QStringLiteral("x"), QStringLiteral("r7b"),
                       QStringLiteral("entry_home"));
    // The added "x" alters the last part of the token and leaves the sub claim at 7. Draining the
    // events gives a wrongly started clearing the chance to run before the index is counted.
    drainEvents();
    EXPECT_EQ(index(7).size(), 2);

    session.setSession(tokenFor(8), QStringLiteral("r8"), QStringLiteral("entry_home"),
                       QStringLiteral("8"), SessionStore::Persist::No);
    // The clearing runs in the background after setSession returns, so its effect has to be waited
    // for.
    ASSERT_TRUE(waitUntil([this] {
        return !preferences.contains(SharedPreferencesFriendListCacheStore::indexKey(7));
    }));
    // Queued behind the clearing on the app's store: done once that is.
    runTask(container.read(friendListCacheStoreProvider)->remove(request(99)));
    EXPECT_TRUE(preferences.keys(SharedPreferencesFriendListCacheStore::entryPrefix(7)).isEmpty());
    EXPECT_FALSE(preferences.contains(SharedPreferencesFriendListCacheStore::indexKey(7)));
    EXPECT_TRUE(read(request(8)));
    EXPECT_EQ(index(8).size(), 1);
}

} // namespace

/*
 * Drives a whole page cache through loads, refreshes, restarts, failures and account changes on a
 * virtual clock and in-memory storage. Tests of restored copies share one path: an earlier run
 * stores a value and is disposed, and a second run with empty memory serves that value first. A
 * background refresh then replaces the copy, keeps it or drops it, depending on how the fetch
 * ends. settle() runs queued work without time passing, while advance() moves the clock, so a test
 * chooses whether it looks before or after a delayed answer.
 */
#include "display_cache_fixture.h"
#include "framework/crypto/aes_gcm.h"
#include "framework/crypto/base64.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

const QString groupsKey = QStringLiteral("[\"/groups/mine\",{}]");
// 24 × 3600 × 1,000,000 microseconds. The value does not fit 32 bits, so products such as 30 days
// need qint64 as well.
constexpr qint64 dayMicros = 86'400'000'000;

class PrimaryPageCacheTest : public DisplayCacheTest
{
protected:
    // Stores {"v": 1} for `key` in a first run, then starts a second one.
    std::shared_ptr<PrimaryPageCache> storedThenRestarted(const QString &key = groupsKey,
                                                          const QString &account = "42")
    {
        // A source of its own keeps this load out of source.calls(), so tests count only what
        // happens after the restart.
        ScriptedSource first(clock);
        first.standing(Json{{"v", 1}});
        auto earlier = run(account);
        EXPECT_EQ(loadNow(earlier, key, first), (Json{{"v", 1}}));
        earlier->dispose();
        return run(account);
    }

    ScriptedSource source{clock};
};

TEST_F(PrimaryPageCacheTest, DisabledCacheOnlyFetches)
{
    auto cache = run(QStringLiteral("42"), 1, DisplayCacheMode::Disabled);
    source.standing(Json{{"v", 1}});

    EXPECT_FALSE(cache->isActive());
    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 1}}));
    // No time has passed since the first load, so an enabled cache would have answered this from
    // memory.
    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 1}}));
    EXPECT_EQ(source.calls(), 2) << "every load goes to the network";
    runTask(cache->remember(QStringLiteral("selection.x"), Json("a")));
    settle();

    EXPECT_EQ(runTask(cache->read(groupsKey)), std::nullopt);
    EXPECT_TRUE(engine.preferences().keys().isEmpty());
    // A disabled cache must not even create the scope key that sealing would need.
    EXPECT_TRUE(engine.secureStore().contents().isEmpty());
    EXPECT_TRUE(cache->staleSections().isEmpty());
    EXPECT_FALSE(cache->takeFailureNotice(home));
}

TEST_F(PrimaryPageCacheTest, StoresSealedEntriesAndServesThemAfterARestart)
{
    auto first = run();
    source.standing(Json{{"title", "secret-title"}});
    loadNow(first, groupsKey, source);

    const QStringList keys = storedKeys();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0], DisplayCacheNames::entryKey(accountScope(), groupsKey));
    const QString sealed = engine.preferences().value(keys[0])->toString();
    EXPECT_FALSE(sealed.contains(QStringLiteral("secret")));
    const auto bytes = Base64::decode(sealed);
    ASSERT_TRUE(bytes.has_value());
    // More than a nonce and a tag means that the entry also holds ciphertext.
    EXPECT_GT(bytes->size(), AesGcm::NonceSize + AesGcm::TagSize);
    EXPECT_TRUE(hasScopeKey());

    // The next run shows the stored copy before the network answers.
    first->dispose();
    auto second = run();
    // The delay keeps the refresh open during the next load. If the load waited for the network,
    // loadNow() would report a failure.
    source.standing(Json{{"title", "fresh"}}, 100ms);
    QStringList emitted;
    auto sub = second->changes().listen([&](const QString &s) { emitted.append(s); });
    EXPECT_EQ(loadNow(second, groupsKey, source), (Json{{"title", "secret-title"}}));
    // The section counts as stale from the moment an old copy is shown until its refresh succeeds.
    EXPECT_EQ(second->staleSections(), QSet<QString>{home});

    advance(100ms);
    // One call comes from the first run and one from the refresh.
    EXPECT_EQ(source.calls(), 2) << "refreshed in the background";
    EXPECT_EQ(emitted, QStringList{home});
    EXPECT_TRUE(second->staleSections().isEmpty());
    EXPECT_EQ(runTask(second->read(groupsKey)), (Json{{"title", "fresh"}}));
}

TEST_F(PrimaryPageCacheTest, ConcurrentLoadsShareOneFetch)
{
    auto cache = run();
    source.standing(Json{{"v", 1}}, 100ms);

    // The first two loads have the same key and overlap, so they join one fetch; the third has its
    // own key, which makes two calls in all.
    auto a = startLoad(cache, groupsKey, source);
    auto b = startLoad(cache, groupsKey, source);
    auto other = startLoad(cache, QStringLiteral("other"), source);
    advance(100ms);

    ASSERT_TRUE(a.done() && b.done() && other.done());
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(source.calls(), 2) << "one fetch per key";
}

TEST_F(PrimaryPageCacheTest, RecentAnswersAreNotRefetchedWithinThirtySeconds)
{
    auto cache = run();
    source.standing(Json{{"v", 1}});
    loadNow(cache, groupsKey, source);

    // At 29 s the answer still counts as recent. One more second makes it exactly 30 s old, and
    // that is already outside the window.
    advance(29s);
    loadNow(cache, groupsKey, source);
    EXPECT_EQ(source.calls(), 1);
    EXPECT_TRUE(cache->staleSections().isEmpty());

    advance(1s);
    source.standing(Json{{"v", 2}});
    // The source now has {"v": 2} without delay, yet the caller gets the old value: an ageing copy
    // is returned before its refresh is looked at.
    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 1}})) << "the copy first";
    settle();
    EXPECT_EQ(source.calls(), 2) << "then a background refresh";
    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 2}}));
}

TEST_F(PrimaryPageCacheTest, EntriesOutsideTheirLifetimeAreNotServed)
{
    struct Case
    {
        const char *name;
        qint64 wallShiftMicros; // between saving and reading
        bool served;
    };
    // The limit of 30 days is inclusive. The last case moves the wall clock back by one hour, so
    // the entry's age is negative and it must not pass as new.
    const Case cases[] = {
        {"a day old", dayMicros, true},
        {"exactly 30 days old", 30 * dayMicros, true},
        {"31 days old", 31 * dayMicros, false},
        {"saved in the future (clock moved back)", -3'600'000'000, false},
    };
    const qint64 start = clock.epochMicros();
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An account for each case keeps entries saved by one case out of the next.
        const QString account = QStringLiteral("life-%1").arg(n++);
        clock.setWallMicros(start);
        auto cache = storedThenRestarted(groupsKey, account);
        clock.setWallMicros(start + c.wallShiftMicros);
        ScriptedSource later(clock);
        later.standing(Json{{"v", 2}});

        // read() comes before the load because the load fetches {"v": 2}, which would replace the
        // entry being judged.
        EXPECT_EQ(runTask(cache->read(groupsKey)).has_value(), c.served);
        const Json expected = c.served ? Json{{"v", 1}} : Json{{"v", 2}};
        EXPECT_EQ(loadNow(cache, groupsKey, later), expected);
        cache->dispose();
    }
}

TEST_F(PrimaryPageCacheTest, DamagedEntriesReadAsAbsentAndStay)
{
    const QString scopeKeyName = DisplayCacheNames::scopeKeyName(accountScope());
    const QString entryKey = DisplayCacheNames::entryKey(accountScope(), groupsKey);
    const QString otherEntryKey =
        DisplayCacheNames::entryKey(accountScope(), QStringLiteral("other"));
    InMemoryPreferences &prefs = engine.preferences();
    struct Case
    {
        const char *name;
        // Runs only after the writer has stored both entries, since several of the actions read
        // the current text from the preferences.
        std::function<void()> damage;
    };
    // The moved entry is sealed with the right scope key and fails only because it is bound to its
    // own view key. The 20 bytes are valid Base64 but cannot hold the usual 12-byte nonce and
    // 16-byte tag, so there is nothing to decrypt.
    const Case cases[] = {
        {"a flipped ciphertext byte",
         [&] {
             QByteArray bytes = *Base64::decode(prefs.value(entryKey)->toString());
             // The byte right after the nonce is the first of the ciphertext. One changed bit is
             // enough for GCM authentication to fail.
             bytes[AesGcm::NonceSize] = char(bytes[AesGcm::NonceSize] ^ 0x01);
             prefs.seed(entryKey, Base64::encode(bytes));
         }},
        {"an entry moved from another view key",
         [&] { prefs.seed(entryKey, *prefs.value(otherEntryKey)); }},
        {"a scope key replaced",
         [&] { engine.secureStore().seed(scopeKeyName, Base64::encode(AesGcm::generateKey())); }},
        {"no scope key", [&] { runTask(SecureStore(engine.messenger()).remove(scopeKeyName)); }},
        {"text that is no Base64", [&] { prefs.seed(entryKey, QStringLiteral("@@@")); }},
        {"too short for a sealed box",
         [&] { prefs.seed(entryKey, Base64::encode(QByteArray(20, 'x'))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSource first(clock);
        first.standing(Json{{"v", 1}});
        auto writer = run();
        // The result is not checked because, from the second case on, it may be a copy left by the
        // case before.
        loadNow(writer, groupsKey, first);
        loadNow(writer, QStringLiteral("other"), first);
        writer->dispose();

        c.damage();
        auto reader = run();
        // The stored text is taken after the damage and before the read, so the comparison below
        // notices both a deletion and a rewrite.
        const QVariant damaged = *engine.preferences().value(entryKey);
        EXPECT_EQ(runTask(reader->read(groupsKey)), std::nullopt);
        EXPECT_EQ(engine.preferences().value(entryKey), damaged) << "reading deletes nothing";

        ScriptedSource later(clock);
        later.standing(Json{{"v", 2}});
        EXPECT_EQ(loadNow(reader, groupsKey, later), (Json{{"v", 2}})) << "never shown";
        reader->dispose();
    }
}

TEST_F(PrimaryPageCacheTest, TrimsTheOldestEntriesOfAScope)
{
    auto cache = run();
    const QString scope = accountScope();
    auto keyOf = [&](int i) {
        return DisplayCacheNames::entryKey(scope, QStringLiteral("view-%1").arg(i));
    };
    // 200 entries is the most a scope keeps, so this fills it without a trim. The epoch 1 passed
    // here is the one run() configured.
    for (int i = 0; i < 200; ++i)
        runTask(cache->write(QStringLiteral("view-%1").arg(i), Json(i), scope, 1));
    ASSERT_EQ(storedKeys().size(), 200);

    // Rewriting an entry makes it the newest, so the next trim spares it.
    runTask(cache->write(QStringLiteral("view-0"), Json(0), scope, 1));
    // By now the order is view-1 to view-199 and then view-0. This entry is number 201, so view-1
    // has to go.
    runTask(cache->write(QStringLiteral("view-200"), Json(200), scope, 1));

    const QStringList keys = storedKeys();
    EXPECT_EQ(keys.size(), 200);
    EXPECT_FALSE(keys.contains(keyOf(1))) << "the earliest written goes";
    EXPECT_TRUE(keys.contains(keyOf(0)));
    EXPECT_EQ(keys.last(), keyOf(200));
}

TEST_F(PrimaryPageCacheTest, TrimsAScopeToTwentyMebibytesOfText)
{
    const QString prefix = DisplayCacheNames::entryPrefix(accountScope());
    // Two of these make exactly 20 MiB, so the small entry tips the total over and dropping "old"
    // is enough. Length is counted in characters: at two bytes each, "newer" alone would fill the
    // limit and be dropped too.
    const QString big(10'485'760, QLatin1Char('A'));
    // These values are not sealed entries. Trimming goes by key prefix and text length and never
    // needs to open them.
    engine.preferences().seed({{prefix + "old", big}, {prefix + "newer", big}});
    engine.preferences().seed(QStringLiteral("unrelated"), big);
    auto cache = run();

    runTask(cache->write(QStringLiteral("small"), Json(1), accountScope(), 1));

    const QStringList keys = storedKeys();
    EXPECT_FALSE(keys.contains(prefix + "old"));
    EXPECT_TRUE(keys.contains(prefix + "newer"));
    // What remains is "newer" and the small entry; the unrelated key is neither counted towards
    // the limit nor removed.
    EXPECT_EQ(keys.size(), 2);
    EXPECT_TRUE(engine.preferences().contains(QStringLiteral("unrelated")));
}

TEST_F(PrimaryPageCacheTest, LargeAnswersAreReturnedAndKeptInMemoryOnly)
{
    auto cache = run();
    const Json large = Json{{"text", std::string(3 * 1024 * 1024, 'x')}};
    source.standing(large);

    EXPECT_EQ(loadNow(cache, groupsKey, source), large);
    EXPECT_TRUE(storedKeys().isEmpty());
    // The size must be judged before the scope key is fetched or made, or the secure store would
    // gain a key that seals nothing.
    EXPECT_FALSE(hasScopeKey()) << "not even a key is made for it";
    // Ten seconds is within the 30 s window, so the memory copy answers without a refresh.
    advance(10s);
    EXPECT_EQ(loadNow(cache, groupsKey, source), large);
    EXPECT_EQ(source.calls(), 1) << "served from memory";
}

TEST_F(PrimaryPageCacheTest, RefusedWritesDoNotFailTheLoad)
{
    auto cache = run();
    engine.preferences().failAllWrites();
    source.standing(Json{{"v", 1}});

    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 1}}));
    EXPECT_TRUE(storedKeys().isEmpty());
    // Storage took nothing, so this answer comes from memory: a refused write must not undo the
    // memory copy.
    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 1}}));
    EXPECT_EQ(source.calls(), 1);
}

TEST_F(PrimaryPageCacheTest, LastingRefreshFailureDeletesTheCopy)
{
    auto cache = storedThenRestarted();
    // A business failure is lasting: the service has answered that the content is gone, so the
    // copy must not be shown again.
    source.thenFail(businessFailure());
    QStringList emitted;
    auto sub = cache->changes().listen([&](const QString &s) { emitted.append(s); });

    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 1}}));
    settle();

    EXPECT_TRUE(storedKeys().isEmpty());
    // The copy was already on the page, so its removal has to be announced like a change of data.
    EXPECT_EQ(emitted, QStringList{home}) << "the page reloads without the copy";
    EXPECT_TRUE(cache->staleSections().isEmpty());
    EXPECT_FALSE(cache->hasVisibleFailure(home));
    EXPECT_EQ(runTask(cache->read(groupsKey)), std::nullopt);
}

TEST_F(PrimaryPageCacheTest, TransientRefreshFailureKeepsTheCopyAndNoticesOnce)
{
    auto cache = storedThenRestarted();
    // The first timeout is for the refresh behind the load, the second for the revalidate()
    // further down.
    source.thenFail(timeoutFailure());
    source.thenFail(timeoutFailure());

    loadNow(cache, groupsKey, source);
    settle();

    EXPECT_EQ(storedKeys().size(), 1);
    EXPECT_EQ(cache->staleSections(), QSet<QString>{home});
    EXPECT_TRUE(cache->hasVisibleFailure(home));
    // Asking for another section returns nothing and leaves the notice for home in place, as the
    // next line shows.
    EXPECT_FALSE(cache->takeFailureNotice(QStringLiteral("mine")));
    EXPECT_TRUE(cache->takeFailureNotice(home));
    EXPECT_FALSE(cache->takeFailureNotice(home)) << "handed out once";

    // Still failing: no second notice.
    runTask(cache->revalidate(home));
    // Taking the notice does not clear the failure. The section must first succeed before a new
    // failure can give another notice.
    EXPECT_FALSE(cache->takeFailureNotice(home));

    // A success clears the failure; the next failure may notify again.
    source.then(Json{{"v", 2}});
    runTask(cache->revalidate(home));
    EXPECT_FALSE(cache->hasVisibleFailure(home));
    EXPECT_TRUE(cache->staleSections().isEmpty());
    // Without these 30 s the answer just fetched would count as recent, and the load would not
    // reach the scripted timeout.
    advance(30s);
    source.thenFail(timeoutFailure());
    loadNow(cache, groupsKey, source);
    settle();
    EXPECT_TRUE(cache->takeFailureNotice(home));
}

TEST_F(PrimaryPageCacheTest, FailuresOfLaterPagesAreSilent)
{
    const QString page2 = QStringLiteral("[\"/groups/mine\",{\"cursor\":\"c2\"}]");
    auto cache = storedThenRestarted(page2);
    source.thenFail(timeoutFailure());

    // Silent affects only what the user is told: the copy is still marked stale, but neither a
    // visible failure nor a notice appears.
    auto probe = startLoad(cache, page2, source, home, {}, FailureNotice::Silent);
    settle();

    ASSERT_TRUE(probe.done());
    EXPECT_EQ(cache->staleSections(), QSet<QString>{home});
    EXPECT_FALSE(cache->hasVisibleFailure(home));
    EXPECT_FALSE(cache->takeFailureNotice(home));
}

TEST_F(PrimaryPageCacheTest, FailuresCountOnlyForTheVisibleView)
{
    const QString groups = QStringLiteral("groups");
    const QString joined = QStringLiteral("groups:joined");
    ScriptedSource first(clock);
    first.standing(Json{{"v", 1}});
    auto earlier = run();
    // The copy is stored under the section and also tied to a view, so that a failure can be
    // matched with what is on screen.
    loadNow(earlier, groupsKey, first, groups, joined);
    earlier->dispose();

    auto cache = run();
    source.thenFail(timeoutFailure());
    loadNow(cache, groupsKey, source, groups, joined);
    settle();
    EXPECT_FALSE(cache->hasVisibleFailure(groups)) << "another view is on screen";

    // Scripted before showView(), because showing a view with a stale copy starts a refresh by
    // itself.
    source.thenFail(timeoutFailure());
    cache->showView(groups, joined);
    settle();
    EXPECT_EQ(cache->visibleView(groups), joined);
    // The first failure left no visible mark, as its view was hidden; this one comes from the
    // refresh that showView() started.
    EXPECT_TRUE(cache->hasVisibleFailure(groups));
    EXPECT_EQ(source.calls(), 2) << "showing the view refreshes it";
    EXPECT_TRUE(cache->takeFailureNotice(groups));
}

TEST_F(PrimaryPageCacheTest, RevalidateRefreshesThreeAtATime)
{
    ScriptedSource first(clock);
    first.standing(Json{{"v", 1}});
    auto earlier = run();
    for (int i = 0; i < 5; ++i)
        loadNow(earlier, QStringLiteral("key-%1").arg(i), first);
    earlier->dispose();

    auto cache = run();
    for (int i = 0; i < 5; ++i)
        source.thenFail(timeoutFailure());
    // Each load shows its stored copy and its refresh fails, which leaves five stale entries for
    // revalidate() to work through.
    for (int i = 0; i < 5; ++i)
        loadNow(cache, QStringLiteral("key-%1").arg(i), source);
    settle();
    ASSERT_EQ(source.calls(), 5);

    source.standing(Json{{"v", 2}}, 100ms);
    TaskProbe<void> refresh(cache->revalidate(home));
    settle();
    // 5 earlier calls and the first 3 of the refresh. The remaining 2 start only when those finish
    // after 100 ms, which gives 10.
    EXPECT_EQ(source.calls(), 8);
    advance(100ms);
    EXPECT_EQ(source.calls(), 10);
    advance(100ms);
    EXPECT_TRUE(refresh.done());
    EXPECT_TRUE(cache->staleSections().isEmpty());
}

TEST_F(PrimaryPageCacheTest, FreshReadsSkipTheStoredCopy)
{
    auto cache = storedThenRestarted();
    source.then(Json{{"v", 2}}, 100ms);
    source.thenFail(timeoutFailure());

    // The mode arrives as an argument and is passed on to load(), so the wish for fresh data
    // travels with this action and is not a switch on the cache.
    std::function<QCoro::Task<Json>(StoredCopies)> refresh = [&](StoredCopies copies) {
        return cache->load(groupsKey, home, source.fetch(), acceptAny, {}, FailureNotice::Notify,
                           copies);
    };
    TaskProbe<Json> fresh(cache->withFreshReads(refresh));
    settle();
    // A stored {"v": 1} exists, so an ordinary load would be done by now.
    EXPECT_FALSE(fresh.done()) << "waits for the network";
    advance(100ms);
    ASSERT_TRUE(fresh.done());
    EXPECT_EQ(fresh.value(), (Json{{"v", 2}}));

    // A failing pull-to-refresh fails for the caller and is not recorded.
    advance(30s);
    TaskProbe<Json> failing(cache->withFreshReads(refresh));
    settle();
    // The failure goes to the caller, who is waiting for it. Recording it as well would report the
    // same failure twice.
    ASSERT_TRUE(failing.failed());
    EXPECT_FALSE(cache->hasVisibleFailure(home));
    EXPECT_TRUE(cache->staleSections().isEmpty());

    // Outside the action, stored copies are served again.
    EXPECT_EQ(loadNow(cache, groupsKey, source), (Json{{"v", 2}}));
}

TEST_F(PrimaryPageCacheTest, OnlyTheLoadsOfAPullToRefreshSkipStoredCopies)
{
    const QString discoverKey = QStringLiteral("[\"/feeds/discovery\",{}]");
    ScriptedSource discover(clock);
    {
        auto earlier = run();
        source.standing(Json{{"v", 1}});
        discover.standing(Json{{"d", 1}});
        loadNow(earlier, groupsKey, source);
        loadNow(earlier, discoverKey, discover, QStringLiteral("discover"));
        earlier->dispose();
    }
    auto cache = run();
    // With 100 ms on both sources, a load that ends at once must have used a stored copy.
    source.standing(Json{{"v", 2}}, 100ms);
    discover.standing(Json{{"d", 2}}, 100ms);

    // The groups page pulls to refresh; meanwhile the discover page loads.
    std::function<QCoro::Task<Json>(StoredCopies)> refresh = [&](StoredCopies copies) {
        return cache->load(groupsKey, home, source.fetch(), acceptAny, {}, FailureNotice::Notify,
                           copies);
    };
    TaskProbe<Json> pulled(cache->withFreshReads(refresh));
    settle();
    // Confirms that the pull is still under way, since the next load proves something only while
    // the two overlap.
    ASSERT_FALSE(pulled.done());
    EXPECT_EQ(loadNow(cache, discoverKey, discover, QStringLiteral("discover")), (Json{{"d", 1}}))
        << "another page's load is served from storage at once";

    advance(100ms);
    ASSERT_TRUE(pulled.done());
    EXPECT_EQ(pulled.value(), (Json{{"v", 2}}));
}

TEST_F(PrimaryPageCacheTest, UndecodableCopyIsFetchedAgainAndDroppedOnLastingFailure)
{
    auto cache = storedThenRestarted();
    // The stored copy {"v": 1} has no "w", so it fails this check and may not be shown.
    const DisplayCacheLoader::Check needsW = [](const Json &data) {
        if (!data.contains("w"))
            throw ApiException(ApiExceptionType::invalidResponse,
                               QStringLiteral("服务器返回数据格式异常"));
    };
    source.thenFail(businessFailure());

    auto probe = startLoad(cache, groupsKey, source, home, {}, FailureNotice::Notify, needsW);
    settle();

    // With no usable copy, the load waits for the fetch and passes its error on instead of hiding
    // it behind old data.
    ASSERT_TRUE(probe.failed());
    // The fetch that replaces the rejected copy is the only one; no background refresh is added.
    EXPECT_EQ(source.calls(), 1);
    EXPECT_TRUE(storedKeys().isEmpty());
}

TEST_F(PrimaryPageCacheTest, LogsFailuresWithoutTheServersText)
{
    auto cache = storedThenRestarted();
    const QString serverText = QStringLiteral("用户 13812345678 的内容已删除");
    source.thenFail(ApiException(ApiExceptionType::business, serverText,
                                 {40400, QStringLiteral("trace 1"), 200, std::nullopt, nullptr}));
    advance(30s);
    loadNow(cache, groupsKey, source); // served from storage, refreshed in the background
    settle();
    EXPECT_TRUE(storedKeys().isEmpty()) << "the lasting failure dropped the copy";

    const QStringList lines = engine.logMessages(QStringLiteral("orvat.display_cache"));
    // The type and the code stay readable for diagnosis, while the trace id and the message, which
    // come from the service, are replaced.
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "stored_copy_dropped error=ApiException(ApiExceptionType.business, code: 40400, "
        "traceId: [redacted], message: [redacted])")))
        << lines.join('\n').toStdString();
    // Goes through the lines of all loggers, as the text could also leak through another one than
    // the cache's own.
    for (const QString &line : engine.logLines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("13812345678"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("trace 1"))) << line.toStdString();
    }
}

TEST_F(PrimaryPageCacheTest, ANewSessionClearsThePreviousStoredCopies)
{
    struct Case
    {
        const char *name;
        std::optional<QString> account;
        qint64 epoch;
        bool cleared;
    };
    // The second and third cases change only the epoch or only the account; either change alone
    // must end the session's scope.
    const Case cases[] = {
        {"same session", QStringLiteral("42"), 1, false},
        {"same account signed in again", QStringLiteral("42"), 2, true},
        {"another account", QStringLiteral("43"), 1, true},
        {"signed out", std::nullopt, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto cache = run();
        source.standing(Json{{"v", 1}});
        loadNow(cache, groupsKey, source);
        ASSERT_EQ(storedKeys().size(), 1);

        cache->configure(c.account, c.epoch);
        settle();
        // Both checks look at account 42 even after a switch to 43, because it is the scope left
        // behind that has to be empty.
        EXPECT_EQ(storedKeys().isEmpty(), c.cleared);
        // The scope key goes together with its entries and stays with them when the session is
        // unchanged.
        EXPECT_EQ(hasScopeKey(), !c.cleared);
        cache->dispose();
        // Leave nothing behind for the next case.
        runTask(run()->clearScope(accountScope()));
    }
}

TEST_F(PrimaryPageCacheTest, LoadsOfAPreviousSessionFailAsCancelled)
{
    auto cache = run();
    source.standing(Json{{"v", 1}}, 100ms);
    auto probe = startLoad(cache, groupsKey, source);

    // The fetch is still sleeping, so its answer arrives 100 ms later in a cache that already
    // belongs to another account.
    cache->configure(QStringLiteral("43"), 1);
    advance(100ms);

    ASSERT_TRUE(probe.failed());
    try {
        // The probe holds an exception pointer; throwing it again is how its type and message can
        // be read.
        std::rethrow_exception(probe.error());
    } catch (const ApiException &e) {
        EXPECT_EQ(e.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(e.message(), QStringLiteral("账号已切换"));
    }
    // The late answer must not be stored for either account: the old scope is closed, and the data
    // does not belong to the new one.
    EXPECT_TRUE(storedKeys(QStringLiteral("43")).isEmpty());
    EXPECT_TRUE(storedKeys(QStringLiteral("42")).isEmpty());
}

TEST_F(PrimaryPageCacheTest, RememberedValuesAndReadGates)
{
    auto cache = run();
    const QString tab = QStringLiteral("selection.scope");
    runTask(cache->remember(tab, Json("joined")));
    EXPECT_EQ(runTask(cache->read(tab)), Json("joined"));

    const QString gate = QStringLiteral("gate");
    runTask(cache->remember(gate, Json{{"allowed", true}}));
    // Revoking overwrites the gate with a refusal instead of deleting it, so a reader finds a
    // clear "no" and not an absent value.
    runTask(cache->revokeReadGate(gate));
    EXPECT_EQ(runTask(cache->read(gate)), (Json{{"allowed", false}}));

    // When the gate cannot be written, nothing of the scope stays readable.
    engine.preferences().failNextWrite(2);
    runTask(cache->revokeReadGate(gate));
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_FALSE(hasScopeKey());
    EXPECT_EQ(runTask(cache->read(tab)), std::nullopt);
}

TEST_F(PrimaryPageCacheTest, ClearAccountDeletesThatAccountOnly)
{
    auto cache = run();
    source.standing(Json{{"v", 1}});
    loadNow(cache, groupsKey, source);
    // A second cache over the same storage writes for account 7, while the first one stays
    // configured for 42.
    runTask(run(QStringLiteral("7"))->remember(groupsKey, Json(1)));
    ASSERT_EQ(storedKeys(QStringLiteral("7")).size(), 1);

    // The id is trimmed as it is at sign-in, and the account cleared need not be the one this
    // cache serves.
    runTask(cache->clearAccount(QStringLiteral(" 7 ")));

    EXPECT_TRUE(storedKeys(QStringLiteral("7")).isEmpty());
    EXPECT_EQ(storedKeys().size(), 1);
}

TEST_F(PrimaryPageCacheTest, ListenersHearOfChangesOnALaterTurnUntilDisposed)
{
    auto cache = run();
    QSignalSpy changed(cache.get(), &PrimaryPageCache::changed);
    cache->showView(home, QStringLiteral("home:follow"));
    cache->showView(QStringLiteral("mine"));
    // Nothing is sent from inside showView(), so a listener cannot be called back in the middle of
    // the caller's own change.
    EXPECT_EQ(changed.count(), 0);
    settle();
    EXPECT_EQ(changed.count(), 1) << "one notification per turn";

    bool done = false;
    // The last callback runs when the stream ends, which dispose() has to bring about so that
    // listeners are not left waiting.
    auto sub = cache->changes().listen([](const QString &) {}, {}, [&] { done = true; });
    cache->dispose();
    cache->showView(home, QStringLiteral("home:recommend"));
    settle();
    // The count is still 1: a view shown after dispose() is accepted without error but notifies
    // nobody.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(done) << "the changes stream ends";
    EXPECT_FALSE(cache->isActive());
}

} // namespace

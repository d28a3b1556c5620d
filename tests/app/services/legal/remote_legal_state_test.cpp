/*
 * Runs RemoteLegalState against a scripted list, document source and cache on a virtual clock. A
 * check reads the published list, verifies the texts of releases that need an answer and writes
 * them to the cache; choose() records the user's answer there, and proof() builds on it. The cache
 * belongs to the scripted remote, so start() can replace the state in mid-test and restore what
 * the previous one stored. Checks are limited to one in six hours, so later() has to stand between
 * two on the same state that should both reach the list.
 */
#include "app/models/legal/legal_errors.h"
#include "app/services/legal/remote_legal_state.h"
#include "scripted_remote_legal.h"
#include "tests/support/run_task.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// A release after the shipped one (legal version 1) with new documents.
LegalReleaseFixture release(qint64 version, const QString &tag)
{
    // Each tag gives other document contents, so two releases with the same version but different
    // tags, such as "v2" and "v2b", contradict each other.
    LegalReleaseFixture f = LegalReleaseFixture().withNewDocuments(tag);
    f.legalVersion = version;
    f.legalReleaseId = QStringLiteral("legal-") + tag;
    return f;
}

class RemoteLegalStateTest : public ::testing::Test
{
protected:
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // The release installed with the application, against which remote ones are compared.
    LegalReleaseFixture package;
    ScriptedRemoteLegal remote;
    std::shared_ptr<RemoteLegalState> state;

    // A state as after a start of the application: restored from the cache.
    RemoteLegalState &start()
    {
        // Both states would work on the same remote and clock, so the old one is ended before its
        // successor is made.
        if (state)
            state->dispose();
        state =
            RemoteLegalState::create(package.binding(), remote.sources(), clock, engine.logger());
        runTask(state->restore());
        return *state;
    }
    void check() { runTask(state->check()); }
    // The next check may run: 6 hours on.
    void later() { clock->advance(6h); }
    void choose(const RemoteLegalUpdate &update, bool accept)
    {
        runTask(state->choose(update, accept));
    }
    QStringList checkFailures() const
    {
        QStringList reasons;
        for (const QString &m : engine.logMessages(QStringLiteral("orvat.legal"))) {
            // The prefix has 27 characters, which mid(27) cuts off, so "remote_check_failed
            // reason=Unsupported purpose" yields "Unsupported purpose". Both have to change
            // together.
            if (m.startsWith(QLatin1String("remote_check_failed reason=")))
                reasons.append(m.mid(27));
        }
        return reasons;
    }
};

} // namespace

TEST_F(RemoteLegalStateTest, StoresAReleaseThatNeedsConsentWithItsVerifiedTexts)
{
    const auto v2 = release(2, "v2");
    remote.publish(v2.remote(3, "bootstrap"), v2);
    start();
    check();
    ASSERT_TRUE(state->blocking());
    EXPECT_EQ(state->pending()->digest(), state->blocking()->digest());
    // One request for each of the two documents of the release.
    EXPECT_EQ(remote.documentRequests.size(), 2);
    const auto stored = state->document(*state->blocking(), v2.documents[0].asset());
    EXPECT_EQ(stored, QString::fromUtf8(v2.documents[0].html));
    EXPECT_EQ(remote.cacheJson()["bootstrap"]["manifest"]["legal_release_id"], "legal-v2");
    // While the release waits for an answer, proof() throws instead of falling back to an older
    // consent.
    EXPECT_THROW(state->proof("bootstrap"), LegalStateError);

    // A restart restores it from the cache, without the network.
    start();
    EXPECT_TRUE(state->blocking());
    // Still the one request from the check above, so the restored release came from the cache.
    EXPECT_EQ(remote.listRequests, 1);
}

// Each case first applies the known list, notes the cache and the pending state, then checks a
// list that breaks a rule. The check must report exactly one reason and leave both as they were.
TEST_F(RemoteLegalStateTest, APublicationThatBreaksTheRulesChangesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(ScriptedRemoteLegal &)> known;     // published before (and applied)
        std::function<void(ScriptedRemoteLegal &)> published; // the list of the failing check
        const char *reason;
    };
    const auto v2 = release(2, "v2");
    const auto v2b = release(2, "v2b");
    const auto v3 = release(3, "v3");
    // The first argument of remote() is the sequence, which has to rise together with the legal
    // version. In the second case version 2 is known at sequence 5, so version 3 at sequence 4 is
    // refused.
    const std::vector<Case> cases = {
        {"two contents for one version", [](ScriptedRemoteLegal &) {},
         [&](ScriptedRemoteLegal &r) {
             r.publish(v2.remote(3, "bootstrap"), v2);
             r.publish(v2b.remote(4, "bootstrap"), v2b);
         },
         "Conflicting legal version"},
        {"higher version, lower sequence",
         [&](ScriptedRemoteLegal &r) { r.publish(v2.remote(5, "bootstrap"), v2); },
         [&](ScriptedRemoteLegal &r) { r.publish(v3.remote(4, "bootstrap"), v3); },
         "Inconsistent remote legal order"},
        {"a known version with other content",
         [&](ScriptedRemoteLegal &r) { r.publish(v2.remote(5, "bootstrap"), v2); },
         [&](ScriptedRemoteLegal &r) { r.publish(v2b.remote(6, "bootstrap"), v2b); },
         "Remote release mutated"},
        {"the package's version with other content", [](ScriptedRemoteLegal &) {},
         [&](ScriptedRemoteLegal &r) {
             // The package has legal version 1 too, so the same version with other documents is a
             // contradiction rather than an old release.
             auto v1 = release(1, "v1b");
             r.publish(v1.remote(2, "bootstrap"), v1);
         },
         "Conflicting package legal version"},
        {"an optional scope whose purpose is required", [](ScriptedRemoteLegal &) {},
         [&](ScriptedRemoteLegal &r) {
             auto f = release(2, "v2c");
             // The release is published for the optional scope "contact_match", which doesn't fit
             // a purpose marked as required.
             f.purposes[1].required = true;
             r.publish(f.remote(2, "contact_match"), f);
         },
         "Unsupported purpose"},
        {"a text whose digest differs", [](ScriptedRemoteLegal &) {},
         [&](ScriptedRemoteLegal &r) {
             r.publish(v2.remote(3, "bootstrap"), v2);
             // The manifest's digest was taken from the original text, so a single added space is
             // enough to break it.
             r.texts[v2.documents[1].revision] += QStringLiteral(" ");
         },
         "Legal document integrity failure"},
    };
    for (const auto &c : cases) {
        // A new remote has an empty cache and list, so nothing from the previous case is restored.
        remote = ScriptedRemoteLegal();
        engine.clearLog();
        c.known(remote);
        start();
        check();
        const auto before = remote.cache;
        const auto pendingBefore = state->pending();
        // Only the list is emptied. The cache keeps what the first check stored, which is the
        // known state that the new list contradicts.
        remote.published.clear();
        c.published(remote);
        // Without this the second check would fall within the six hours and never read the faulty
        // list.
        later();
        check();
        // The list covers both checks, so this also proves that applying the known release failed
        // nowhere.
        EXPECT_EQ(checkFailures(), QStringList{QString::fromUtf8(c.reason)}) << c.name;
        EXPECT_EQ(remote.cache, before) << c.name;
        EXPECT_EQ(state->pending().has_value(), pendingBefore.has_value()) << c.name;
    }
}

TEST_F(RemoteLegalStateTest, IgnoresUpdatesNotForThisInstallationOrOlderThanThePackage)
{
    // Each of the four releases has one reason to be passed over: environment, platform, effective
    // date or version. They are skipped without a logged failure and without fetching any text.
    auto test = release(2, "t");
    test.environment = "test";
    auto ios = release(2, "i");
    ios.platforms = {"ios"};
    auto future = release(2, "f");
    // The clock starts on 1 January, 59 days before this date. The 90 days added further down take
    // it to 1 April, past the date, and the same publication is then accepted.
    future.effectiveAt = "2026-03-01T00:00:00Z";
    auto older = release(1, "o");
    older.legalVersion = 1;
    older.documents = package.documents; // same content as the package: no conflict
    remote.publish(test.remote(2, "bootstrap"), test);
    remote.publish(ios.remote(3, "bootstrap"), ios);
    remote.publish(future.remote(6, "bootstrap"), future);
    remote.publish(older.remote(2, "bootstrap"), older);
    start();
    check();
    EXPECT_TRUE(checkFailures().isEmpty());
    EXPECT_FALSE(state->pending());
    EXPECT_TRUE(remote.documentRequests.isEmpty());

    // Effective now: the next check takes it.
    clock->setWallMicros(clock->epochMicros() + qint64(90) * 24 * 3600 * 1000000);
    later();
    check();
    ASSERT_TRUE(state->blocking());
    EXPECT_EQ(state->blocking()->binding().releaseId(), QStringLiteral("legal-f"));
}

// The limit counts from the last attempt, not the last success. One millisecond short of six hours
// no request is made; at exactly six hours the next one goes out.
TEST_F(RemoteLegalStateTest, ChecksAtMostEverySixHoursEvenAfterAFailure)
{
    remote.listFails = true;
    start();
    check();
    EXPECT_EQ(remote.listRequests, 1);
    remote.listFails = false;
    check();
    clock->advance(6h - 1ms);
    check();
    EXPECT_EQ(remote.listRequests, 1);
    clock->advance(1ms);
    check();
    EXPECT_EQ(remote.listRequests, 2);
}

TEST_F(RemoteLegalStateTest, ANewerReleaseWithTheSameConsentOnlyRecordsItsHead)
{
    const auto v2 = release(2, "v2");
    remote.publish(v2.remote(3, "bootstrap"), v2);
    start();
    check();
    choose(*state->blocking(), true);
    const OrderedJson proof = *state->proof("bootstrap");

    // Copies the documents and purposes of the accepted release and changes only version, id and
    // summary, none of which needs a new consent.
    auto v3 = v2;
    v3.legalVersion = 3;
    v3.legalReleaseId = "legal-v3";
    v3.changeSummary = "只改了措辞";
    remote.published = {v3.remote(4, "bootstrap")};
    // Drops the two requests made for the first release, so an empty list afterwards speaks for
    // this check alone.
    remote.documentRequests.clear();
    later();
    check();
    EXPECT_TRUE(remote.documentRequests.isEmpty()) << "no text is fetched";
    EXPECT_FALSE(state->pending()) << "the user is not asked again";
    // The proof still belongs to the release the user saw and accepted, while the cache's head
    // names the newer one.
    EXPECT_EQ(*state->proof("bootstrap"), proof);
    EXPECT_EQ(remote.cacheJson()["bootstrap"]["head"]["legal_release_id"], "legal-v3");

    // A restart keeps it that way.
    start();
    EXPECT_FALSE(state->pending());
    EXPECT_EQ(*state->proof("bootstrap"), proof);

    // A package-equal head is recorded on its own, without texts.
    remote = ScriptedRemoteLegal();
    auto same = package;
    // Its documents equal the package's, so there is nothing to ask: the entry is marked head_only
    // and forScope() offers no update.
    same.legalVersion = 2;
    same.legalReleaseId = "legal-same";
    remote.published = {same.remote(2, "contact_match")};
    start();
    check();
    EXPECT_TRUE(remote.documentRequests.isEmpty());
    EXPECT_TRUE(remote.cacheJson()["contact_match"]["head_only"].get<bool>());
    EXPECT_FALSE(state->forScope("contact_match"));
}

TEST_F(RemoteLegalStateTest, AnswersAreStoredOnceAndDecideWhatIsPending)
{
    const auto boot = release(2, "b");
    const auto contact = release(2, "c");
    const auto notice = release(2, "n");
    // The false argument says that no consent is needed, and the release then appears under the
    // scope key "notice" rather than "bootstrap".
    remote.publish(notice.remote(3, "bootstrap", false), notice);
    remote.publish(contact.remote(4, "contact_match"), contact);
    remote.publish(boot.remote(5, "bootstrap"), boot);
    start();
    // Set before any answer, so that the recorded event carries the account.
    state->setAccountId(QStringLiteral("u1"));
    check();
    QStringList keys;
    for (const auto &u : state->updates())
        keys.append(u.scopeKey());
    // updates() follows the publications at sequences 3, 4 and 5, but pending() below still puts
    // the basic release first.
    EXPECT_EQ(keys, QStringList({"notice", "contact_match", "bootstrap"}));

    // Declining the basic release leaves it blocking.
    EXPECT_EQ(state->pending()->scopeKey(), QStringLiteral("bootstrap"));
    choose(*state->blocking(), false);
    EXPECT_TRUE(state->blocking());
    // A refusal of the basic release is not stored as dismissed, so it can't be put aside like a
    // notice.
    EXPECT_FALSE(remote.cacheJson()["bootstrap"].contains("dismissed"));

    // Accepting twice keeps the first answer and records one event.
    const RemoteLegalUpdate basic = *state->blocking();
    choose(basic, true);
    const OrderedJson first = remote.cacheJson()["bootstrap"];
    // Moves the time on, so a second answer that overwrote the first would show a different
    // accepted_at.
    clock->advance(1min);
    choose(basic, true);
    EXPECT_EQ(remote.cacheJson()["bootstrap"]["event_id"], first["event_id"]);
    EXPECT_EQ(remote.cacheJson()["bootstrap"]["accepted_at"], first["accepted_at"]);
    const OrderedJson events = remote.cacheJson()["_events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["account_id"], "u1");
    EXPECT_EQ(events[0]["scope"], "bootstrap");
    EXPECT_EQ(events[0]["legal_proof"], *state->proof("bootstrap"));

    // The notice is acknowledged, the optional purpose declined: both leave.
    EXPECT_EQ(state->pending()->scopeKey(), QStringLiteral("notice"));
    choose(*state->pending(), true);
    EXPECT_TRUE(remote.cacheJson()["notice"]["dismissed"].get<bool>());
    EXPECT_EQ(state->pending()->scopeKey(), QStringLiteral("contact_match"));
    choose(*state->pending(), false);
    EXPECT_FALSE(state->pending());
    // A scope without a remote release gives an empty result, while the declined "contact_match"
    // throws: the refusal is remembered and never mistaken for having nothing to prove.
    EXPECT_FALSE(state->proof("diagnostic_feedback"));
    EXPECT_THROW(state->proof("contact_match"), LegalStateError);
}

TEST_F(RemoteLegalStateTest, ANewReleaseNeedingConsentAsksAgain)
{
    const auto v2 = release(2, "v2");
    const auto v3 = release(3, "v3");
    remote.publish(v2.remote(3, "contact_match"), v2);
    start();
    check();
    // A copy of the update as a page would hold it, used below to answer after it has been
    // replaced.
    const RemoteLegalUpdate shown = *state->pending();
    choose(shown, true);
    EXPECT_TRUE(state->proof("contact_match"));

    remote.publish(v3.remote(4, "contact_match"), v3);
    later();
    check();
    ASSERT_TRUE(state->pending());
    EXPECT_EQ(state->pending()->binding().releaseId(), QStringLiteral("legal-v3"));
    // Caught by hand because the message itself is checked; FAIL() covers the case that nothing is
    // thrown.
    try {
        state->proof("contact_match");
        FAIL();
    } catch (const LegalStateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("请先查看并同意相关协议更新"));
    }
    // The page of the replaced release cannot answer for the new one.
    try {
        choose(shown, true);
        FAIL();
    } catch (const LegalStateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("协议已更新，请重新查看"));
    }
    // The refused answer threw before it could add a second event.
    EXPECT_EQ(remote.cacheJson()["_events"].size(), 1u) << "only the first answer's event";
}

TEST_F(RemoteLegalStateTest, EventsWithoutAnAccountGoToTheFirstAccountThatClaimsThem)
{
    const auto v2 = release(2, "v2");
    remote.publish(v2.remote(3, "bootstrap"), v2);
    start();
    check();
    choose(*state->blocking(), true); // signed out: no account id
    // An answer given while signed out is still recorded, only without an owner.
    EXPECT_FALSE(remote.cacheJson()["_events"][0].contains("account_id"));
    const auto mine = runTask(state->claimEvents("alice"));
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0]["account_id"], "alice");
    // The claim is written to the cache too, which settles the owner: a later account can't take
    // the event over.
    EXPECT_EQ(remote.cacheJson()["_events"][0]["account_id"], "alice");
    // Taken after the first claim, so any write made for the second account would raise the count.
    const int writes = remote.cacheWrites;
    EXPECT_TRUE(runTask(state->claimEvents("bob")).isEmpty());
    EXPECT_EQ(remote.cacheWrites, writes) << "nothing left to claim: nothing is written";
}

TEST_F(RemoteLegalStateTest, AFailedCacheWriteKeepsMemoryAsStored)
{
    const auto v2 = release(2, "v2");
    remote.publish(v2.remote(3, "bootstrap"), v2);
    // Fails the write of the first check. The fetched release must then not be offered, as the
    // user's view would be ahead of the cache.
    remote.writesFail = true;
    start();
    check();
    EXPECT_FALSE(state->pending());
    EXPECT_EQ(checkFailures(), QStringList{"Legal cache write failed"});
    remote.writesFail = false;
    // The failed check used up its turn, so the retry needs another six hours.
    later();
    check();
    ASSERT_TRUE(state->blocking()) << checkFailures().join(',').toStdString();
    remote.writesFail = true;
    EXPECT_THROW(choose(*state->blocking(), true), LegalStateError);
    // The same rule holds for an answer: if it can't be written, the update stays unaccepted in
    // memory.
    EXPECT_FALSE(state->accepted(*state->blocking()));
}

TEST_F(RemoteLegalStateTest, ADamagedOrConflictingCacheIsReadAsAbsentAndFetchedAgain)
{
    // A valid cache to damage: an accepted basic release with its event.
    const auto v2 = release(2, "v2");
    remote.publish(v2.remote(3, "bootstrap"), v2);
    start();
    check();
    choose(*state->blocking(), true);
    const OrderedJson valid = remote.cacheJson();
    const OrderedJson event = valid["_events"][0];

    struct Case
    {
        const char *name;
        std::function<QString()> cache;
        std::size_t keptEvents;
    };
    // Returns a maker of a damaged cache text. It captures the valid cache by value and changes a
    // fresh copy, so the cases don't build on each other's damage.
    const auto damaged = [&](std::function<void(OrderedJson &)> change) {
        return [valid, change] {
            OrderedJson c = valid;
            change(c);
            return QString::fromUtf8(toJsonBytes(c));
        };
    };
    // Text that can't be read as an object loses everything, so no event is kept. Where only an
    // entry is damaged, the valid event survives, which is the 1 in the remaining cases.
    const std::vector<Case> cases = {
        {"no JSON", [] { return QStringLiteral("{\"bootstrap\":"); }, 0},
        {"no object", [] { return QStringLiteral("[1,2]"); }, 0},
        {"entry no object", damaged([](OrderedJson &c) { c["bootstrap"] = 3; }), 1},
        {"garbled manifest",
         damaged([](OrderedJson &c) { c["bootstrap"]["manifest"]["remote_update"] = "x"; }), 1},
        {"tampered text", damaged([&](OrderedJson &c) {
             // The manifest and its digest stay as they were, so the changed text no longer
             // matches them.
             c["bootstrap"]["texts"][toStdString(v2.documents[0].asset())] = "改过的正文";
         }),
         1},
        {"head of another consent", damaged([&](OrderedJson &c) {
             // This head has other documents than the stored release, so the consent given for
             // that one can't cover it.
             auto v3 = release(3, "v3");
             c["bootstrap"]["head"] = v3.remote(4, "bootstrap");
         }),
         1},
        {"head-only entry the package does not cover",
         damaged([](OrderedJson &c) { c["bootstrap"]["head_only"] = true; }), 1},
        {"the package's version with other content", damaged([&](OrderedJson &c) {
             auto v1 = release(1, "v1b");
             c["bootstrap"]["manifest"] = v1.remote(3, "bootstrap");
         }),
         1},
        {"an invalid event is dropped too", damaged([&](OrderedJson &c) {
             // Two things are damaged at once: the entry, and a second event whose proof says it
             // wasn't accepted. Only the original event may remain.
             c["bootstrap"] = 3;
             OrderedJson bad = c["_events"][0];
             bad["legal_proof"]["accepted"] = false;
             c["_events"].push_back(bad);
         }),
         1},
    };
    for (const auto &c : cases) {
        // The published list still holds the valid release, which is what the check at the end of
        // each case finds.
        remote.cache = c.cache();
        remote.listRequests = 0;
        engine.clearLog();
        ASSERT_NO_THROW(start()) << c.name;
        EXPECT_FALSE(state->forScope("bootstrap")) << c.name;
        const auto logged = engine.logMessages(QStringLiteral("orvat.legal"));
        // One line for the whole restore, even in the last case with its two kinds of damage.
        ASSERT_EQ(logged.size(), 1) << c.name;
        EXPECT_TRUE(logged[0].startsWith(QLatin1String("remote_cache_reset reason="))) << c.name;
        // The default covers a cache that was emptied and has no event list at all.
        const OrderedJson kept = state->cache().value("_events", OrderedJson::array());
        ASSERT_EQ(kept.size(), c.keptEvents) << c.name;
        if (c.keptEvents) {
            EXPECT_EQ(kept[0], event) << c.name;
        }

        // The next check fetches again and asks the user again.
        check();
        EXPECT_EQ(remote.listRequests, 1) << c.name;
        // The kept event records an earlier answer but doesn't answer for the fetched entry, so
        // the release blocks again.
        ASSERT_TRUE(state->blocking()) << c.name;
        EXPECT_EQ(remote.cacheJson()["_events"].size(), c.keptEvents) << c.name;
        later();
    }
}

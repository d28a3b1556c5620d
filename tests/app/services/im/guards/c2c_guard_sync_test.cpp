// The guard synchronisation of one account: the feed read over REST into the
// stored snapshot, the local clean-up on the IM client, and the chats ended
// on this device before the service confirms them.

#include "app/api/im/c2c_conversation_guard_store.h"
#include "app/api/im/network_c2c_conversation_guard_repository.h"
#include "app/services/im/guards/c2c_guard_sync.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/app/services/im/fake_im_chat_client.h"
#include "tests/support/test_engine.h"
#include "tests/support/thrown_by.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kGuards = QStringLiteral("/api/v1/me/c2c-conversation-guards");
const QString kApiBase = QStringLiteral("https://api.example.test/api/v1");
// The key ends in the percent-encoded kApiBase and the user id of `scope`, so kApiBase, the "42"
// of the fixture and this string have to change together; otherwise the tests seed and read an
// entry the store never touches.
const QString kStoredKey =
    QStringLiteral("c2c_conversation_guards.v2.https%3A%2F%2Fapi.example.test%2Fapi%2Fv1.42");

// Builds one feed item. Both times are fixed, so guards differ only in id, peer, type and epoch;
// the defaults describe an ended chat in its first epoch.
json guardJson(qint64 id, qint64 peer, const QString &im, const char *type = "terminated",
               qint64 epoch = 1)
{
    return {{"id", id},
            {"peer_user_id", peer},
            {"peer_im_user_id", im.toStdString()},
            {"relation_epoch", epoch},
            {"event_type", type},
            {"not_before", "2024-05-01T00:00:00Z"},
            {"created_at", "2024-05-01T00:00:00Z"}};
}

// Wraps items in the service's envelope. Without `next` the field next_after_id is left out
// altogether, not sent as null, which is how a test gets a page that promises more but names no
// cursor.
FakeReply page(json items, bool hasMore = false, std::optional<qint64> next = std::nullopt)
{
    json data{{"items", std::move(items)}, {"has_more", hasMore}};
    if (next)
        data["next_after_id"] = *next;
    return FakeReply::envelope(data);
}

// Joins a real repository and a real store to the fake IM client, with the replies scripted on
// `server`. The order of the members matters: `sync` is built by makeSync() in its own
// initialiser, so what that method copies (`im`, `diagnostics`, the engine's messenger) must be
// declared above it.
class C2cGuardSyncTest : public ImRestTest
{
protected:
    TestEngine engine;
    std::shared_ptr<FakeImChatClient> im = std::make_shared<FakeImChatClient>(clock);
    // The sink drops the log lines; tests look at the counters through count().
    std::shared_ptr<C2cGuardDiagnostics> diagnostics =
        std::make_shared<C2cGuardDiagnostics>([](const QString &) {});
    ConversationSessionScope scope{QStringLiteral("42"), 1};
    // Kept apart from `scope` so that a test can change the session while a run started with the
    // old scope is still going.
    ConversationSessionScope currentScope = scope;
    bool paused = false;
    // Each set of ended peers in the order it was reported. Tests look at last(), as one run may
    // report more than one.
    QList<QSet<QString>> terminated;
    QList<bool> ready;
    int friendsChanged = 0;
    std::shared_ptr<C2cGuardSync> sync = makeSync();

    // Makes a sync as a restarted app would, with nothing remembered but the stored entry. It
    // takes the pointers in `im` and `diagnostics` as they are now, so a test that replaces one
    // must call it again. The lambdas read `currentScope` and `paused` when they are called, so
    // changing those needs no new sync.
    std::shared_ptr<C2cGuardSync> makeSync()
    {
        C2cGuardSync::Dependencies deps;
        deps.repository = std::make_shared<NetworkC2cConversationGuardRepository>(client);
        deps.store = std::make_shared<SharedPreferencesC2cConversationGuardStore>(
            Preferences(engine.messenger()), kApiBase);
        deps.client = im;
        deps.diagnostics = diagnostics;
        deps.isCurrent = [this](const ConversationSessionScope &s) { return s == currentScope; };
        deps.cleanupPaused = [this] { return paused; };
        C2cGuardSync::Outputs outputs;
        outputs.terminatedPeers = [this](const QSet<QString> &peers) { terminated.append(peers); };
        outputs.ready = [this](bool r) { ready.append(r); };
        outputs.friendsChanged = [this] { ++friendsChanged; };
        return std::make_shared<C2cGuardSync>(deps, outputs);
    }

    void synchronize(bool reconcile = false) { runTask(sync->synchronize(scope, reconcile)); }
    // The limit only stops a hung run; a thousand round trips on a loaded
    // machine may take more than the usual ten seconds.
    std::optional<FormatException> formatFailure(
        std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return thrownBy<FormatException>(sync->synchronize(scope), limit);
    }

    // The cursor of each feed request since the test began, in order. Earlier runs stay in the
    // list, so a test with several cases has to index from the count it took before its own run.
    QStringList afterIds() const
    {
        QStringList out;
        for (const auto &request : server.requestsTo("GET", kGuards))
            out.append(request.query.queryItemValue(QStringLiteral("after_id")));
        return out;
    }
    // Gives a null JSON value when nothing is stored, so that a comparison with an expected value
    // fails instead of the parser throwing.
    json stored()
    {
        const auto value = engine.preferences().value(kStoredKey);
        return value ? json::parse(value->toString().toStdString()) : json();
    }
    // Finds the record by the peer's numeric id, not the IM id. A snapshot with "records" must
    // already be stored, because indexing a const JSON object needs the key to exist. An unknown
    // peer gives null.
    json storedRecordOf(qint64 peer)
    {
        // The named copy keeps the parsed document alive during the loop; looping over
        // stored()["records"] directly would leave the range pointing into a destroyed temporary
        // before C++23.
        const json all = stored();
        for (const auto &record : all["records"])
            if (record["event"]["peer_user_id"] == peer)
                return record;
        return json();
    }
    int count(C2cGuardDiagnostic d) const { return diagnostics->count(d); }
};

// An entry that can't be used counts as one rebuild and sends the feed back to cursor 0, while the
// readable one goes on from 7 and counts none. Either way the run succeeds and stores a good
// snapshot over the old entry.
TEST_F(C2cGuardSyncTest, AStoredSnapshotNobodyCanReadIsRebuiltFromTheStartOfTheFeed)
{
    const struct
    {
        const char *name;
        QString stored;
        const char *firstAfterId;
        int rebuilt;
    } cases[] = {
        {"a readable snapshot goes on from its cursor",
         QStringLiteral(R"({"version":2,"after_id":7,"legacy_peers":[],"records":[]})"), "7", 0},
        {"the older version", QStringLiteral(R"({"version":1,"after_id":7})"), "0", 1},
        {"a negative cursor", QStringLiteral(R"({"version":2,"after_id":-4,"records":[]})"), "0",
         1},
        {"no JSON", QStringLiteral("{not json"), "0", 1},
        {"a list of records that is no list",
         QStringLiteral(R"({"version":2,"after_id":7,"records":{}})"), "0", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        engine.preferences().seed(kStoredKey, c.stored);
        // New counters for each case, so that `rebuilt` is an absolute number. The sync must be
        // made after this and after the seed, to hold these counters and start from this case's
        // entry.
        diagnostics = std::make_shared<C2cGuardDiagnostics>([](const QString &) {});
        sync = makeSync();
        // Requests of earlier cases are still recorded. In the third case `before` is 2, and
        // afterIds().at(2) is the first request of that case.
        const int before = server.count("GET", kGuards);
        // Guard 9 lies beyond both starting points, 0 and 7, so one page suits every case and each
        // ends with after_id 9.
        server.enqueue("GET", kGuards, page(json::array({guardJson(9, 5, QStringLiteral("u5"))})));
        synchronize();
        EXPECT_EQ(afterIds().at(before), QString::fromLatin1(c.firstAfterId));
        EXPECT_EQ(count(C2cGuardDiagnostic::cacheRebuilt), c.rebuilt);
        EXPECT_EQ(stored()["after_id"], 9);
        EXPECT_TRUE(sync->isReady());
        EXPECT_EQ(ready.last(), true);
    }
}

// The older entry names peers by IM id only, with no guard behind them. They count as ended, and
// as long as one is left the stored cursor is not used, since its guard may lie before it.
TEST_F(C2cGuardSyncTest, LegacyPeersMakeEveryRunReadFromTheStartUntilAGuardNamesThem)
{
    engine.preferences().seed(QStringLiteral("c2c_conversation_guards.v1.42"),
                              QStringLiteral(R"(["u7"])"));
    server.enqueue("GET", kGuards, page(json::array({guardJson(3, 5, QStringLiteral("u5"))})));
    synchronize();
    EXPECT_EQ(terminated.last(), (QSet<QString>{QStringLiteral("u7"), QStringLiteral("u5")}));

    // Guard 4 is the first to name u7, and it reopens the chat: u7 leaves both the legacy list and
    // the ended peers, while u5 stays ended by guard 3.
    server.enqueue(
        "GET", kGuards,
        page(json::array({guardJson(4, 7, QStringLiteral("u7"), "relationship_reopened")})));
    synchronize();
    EXPECT_EQ(terminated.last(), QSet<QString>{QStringLiteral("u5")});

    server.enqueue("GET", kGuards, page(json::array()));
    synchronize();
    // Run 1 starts at 0 with nothing stored, run 2 at 0 again because u7 is still unnamed although
    // guard 3 was read, and run 3 at 4 because the legacy list is empty.
    EXPECT_EQ(afterIds(),
              (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("4")}));
    // The older entry stays where it was; only the current one is written.
    EXPECT_TRUE(engine.preferences().contains(QStringLiteral("c2c_conversation_guards.v1.42")));
    EXPECT_EQ(stored()["legacy_peers"], json::array());
}

// Each page claims there is more but gives no usable way on. Failing the run keeps it from asking
// for the same page forever or from skipping guards between the page's last id and the next
// cursor.
TEST_F(C2cGuardSyncTest, APageThatDoesNotMoveTheCursorOnFailsTheRunAndKeepsTheStoredSnapshot)
{
    const QString good =
        QStringLiteral(R"({"version":2,"after_id":4,"legacy_peers":[],"records":[]})");
    // With the stored cursor at 4, a page ending in guard 6 may only be followed by cursor 6.
    // Naming 8 would jump over a possible guard 7.
    const json guard6 = json::array({guardJson(6, 5, QStringLiteral("u5"))});
    const struct
    {
        const char *name;
        FakeReply reply;
        const char *error;
    } cases[] = {
        {"the next cursor is the current one", page(json::array(), true, 4),
         "C2C guard cursor did not advance"},
        {"no next cursor", page(guard6, true), "C2C guard cursor did not advance"},
        {"a next cursor past the page", page(guard6, true, 8), "C2C guard cursor did not advance"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        engine.preferences().seed(kStoredKey, good);
        sync = makeSync();
        // The counters are shared by all cases here, so each case compares with the value before
        // its run.
        const int failures = count(C2cGuardDiagnostic::syncFailed);
        server.enqueue("GET", kGuards, c.reply);
        const std::optional<FormatException> failure = formatFailure();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message(), QString::fromLatin1(c.error));
        EXPECT_EQ(count(C2cGuardDiagnostic::syncFailed), failures + 1);
        // Compares the raw text, so even a rewrite with the same content would fail.
        EXPECT_EQ(engine.preferences().value(kStoredKey)->toString(), good);
        EXPECT_FALSE(sync->isReady());
    }
}

// The budget is the last stop for a feed whose every page is valid but which never ends.
TEST_F(C2cGuardSyncTest, TheFeedIsReadForAtMostAThousandPages)
{
    server.on("GET", kGuards, [](const RecordedRequest &request) {
        const qint64 after = request.query.queryItemValue(QStringLiteral("after_id")).toLongLong();
        // Each answer holds the guard right after the cursor and moves on to it: after_id 0 gives
        // guard 1 and next 1, and so on. The cursor check never fails, so only the budget can end
        // the run, after the requests 0 to 999.
        return page(json::array({guardJson(after + 1, 5, QStringLiteral("u5"))}), true, after + 1);
    });
    const std::optional<FormatException> failure = formatFailure(std::chrono::minutes(2));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), QStringLiteral("C2C guard page budget exceeded"));
    EXPECT_EQ(server.count("GET", kGuards), 1000);
    // Pages read before the failure are not kept; the run stores no half-read feed.
    EXPECT_FALSE(engine.preferences().contains(kStoredKey));
}

// Guards that could not be saved must not be acted on. The run fails before any clean-up, so the
// device never loses history on the strength of a guard the next start would not know.
TEST_F(C2cGuardSyncTest, ASaveTheStoreRefusesFailsTheRunAndLeavesTheGuardsNotReady)
{
    server.enqueue("GET", kGuards, page(json::array({guardJson(3, 5, QStringLiteral("u5"))})));
    engine.preferences().failNextWrite();
    const auto failure = thrownBy<C2cGuardStateError>(sync->synchronize(scope));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(), QStringLiteral("C2C guard persistence failed"));
    EXPECT_EQ(count(C2cGuardDiagnostic::persistenceFailed), 1);
    EXPECT_EQ(count(C2cGuardDiagnostic::syncFailed), 1);
    EXPECT_FALSE(sync->isReady());
    // `ready` may have received false during the run; only a true would be wrong.
    EXPECT_FALSE(ready.contains(true));
    EXPECT_EQ(im->count(QStringLiteral("cleanLocalC2cBefore")), 0);
}

TEST_F(C2cGuardSyncTest, AnEndedChatLosesItsRowWhileAReopenedOneKeepsIt)
{
    server.enqueue(
        "GET", kGuards,
        page(json::array({guardJson(3, 5, QStringLiteral("u5")),
                          guardJson(4, 6, QStringLiteral("u6"), "relationship_reopened")})));
    synchronize();
    // The first two calls belong to u5, whose history is cleaned before its row goes. The third is
    // u6: a reopened chat also loses its history from before the guard, but keeps its row.
    EXPECT_EQ(im->methods(), (QStringList{QStringLiteral("cleanLocalC2cBefore"),
                                          QStringLiteral("removeConversationFromList"),
                                          QStringLiteral("cleanLocalC2cBefore")}));
    EXPECT_EQ(im->calls[1].detail, QStringLiteral("c2c:u5"));
    EXPECT_EQ(storedRecordOf(5)["stage"], "complete");
    EXPECT_EQ(storedRecordOf(6)["stage"], "complete");
    EXPECT_EQ(count(C2cGuardDiagnostic::cleanupCompleted), 2);

    // A reconcile runs the clean-up of finished records again.
    server.enqueue("GET", kGuards, page(json::array()));
    // Clears the log so that the count of 2 below is the reconcile's alone, one clean-up for each
    // stored record.
    im->clearCalls();
    synchronize(true);
    // A reconcile reads from 0 although the stored cursor is already 4.
    EXPECT_EQ(afterIds().last(), QStringLiteral("0"));
    EXPECT_EQ(im->count(QStringLiteral("cleanLocalC2cBefore")), 2);
}

TEST_F(C2cGuardSyncTest, ACleanUpCursorThatStandsStillFailsThatRecordAlone)
{
    // Not finished, and no cursor to go on from: the same cursor the first call was given. Only u5
    // gets this answer; the queue is then empty and u6 completes.
    im->cleanupResults = {ImLocalC2cCleanupResult{false, std::nullopt}};
    server.enqueue("GET", kGuards,
                   page(json::array({guardJson(3, 5, QStringLiteral("u5")),
                                     guardJson(4, 6, QStringLiteral("u6"))})));
    synchronize();
    EXPECT_EQ(count(C2cGuardDiagnostic::cleanupHistoryFailed), 1);
    EXPECT_EQ(storedRecordOf(6)["stage"], "complete");
    EXPECT_EQ(storedRecordOf(5)["stage"], "history");

    // The next run takes up u5 again from its "history" stage without a new guard for it. The
    // failure count stays at 1 because this attempt succeeds.
    server.enqueue("GET", kGuards, page(json::array()));
    synchronize();
    EXPECT_EQ(storedRecordOf(5)["stage"], "complete");
    EXPECT_EQ(count(C2cGuardDiagnostic::cleanupHistoryFailed), 1);
}

// The limit per run keeps a long history from holding up one synchronisation; the stored cursor
// makes the next run continue instead of starting over.
TEST_F(C2cGuardSyncTest, TheHistoryIsCleanedTenPagesARunAndGoesOnFromItsCursorNextTime)
{
    // Eleven unfinished answers are one more than a run uses. Run 1 passes no cursor, then c1 to
    // c9, and stores c10. Run 2 passes c10, gets c11, passes that and finds the queue empty, which
    // means complete.
    for (int i = 1; i <= 11; ++i)
        im->cleanupResults.push_back({false, QStringLiteral("c%1").arg(i)});
    server.enqueue("GET", kGuards, page(json::array({guardJson(3, 5, QStringLiteral("u5"))})));
    synchronize();
    EXPECT_EQ(im->cleanupCursors.size(), 10);
    EXPECT_EQ(im->cleanupCursors.first(), std::nullopt);
    EXPECT_EQ(storedRecordOf(5)["stage"], "history");
    EXPECT_EQ(storedRecordOf(5)["cleanup_cursor"], "c10");

    server.enqueue("GET", kGuards, page(json::array()));
    synchronize();
    EXPECT_EQ(im->cleanupCursors.mid(10),
              (QList<std::optional<QString>>{QStringLiteral("c10"), QStringLiteral("c11")}));
    EXPECT_EQ(storedRecordOf(5)["stage"], "complete");
}

// A pause holds back only the work on the device. The guard is still read and stored, and its
// record waits in the "history" stage.
TEST_F(C2cGuardSyncTest, APausedCleanUpTouchesNothingOnTheDevice)
{
    paused = true;
    server.enqueue("GET", kGuards, page(json::array({guardJson(3, 5, QStringLiteral("u5"))})));
    synchronize();
    EXPECT_TRUE(im->calls.isEmpty());
    EXPECT_EQ(count(C2cGuardDiagnostic::cleanupPaused), 1);
    EXPECT_EQ(storedRecordOf(5)["stage"], "history");
}

TEST_F(C2cGuardSyncTest, AChatEndedHereStaysEndedUntilANewerGuardArrives)
{
    // The service's last word on u5 is "reopened", so only the local mark can make the chat count
    // as ended.
    server.enqueue(
        "GET", kGuards,
        page(json::array({guardJson(3, 5, QStringLiteral("u5"), "relationship_reopened")})));
    synchronize();
    sync->markTerminatedLocally(scope,
                                ImConversationKey{ImConversationKind::c2c, QStringLiteral("u5")});
    EXPECT_TRUE(terminated.last().contains(QStringLiteral("u5")));

    server.enqueue("GET", kGuards, page(json::array()));
    synchronize(true); // guard 3 is known already: not newer than the local end
    EXPECT_TRUE(sync->hasLocalTermination(QStringLiteral("u5")));
    EXPECT_TRUE(terminated.last().contains(QStringLiteral("u5")));

    // Guard 8 is newer than anything known when the chat was ended here, so it outranks the local
    // mark and reopens the chat.
    server.enqueue(
        "GET", kGuards,
        page(json::array({guardJson(8, 5, QStringLiteral("u5"), "relationship_reopened", 2)})));
    synchronize();
    EXPECT_FALSE(sync->hasLocalTermination(QStringLiteral("u5")));
    EXPECT_FALSE(terminated.last().contains(QStringLiteral("u5")));
}

TEST_F(C2cGuardSyncTest, ARunWhoseSessionEndedChangesNothing)
{
    // The held reply stops the run in the middle of its request. The session changes only once the
    // server has that request, so the page reaches a run whose scope is no longer current.
    server.enqueue("GET", kGuards, FakeReply::held());
    auto task = sync->synchronize(scope);
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    currentScope = {QStringLiteral("43"), 2};
    server.release(page(json::array({guardJson(3, 5, QStringLiteral("u5"))})));
    runTask(std::move(task));
    EXPECT_FALSE(engine.preferences().contains(kStoredKey));
    EXPECT_FALSE(ready.contains(true));
    EXPECT_EQ(count(C2cGuardDiagnostic::syncSucceeded), 0);
}

} // namespace

// The hall summaries of one list against a loopback service and the virtual
// clock: batches, one read at a time, expiry, and the reads a reset or a new
// session drops.
#include "app/api/client/network_client_provider.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/viewmodels/creator/hall_summary_view_model.h"
#include "framework/async/virtual_clock.h"
#include "tests/support/fake_rest_server.h"
#include "tests/support/task_probe.h"
#include "tests/support/test_engine.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const QString kSummaries = QStringLiteral("/api/v1/creator-hall-summaries");
// The label expected for the within_15m bucket that item() sends.
const QString kWithin15 = QStringLiteral("15分钟内登录");

AuthTokenSnapshot account(const char *user)
{
    return AuthTokenSnapshot{QStringLiteral("t-") + QString::fromLatin1(user),
                             QStringLiteral("r-") + QString::fromLatin1(user),
                             QStringLiteral("entry_home"), QString::fromLatin1(user)};
}

// One summary as the service sends it. The validity is a duration in seconds, not a point in time,
// and the activity block is sent whether or not the request asked for it.
json item(qint64 id, double validSeconds = 45)
{
    return {{"creator_id", id},
            {"recent_login", {{"bucket", "within_15m"}, {"valid_for_seconds", validSeconds}}},
            {"activity",
             {{"published_posts_7d", 1}, {"published_posts_30d", 2}, {"latest_post_state", "none"}}}};
}

json answer(const QList<qint64> &ids, double validSeconds = 45)
{
    json items = json::array();
    for (qint64 id : ids)
        items.push_back(item(id, validSeconds));
    return {{"items", items}};
}

// Both ends are included: range(1, 22) gives 22 ids.
QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> ids;
    for (qint64 id = from; id <= to; ++id)
        ids.append(id);
    return ids;
}

// Keeps the order of the query, so tests can compare batches exactly. A request without the
// parameter gives an empty list.
QList<qint64> idsAsked(const RecordedRequest &request)
{
    QList<qint64> ids;
    const QString raw = request.query.queryItemValue(QStringLiteral("creator_ids"));
    for (const QString &part : raw.split(u',', Qt::SkipEmptyParts))
        ids.append(part.toLongLong());
    return ids;
}

// A container signed in as user 42 with one summary list kept listened to. Reads stay open until a
// test releases them, which lets it act while a request is in flight.
struct HallFixture
{
    HallFixture()
        : container({engineMessengerProvider.overrideWithValue(engine.messenger()),
                     apiBaseUrlProvider.overrideWithValue(server.baseUrl()),
                     clockProvider.overrideWithValue(std::shared_ptr<Clock>(clock)),
                     initialAuthTokensProvider.overrideWithValue(
                         std::optional<AuthTokenSnapshot>(account("42")))})
    {
        // The standing reply for this path; a reply queued with enqueue() is used before it.
        server.on("GET", kSummaries, FakeReply::held());
        keep(currentKey());
    }
    ~HallFixture() { server.holdEverything(); }

    HallSummaryKey currentKey()
    {
        return {QStringLiteral("hall:all"), container.read(sessionIdentityProvider)};
    }
    // Points the fixture at another instance: model(), map() and label() all read through the
    // stored key, so they follow it.
    void keep(const HallSummaryKey &k)
    {
        key = k;
        listening = container.listen(hallSummaryViewModelProvider(k),
                                     [](const HallSummaryMap &) {});
    }
    HallSummaryViewModel &model() { return container.read(hallSummaryViewModelProvider(key).notifier()); }
    HallSummaryMap map() { return container.read(hallSummaryViewModelProvider(key)); }
    QList<qint64> mapIds()
    {
        QList<qint64> ids;
        for (const HallCardData &card : map())
            ids.append(card.summary.creatorId);
        return ids;
    }
    // Empty both for an id without a card and for a card whose label has gone, so tests that must
    // tell these apart also look the card up in the map.
    std::optional<QString> label(qint64 id)
    {
        const HallCardData *card = map().find(id);
        return card ? card->summary.recentLoginLabel : std::nullopt;
    }
    bool heldIs(int count)
    {
        return waitUntil([&] { return server.heldCount() == count; });
    }
    // Answers the oldest read with summaries of exactly the ids it asked for.
    void answerOldest(double validSeconds = 45)
    {
        const QList<RecordedRequest> asked = server.requestsTo("GET", kSummaries);
        // Requests asked minus those still held gives the number already answered, which is the
        // index of the oldest open one as long as answers go out in order. With 2 asked and 1
        // held, that is asked[1]. At least one read must be held.
        const int answered = int(asked.size()) - server.heldCount();
        server.release("GET", kSummaries,
                       FakeReply::envelope(answer(idsAsked(asked[answered]), validSeconds)));
    }
    // Changes the session only. The stored key still names the old identity until
    // keep(currentKey()) is called.
    void signIn(const AuthTokenSnapshot &s)
    {
        container.read(sessionStoreProvider.notifier())
            .setSession(s.accessToken, s.refreshToken, s.nextStep, s.userId);
    }

    // Order matters here: the container is built from the engine, clock and server, so they are
    // declared first. Destruction runs in reverse, ending the subscription and the container while
    // those three still exist.
    TestEngine engine;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    ProviderContainer container;
    HallSummaryKey key;
    ProviderSubscription listening;
};

TEST(HallSummaryViewModel, ReadsVisibleIdsInBatchesOfTwentyOneAtATime)
{
    HallFixture f;
    // 22 ids make one full batch of 20 and leave 21 and 22 waiting.
    TaskProbe<void> round(f.model().visible(range(1, 22), true));
    ASSERT_TRUE(f.heldIs(1));
    auto asked = f.server.requestsTo("GET", kSummaries);
    EXPECT_EQ(idsAsked(asked[0]), range(1, 20));
    EXPECT_EQ(asked[0].query.queryItemValue(QStringLiteral("include_activity")),
              QStringLiteral("true"));

    // Reported while a read is out: no second request now, the new ids join
    // the next batch, and ids no longer visible are not read.
    TaskProbe<void> again(f.model().visible({21, 30, 5}, true));
    // The second report finishes at once, because the round already running picks up its ids.
    EXPECT_TRUE(again.done());
    f.answerOldest();
    ASSERT_TRUE(f.heldIs(1));
    asked = f.server.requestsTo("GET", kSummaries);
    ASSERT_EQ(asked.size(), 2);
    // 5 was in the first batch and 22 is no longer visible, which leaves 21 and 30.
    EXPECT_EQ(idsAsked(asked[1]), (QList<qint64>{21, 30}));
    EXPECT_EQ(f.mapIds(), range(1, 20));
    // The first call covers the whole round, so it stays open until the second batch is answered
    // too.
    EXPECT_FALSE(round.done());

    f.answerOldest();
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    EXPECT_FALSE(round.failed());
    EXPECT_EQ(f.mapIds().size(), 22);
    EXPECT_EQ(f.label(30), kWithin15);

    // Scrolling back over read cards asks nothing.
    QList<qint64> shown = range(1, 21);
    // 22 is left out because it scrolled away before its batch and was never read.
    shown.append(30);
    TaskProbe<void> back(f.model().visible(shown, true));
    EXPECT_TRUE(back.done());
    EXPECT_EQ(f.server.count("GET", kSummaries), 2);
}

TEST(HallSummaryViewModel, OnlyTheBatchsCreatorsAreTakenAndALaterDuplicateWins)
{
    HallFixture f;
    TaskProbe<void> round(f.model().visible({1, 2}, false));
    ASSERT_TRUE(f.heldIs(1));
    // 2 comes twice with different validities, and 99 was never asked for.
    json items = json::array({item(2, 10), item(99), item(1), item(2, 45)});
    items[1]["creator_id"] = 99;
    f.server.release("GET", kSummaries, FakeReply::envelope({{"items", items}}));
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    // In the order first put; the second answer for 2 replaced the first.
    EXPECT_EQ(f.mapIds(), (QList<qint64>{2, 1}));
    // The virtual clock still stands at zero, so the second copy's 45 seconds are also the expiry
    // time; the first copy would have given 10s.
    EXPECT_EQ(f.map().find(2)->expiresAt, 45s);
}

TEST(HallSummaryViewModel, EachLabelDropsAtItsOwnExpiryAndTheActivityStays)
{
    HallFixture f;
    TaskProbe<void> round(f.model().visible({1, 2}, true));
    ASSERT_TRUE(f.heldIs(1));
    json items = json::array({item(1, 10), item(2, 45)});
    f.server.release("GET", kSummaries, FakeReply::envelope({{"items", items}}));
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    EXPECT_EQ(f.label(1), kWithin15);

    // One millisecond short of the 10 seconds of card 1.
    f.clock->advance(9999ms);
    EXPECT_EQ(f.label(1), kWithin15);
    // At exactly 10 s the label is already gone, so the expiry moment itself no longer counts as
    // valid.
    f.clock->advance(1ms);
    EXPECT_FALSE(f.label(1));
    EXPECT_TRUE(f.map().find(1)->summary.activity);
    EXPECT_EQ(f.label(2), kWithin15);
    // 10 s + 35 s reaches the 45 s expiry of card 2.
    f.clock->advance(35s);
    EXPECT_FALSE(f.label(2));
    // Expiry removes only the label; the card, its place and its expiry time remain.
    EXPECT_EQ(f.map().find(2)->expiresAt, 45s);
    EXPECT_EQ(f.mapIds(), (QList<qint64>{1, 2}));
}

TEST(HallSummaryViewModel, AResultWhoseValidityRanOutWhileInFlightShowsNoLabel)
{
    HallFixture f;
    TaskProbe<void> round(f.model().visible({1}, false));
    ASSERT_TRUE(f.heldIs(1));
    // Time in flight counts against the validity: 0.5 s less the 0.6 s spent waiting is below
    // zero, and validFor is held at 0.
    f.clock->advance(600ms);
    f.answerOldest(0.5);
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    ASSERT_TRUE(f.map().find(1));
    EXPECT_FALSE(f.label(1));
    EXPECT_EQ(f.map().find(1)->summary.validFor, 0us);
    // The activity was not requested, but item() sends it anyway and it is kept.
    EXPECT_TRUE(f.map().find(1)->summary.activity);
}

TEST(HallSummaryViewModel, AResetDropsTheReadInFlightAndReadsAgain)
{
    HallFixture f;
    TaskProbe<void> round(f.model().visible({1, 2}, false));
    ASSERT_TRUE(f.heldIs(1));
    f.model().reset();
    // The old read is still answered, so the round can end, but its summaries must not reach the
    // map that the reset emptied.
    f.answerOldest();
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    EXPECT_TRUE(f.map().isEmpty());

    // Id 1 was already asked for before the reset. That it is read again shows that a reset also
    // forgets which ids were asked.
    TaskProbe<void> after(f.model().visible({1}, false));
    ASSERT_TRUE(f.heldIs(1));
    f.answerOldest();
    ASSERT_TRUE(waitUntil([&] { return after.done(); }));
    EXPECT_EQ(f.mapIds(), (QList<qint64>{1}));

    // Inactive, it ignores reports until a reset makes it active again.
    f.model().reset(false);
    EXPECT_TRUE(f.map().isEmpty());
    TaskProbe<void> ignored(f.model().visible({3}, false));
    EXPECT_TRUE(ignored.done());
    // Still the two reads from before: the dropped one and its repeat.
    EXPECT_EQ(f.server.count("GET", kSummaries), 2);
    f.model().reset(true);
    TaskProbe<void> active(f.model().visible({3}, false));
    ASSERT_TRUE(f.heldIs(1));
    EXPECT_EQ(f.server.count("GET", kSummaries), 3);
}

TEST(HallSummaryViewModel, AResultAfterTheSessionChangedIsDropped)
{
    HallFixture f;
    TaskProbe<void> round(f.model().visible({1}, false));
    ASSERT_TRUE(f.heldIs(1));
    const HallSummaryKey old = f.key;
    f.signIn(account("7"));
    // No reply is released here; the session change alone lets the round end.
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    EXPECT_TRUE(f.container.read(hallSummaryViewModelProvider(old)).isEmpty());
    // The instance of the old identity reads nothing any more.
    TaskProbe<void> stale(f.model().visible({2}, false));
    EXPECT_TRUE(stale.done());
    EXPECT_EQ(f.server.count("GET", kSummaries), 1);
}

TEST(HallSummaryViewModel, AFailedReadEndsTheRoundAndItsIdsAreNotAskedAgain)
{
    HallFixture f;
    TaskProbe<void> round(f.model().visible({1, 2}, false));
    ASSERT_TRUE(f.heldIs(1));
    f.server.release("GET", kSummaries,
                     FakeReply::envelope(nullptr, 50000, QStringLiteral("服务繁忙"), 500));
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    // The failure reaches the caller through the task of the round.
    EXPECT_TRUE(round.failed());
    EXPECT_TRUE(f.map().isEmpty());
    // The round must not stay marked as running, or the next report would only join it and send
    // nothing.
    EXPECT_FALSE(f.model().isRunning());

    TaskProbe<void> next(f.model().visible({1, 2, 3}, false));
    ASSERT_TRUE(f.heldIs(1));
    // 1 and 2 count as asked although they got no summary, so only 3 goes out.
    EXPECT_EQ(idsAsked(f.server.requestsTo("GET", kSummaries).last()), (QList<qint64>{3}));
}

TEST(HallSummaryViewModel, AfterA404NothingIsAskedUntilANewIdentity)
{
    HallFixture f;
    // Queued ahead of the held standing reply, so this read is answered without a release.
    f.server.enqueue("GET", kSummaries,
                     FakeReply::envelope(nullptr, 40400, QStringLiteral("无"), 404));
    TaskProbe<void> round(f.model().visible({1}, false));
    ASSERT_TRUE(waitUntil([&] { return round.done(); }));
    // Unlike the 500 above, a 404 ends the round without an error and stops further reads for this
    // identity.
    EXPECT_FALSE(round.failed());
    TaskProbe<void> more(f.model().visible({2, 3}, false));
    ASSERT_TRUE(waitUntil([&] { return more.done(); }));
    EXPECT_EQ(f.server.count("GET", kSummaries), 1);
    EXPECT_TRUE(f.map().isEmpty());

    f.signIn(account("7"));
    // Signing in is not enough: the fixture must move to the new identity's instance, which does
    // not carry over the stop. Its read is the second request and is held again, as the queued 404
    // is used up.
    f.keep(f.currentKey());
    TaskProbe<void> fresh(f.model().visible({2}, false));
    ASSERT_TRUE(f.heldIs(1));
    EXPECT_EQ(f.server.count("GET", kSummaries), 2);
}

TEST(HallSummaryViewModel, TheMonotonicClockIgnoresTheWallClock)
{
    HallFixture f;
    const HallMonotonicClock clock = f.container.read(hallMonotonicClockProvider);
    const auto start = clock();
    // Moving the wall clock leaves the monotonic reading as it was; advance() moves it by exactly
    // the given time.
    f.clock->setWallMicros(0);
    EXPECT_EQ(clock(), start);
    f.clock->advance(1500ms);
    EXPECT_EQ(clock() - start, 1500ms);
}

} // namespace

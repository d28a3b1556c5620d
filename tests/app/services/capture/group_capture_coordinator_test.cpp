/*
 * Exercises a GroupCaptureCoordinator from capture signal to server report, with the server,
 * clock, journal, lifecycle and signal source held by a GroupCaptureWorld. A pushed signal is
 * checked against its sequence and the group on screen, becomes a queued event mirrored in the
 * journal, and leaves the queue when it is accepted, finally rejected, too old or pushed out by
 * newer ones. Replies and journal text are set before the step that uses them, because opening the
 * group fetches the context and building the container restores the journal. Time moves by
 * advance(), so waits and TTLs are exact.
 */
#include "app/services/im/payload/group_capture_trust_store.h"
#include "group_capture_world.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using namespace std::chrono_literals;

namespace {

// Keeps the queue order, so comparing the result with the journal's ids checks order as well as
// content.
QStringList queuedIds(const std::shared_ptr<GroupCaptureCoordinator> &coordinator)
{
    QStringList ids;
    for (const GroupCaptureEvent &event : coordinator->queuedEvents())
        ids.append(event.clientEventId);
    return ids;
}

// Builds a complete journal as the coordinator reads it at start. The account scope decides
// whether the events are restored or thrown away, so a test can pass a foreign account with
// otherwise good events.
QString journalOf(const QString &account, const QList<GroupCaptureEvent> &events,
                  int ttlSeconds = 600)
{
    OrderedJson list = OrderedJson::array();
    for (const GroupCaptureEvent &event : events)
        list.push_back(event.toJournal());
    return QString::fromUtf8(toJsonBytes(OrderedJson{{"version", 1},
                                                     {"account_scope", toStdString(account)},
                                                     {"queue_ttl_seconds", ttlSeconds},
                                                     {"queue_max_events", 100},
                                                     {"events", list}}));
}

// Fills in the fields a restorable event needs, using the same group, membership and binding as
// the world's opened group. The caller supplies the time because the event's age decides whether a
// restore keeps it.
GroupCaptureEvent storedEvent(const QString &id, const QDateTime &observedAt)
{
    GroupCaptureEvent event;
    event.clientEventId = id;
    event.chatGroupId = 7;
    event.expectedMembershipId = QStringLiteral("gm_7_42");
    event.expectedImGroupBindingId = QStringLiteral("gb_7");
    event.observedAt = observedAt;
    event.platform = QStringLiteral("macos");
    event.detector = QStringLiteral("test_detector");
    return event;
}

} // namespace

TEST(GroupCaptureCoordinatorTest, AReportReachesTheServiceWithItsKeyAndLeavesTheJournalEmpty)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, &accepted);
    world.openGroup();
    // Taken after the group opened, so the group counts as on screen at the moment of observation.
    const QDateTime at = world.now();
    world.push(world.screenshot(1, at));

    // Stops the test here if nothing was sent, since first() needs a non-empty list.
    ASSERT_EQ(world.posts(), 1);
    const RecordedRequest post = world.server.requestsTo("POST", kEventsPath).first();
    const Json body = post.jsonBody();
    // The event id doubles as the idempotency key, which lets a resend be recognised as the same
    // report.
    EXPECT_EQ(post.header("idempotency-key"),
              QByteArray::fromStdString(body["client_event_id"].get<std::string>()));
    EXPECT_EQ(body["event_type"], "screenshot");
    EXPECT_EQ(body["expected_membership_id"], "gm_7_42");
    EXPECT_EQ(body["expected_im_group_binding_id"], "gb_7");
    EXPECT_EQ(body["surface"], "group_chat");
    EXPECT_EQ(body["protocol_version"], 2);
    EXPECT_EQ(body["observed_at"], toStdString(IsoDateTime::formatUtc(at)));
    EXPECT_TRUE(world.coordinator()->queuedEvents().isEmpty());
    // No text at all is expected: an emptied queue clears the journal instead of writing one with
    // an empty event list.
    EXPECT_FALSE(world.journal->text.has_value());
    EXPECT_EQ(world.coordinator()->dropNotice(), std::nullopt);
}

TEST(GroupCaptureCoordinatorTest, TwoSignalsWithOneKeyAreHandledOnce)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500)); // keeps everything queued
    world.openGroup();

    world.push(world.screenshot(1));
    world.push(world.screenshot(1));
    EXPECT_EQ(world.coordinator()->queuedEvents().size(), 1);
    // Another sequence, or the same sequence of another platform, is a new signal.
    world.push(world.screenshot(2));
    world.push(world.screenshot(1, {}, QStringLiteral("ios")));
    // Sequence 1, sequence 2 and sequence 1 from ios make three; the repeated signal added
    // nothing.
    EXPECT_EQ(world.coordinator()->queuedEvents().size(), 3);
    EXPECT_EQ(world.journal->eventIds(), queuedIds(world.coordinator()));
}

TEST(GroupCaptureCoordinatorTest, AStateSignalMustRiseAboveTheLastSequenceUntilTheAccountChanges)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    world.openGroup();
    const auto coordinator = world.coordinator();

    world.push(world.stateSignal(5, ScreenCaptureState::active));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::active);
    // Neither an equal sequence (5) nor a lower one (4) may change the state, so late or repeated
    // signals cannot end an active capture. Sequence 6 is the first that counts.
    world.push(world.stateSignal(5, ScreenCaptureState::inactive));
    world.push(world.stateSignal(4, ScreenCaptureState::inactive));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::active);
    world.push(world.stateSignal(6, ScreenCaptureState::inactive));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::inactive);

    // An account change resets the state, the queue and the last sequence together.
    world.signInAs(QStringLiteral("43"));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::unknown);
    EXPECT_TRUE(coordinator->queuedEvents().isEmpty());
    // Sequence 0 lies below the 6 seen before the change, so it is accepted only because the old
    // high mark is gone.
    world.push(world.stateSignal(0, ScreenCaptureState::active));
    EXPECT_EQ(coordinator->captureState(), ScreenCaptureState::active);
}

TEST(GroupCaptureCoordinatorTest, AFullQueueDropsItsOldestEventAndRaisesTheDropNotice)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(503));
    // The queue limit of 3 comes from the context, so this reply has to be in place before
    // openGroup() fetches it.
    world.server.on("GET", kContextPath, FakeReply::envelope(contextJson(600, 3)));
    world.openGroup();
    const auto coordinator = world.coordinator();
    EXPECT_EQ(coordinator->queueMaxEvents(), 3);
    // Starts empty and is set only by the listener, so the later check proves that the notice was
    // announced and not merely stored.
    std::optional<QString> heard;
    auto listening = coordinator->dropNoticeChanges().listen(
        [&](const std::optional<QString> &notice) { heard = notice; });

    // Offsets of one second give each event its own time, which shows below exactly which ones
    // survived.
    const QDateTime start = world.now();
    for (int i = 1; i <= 3; ++i)
        world.push(world.screenshot(i, start.addSecs(i)));
    EXPECT_EQ(coordinator->droppedCount(), 0);
    EXPECT_EQ(coordinator->dropNotice(), std::nullopt);
    // The fourth event exceeds the limit of 3: the one at +1 s goes, and those at +2, +3 and +4 s
    // stay.
    world.push(world.screenshot(4, start.addSecs(4)));

    QList<QDateTime> kept;
    for (const GroupCaptureEvent &event : coordinator->queuedEvents())
        kept.append(event.observedAt);
    EXPECT_EQ(kept, (QList<QDateTime>{start.addSecs(2), start.addSecs(3), start.addSecs(4)}));
    EXPECT_EQ(world.drops(), QStringList{QStringLiteral("queue_overflow")});
    EXPECT_EQ(coordinator->droppedCount(), 1);
    EXPECT_EQ(coordinator->dropNotice(), GroupCaptureCoordinator::dropNoticeText());
    EXPECT_EQ(heard, GroupCaptureCoordinator::dropNoticeText());
    // The journal must follow the drop too, or a restart would bring back the event that was
    // pushed out.
    EXPECT_EQ(world.journal->eventIds(), queuedIds(coordinator));
}

TEST(GroupCaptureCoordinatorTest, AnExpiredEventIsDroppedOnEnqueueAndOnDelivery)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    // With a TTL of 60 s, each advance of 61 s below takes an event one second past its limit.
    world.server.on("GET", kContextPath, FakeReply::envelope(contextJson(60)));
    world.openGroup();
    const auto coordinator = world.coordinator();
    // The group is already on screen at this time, so the drop below has age as its reason and not
    // a missing group.
    const QDateTime shown = world.now();

    // Seen while the chat was on screen, but reported only after the TTL.
    world.advance(61s);
    world.push(world.screenshot(1, shown.addSecs(0)));
    EXPECT_TRUE(coordinator->queuedEvents().isEmpty());
    EXPECT_EQ(world.drops(), QStringList{QStringLiteral("expired")});
    EXPECT_EQ(coordinator->dropNotice(), GroupCaptureCoordinator::dropNoticeText());
    EXPECT_EQ(world.posts(), 0);

    // Queued in time, then the application went away until it was too old.
    world.push(world.screenshot(2));
    EXPECT_EQ(world.posts(), 1);
    // Going to the background halts the retry that the 500 reply had scheduled, so the event stays
    // queued and grows old.
    world.lifecycle.moveTo(AppLifecycleState::Hidden);
    world.advance(61s);
    EXPECT_EQ(world.posts(), 1) << "no retry in the background";
    world.lifecycle.moveTo(AppLifecycleState::Resumed);
    world.settle();
    // The age is checked before sending on resume, so the count stays at the single attempt made
    // before the application was hidden.
    EXPECT_EQ(world.posts(), 1);
    EXPECT_TRUE(coordinator->queuedEvents().isEmpty());
    EXPECT_EQ(world.drops(), (QStringList{QStringLiteral("expired"), QStringLiteral("expired")}));
    EXPECT_FALSE(world.journal->text.has_value());
}

TEST(GroupCaptureCoordinatorTest, AFinalRejectionDropsTheEventAndAnyOtherFailureKeepsIt)
{
    struct Case
    {
        int status;
        std::optional<QString> dropped; // nothing: kept for a retry
    };
    // 409 and 403 are final answers that a resend would not change. 408, 429 and 500 may pass, so
    // the event stays queued for them.
    const QList<Case> cases{
        {409, QStringLiteral("api_rejected_409")},
        {403, QStringLiteral("api_rejected_403")},
        {408, std::nullopt},
        {429, std::nullopt},
        {500, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        GroupCaptureWorld world;
        world.server.on("POST", kEventsPath, failedWith(c.status));
        world.openGroup();
        world.push(world.screenshot(1));
        const auto coordinator = world.coordinator();
        EXPECT_EQ(world.posts(), 1);
        if (c.dropped) {
            EXPECT_TRUE(coordinator->queuedEvents().isEmpty());
            EXPECT_EQ(world.drops(), QStringList{*c.dropped});
            EXPECT_EQ(coordinator->dropNotice(), GroupCaptureCoordinator::dropNoticeText());
            EXPECT_FALSE(world.journal->text.has_value());
        } else {
            EXPECT_EQ(coordinator->queuedEvents().size(), 1);
            EXPECT_TRUE(world.drops().isEmpty());
            EXPECT_EQ(world.journal->eventIds(), queuedIds(coordinator));
            // The first retry is due one second after the failed attempt.
            world.advance(1s);
            world.settle();
            EXPECT_EQ(world.posts(), 2);
        }
    }
}

TEST(GroupCaptureCoordinatorTest, TooManyRequestsRetriesAfterOneTwoFourSecondsUpToAMinute)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(429));
    world.openGroup();
    world.push(world.screenshot(1));
    ASSERT_EQ(world.posts(), 1);
    const QString key = QString::fromUtf8(
        *world.server.requestsTo("POST", kEventsPath).first().header("idempotency-key"));

    // Counts the attempts expected so far, beginning with the one made when the screenshot was
    // pushed.
    int expected = 1;
    // The wait doubles from 1 to 32 s and is then held at 60 instead of reaching 64. The steps add
    // up to 183 s, so the queue's TTL has to be longer than that or the event would expire before
    // the last one.
    for (const int seconds : {1, 2, 4, 8, 16, 32, 60, 60}) {
        SCOPED_TRACE(seconds);
        // One millisecond short of the wait nothing may be sent; the next millisecond triggers the
        // attempt. Checking both sides catches a retry that comes early as well as one that comes
        // late.
        world.advance(std::chrono::seconds(seconds) - 1ms);
        EXPECT_EQ(world.posts(), expected);
        world.advance(1ms);
        world.settle();
        // The increment inside the check carries over to the next round, so the count runs from 2
        // to 9.
        EXPECT_EQ(world.posts(), ++expected);
    }
    // Retries must reuse the key of the first attempt; a new key would make each of them look like
    // a separate report.
    for (const RecordedRequest &post : world.server.requestsTo("POST", kEventsPath))
        EXPECT_EQ(post.header("idempotency-key"), key.toUtf8());

    // Once through, the next failure starts again at one second.
    world.server.on("POST", kEventsPath, &accepted);
    // The pending retry is waiting the capped 60 s, so a shorter step would not deliver the event.
    world.advance(60s);
    world.settle();
    EXPECT_TRUE(world.coordinator()->queuedEvents().isEmpty());
    world.server.on("POST", kEventsPath, failedWith(429));
    world.push(world.screenshot(2));
    // Already includes the failed first attempt for the new event, so one more post after a second
    // proves that the wait was reset from 60 s.
    const int before = world.posts();
    world.advance(1s);
    world.settle();
    EXPECT_EQ(world.posts(), before + 1);
}

TEST(GroupCaptureCoordinatorTest, TheSameUsersJournalIsRestoredAfterARestart)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(502));
    world.openGroup();
    world.push(world.screenshot(1));
    const QStringList unsent = queuedIds(world.coordinator());
    ASSERT_EQ(unsent.size(), 1);

    // The world's journal and server outlive the restart, so the unsent event can reach the next
    // coordinator only through the journal text.
    world.restart();
    world.server.on("POST", kEventsPath, &accepted);
    // Building the container is enough to restore and send; no group has to be opened for events
    // that were already observed.
    world.container();
    world.settle();

    const auto posts = world.server.requestsTo("POST", kEventsPath);
    // One failed attempt from before the restart and one accepted after it.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts.last().header("idempotency-key"), unsent.first().toUtf8());
    EXPECT_TRUE(world.coordinator()->queuedEvents().isEmpty());
    EXPECT_FALSE(world.journal->text.has_value());
}

TEST(GroupCaptureCoordinatorTest, AnotherUsersJournalIsClearedWithoutSendingIt)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, &accepted);
    // The event is fresh and well formed, so the foreign account 43 is the only reason to discard
    // it; the world is signed in as 42.
    world.journal->text =
        journalOf(QStringLiteral("43"), {storedEvent(QStringLiteral("e-1"), world.now())});
    world.container();

    EXPECT_EQ(world.posts(), 0);
    EXPECT_FALSE(world.journal->text.has_value());
    // Clearing another user's journal is not counted as a loss for the current one.
    EXPECT_EQ(world.coordinator()->droppedCount(), 0);
}

TEST(GroupCaptureCoordinatorTest, SwitchingAccountsEmptiesTheQueueAndClearsTheJournal)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    world.openGroup();
    world.push(world.screenshot(1));
    // Makes sure there is something to clear; otherwise the checks after the account change would
    // prove nothing.
    ASSERT_TRUE(world.journal->text.has_value());

    world.signInAs(QStringLiteral("43"));
    const auto coordinator = world.coordinator();
    EXPECT_TRUE(coordinator->queuedEvents().isEmpty());
    EXPECT_FALSE(world.journal->text.has_value());
    // The limits go back to their default along with the queue.
    EXPECT_EQ(coordinator->queueTtlSeconds(), 600);

    // The old account's retry does not come back, and its group is off screen.
    world.advance(2min);
    world.settle();
    // The one post is the old account's first attempt. Two minutes is longer than the 60 s cap on
    // the wait, so a surviving retry would have shown up here.
    EXPECT_EQ(world.posts(), 1);
    world.push(world.screenshot(2));
    // The group was registered for the old account, so the new one has none on screen until it
    // opens one itself.
    EXPECT_EQ(world.drops().last(), QStringLiteral("no_current_group_at_observation"));
}

TEST(GroupCaptureCoordinatorTest, RestoringDropsWhatCannotBeSentAndRewritesTheJournal)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    const QDateTime now = world.now();
    GroupCaptureEvent broken = storedEvent(QStringLiteral("e-broken"), now);
    OrderedJson brokenEntry = broken.toJournal();
    // Removing one required field makes this entry unreadable without spoiling the rest of the
    // journal.
    brokenEntry.erase("detector");
    // Four entries, of which one can stay: the second lacks its detector, the third is 601 s old,
    // and the last repeats the id of the first.
    OrderedJson list =
        OrderedJson::array({storedEvent(QStringLiteral("e-1"), now).toJournal(), brokenEntry,
                            storedEvent(QStringLiteral("e-old"), now.addSecs(-601)).toJournal(),
                            storedEvent(QStringLiteral("e-1"), now).toJournal()});
    // No TTL is stored here, so the default of 600 s applies and an age of 601 s is just too old.
    world.journal->text = QString::fromUtf8(
        toJsonBytes(OrderedJson{{"version", 1}, {"account_scope", "42"}, {"events", list}}));
    world.container();

    EXPECT_EQ(queuedIds(world.coordinator()), QStringList{QStringLiteral("e-1")});
    // The reasons appear in the order of the entries. Too old and already seen share one reason.
    EXPECT_EQ(world.drops(), (QStringList{QStringLiteral("invalid_journal_event"),
                                          QStringLiteral("expired_or_duplicate"),
                                          QStringLiteral("expired_or_duplicate")}));
    // The failing server keeps e-1 queued, so the rewritten journal can be seen to hold just the
    // surviving entry.
    EXPECT_EQ(world.journal->eventIds(), QStringList{QStringLiteral("e-1")});
    // None of these lost an event the user could have expected to be reported.
    EXPECT_EQ(world.coordinator()->dropNotice(), std::nullopt);
}

TEST(GroupCaptureCoordinatorTest, AJournalOfTheWrongShapeIsClearedAndTheLimitsAreLowered)
{
    struct Case
    {
        const char *name;
        // Takes the time as an argument because every case builds its own world, and event ages
        // must be measured against that world's clock.
        std::function<QString(const QDateTime &)> text;
        QStringList drops;
        int posts;
    };
    // Stores the TTL as the text "30" and a queue limit of 5000. The limits expected below show
    // that numeric text is accepted and that the limit is cut to 100.
    const auto document = [](Json events) {
        return QString::fromUtf8(toJsonBytes(Json{{"version", 1},
                                                  {"account_scope", "42"},
                                                  {"queue_ttl_seconds", "30"},
                                                  {"queue_max_events", 5000},
                                                  {"events", std::move(events)}}));
    };
    const QList<Case> cases{
        {"not json", [](const QDateTime &) { return QStringLiteral("{oops"); }, {}, 0},
        {"another version",
         [](const QDateTime &) {
             // A different version clears the journal without recording a drop, just like text
             // that is not JSON, whereas a broken event list is recorded as invalid_journal.
             return QStringLiteral(R"({"version":2,"account_scope":"42","events":[]})");
         },
         {},
         0},
        {"events not a list",
         [&](const QDateTime &) { return document("none"); },
         {QStringLiteral("invalid_journal")},
         0},
        {"too many events",
         [&](const QDateTime &now) {
             // 101 events are one more than the limit of 100. The whole journal is refused; the
             // first hundred are not picked out.
             Json list = Json::array();
             for (int i = 0; i < 101; ++i)
                 list.push_back(
                     Json::parse(storedEvent(QString::number(i), now).toJournal().dump()));
             return document(list);
         },
         {QStringLiteral("invalid_journal")},
         0},
        {"an event older than the stored TTL",
         [&](const QDateTime &now) {
             // Against the stored TTL of 30 s, the event aged 31 s is dropped and the one aged 29
             // s is still sent.
             return document(
                 Json::array({storedEvent(QStringLiteral("old"), now.addSecs(-31)).toJournal(),
                              storedEvent(QStringLiteral("fresh"), now.addSecs(-29)).toJournal()}));
         },
         {QStringLiteral("expired_or_duplicate")},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GroupCaptureWorld world;
        world.server.on("POST", kEventsPath, &accepted);
        world.journal->text = c.text(world.now());
        world.container();
        EXPECT_EQ(world.drops(), c.drops);
        EXPECT_EQ(world.posts(), c.posts);
        // Holds for every case: a refused journal is cleared, and in the last case the accepted
        // report empties the queue.
        EXPECT_FALSE(world.journal->text.has_value());
        if (c.posts > 0) {
            EXPECT_EQ(world.coordinator()->queueTtlSeconds(), 30);
            EXPECT_EQ(world.coordinator()->queueMaxEvents(), 100);
        }
    }
}

TEST(GroupCaptureCoordinatorTest, JournalFailuresAreDropsThatRaiseTheNotice)
{
    // A journal that cannot be read may hold unsent events, so the failure is recorded as a drop
    // and shown to the user.
    GroupCaptureWorld unreadable;
    unreadable.journal->failRead = true;
    unreadable.container();
    EXPECT_EQ(unreadable.drops(), QStringList{QStringLiteral("journal_unavailable")});
    EXPECT_EQ(unreadable.coordinator()->dropNotice(), GroupCaptureCoordinator::dropNoticeText());

    GroupCaptureWorld unwritable;
    unwritable.server.on("POST", kEventsPath, failedWith(500));
    // Set before the screenshot is pushed, since queuing the event is what triggers the write. The
    // 500 reply keeps the event in the queue for the last check.
    unwritable.journal->failWrites = true;
    unwritable.openGroup();
    unwritable.push(unwritable.screenshot(1));
    EXPECT_EQ(unwritable.drops(), QStringList{QStringLiteral("journal_write_failed")});
    // The event is not lost in memory: it is still delivered while the app runs.
    EXPECT_EQ(unwritable.coordinator()->queuedEvents().size(), 1);
}

TEST(GroupCaptureCoordinatorTest, PreparingAContextGivesItOnlyWhenItMatchesAndThenTrustsItsSenders)
{
    struct Case
    {
        const char *name;
        FakeReply reply;
        bool given;
    };
    // Each altered context differs from a good one in a single field, so a refusal can be traced
    // to that field.
    Json otherGroup = contextJson();
    otherGroup["provider_group_id"] = "@TGS#8";
    Json unusable = contextJson();
    unusable.erase("membership_id");
    Json otherChat = contextJson();
    // The id is given as text and still compared with the number 7 that was asked for.
    otherChat["chat_group_id"] = "8";
    const QList<Case> cases{
        {"matching", FakeReply::envelope(contextJson(30, 5)), true},
        {"another IM group", FakeReply::envelope(otherGroup), false},
        {"another chat group", FakeReply::envelope(otherChat), false},
        {"no membership", FakeReply::envelope(unusable), false},
        {"a failure", failedWith(500), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GroupCaptureWorld world;
        world.server.on("GET", kContextPath, c.reply);
        // Asks for group 7 and "@TGS#7"; a reply about any other group must neither be returned
        // nor trusted.
        const auto context =
            runTask(world.coordinator()->prepareContext(7, QStringLiteral("@TGS#7")));
        const auto trust = world.container().read(groupCaptureTrustStoreProvider);
        EXPECT_EQ(context.has_value(), c.given);
        // Trust goes hand in hand with the result: the store holds a context for the group exactly
        // when the caller was given one.
        EXPECT_EQ(trust->contextFor(QStringLiteral("@TGS#7")).has_value(), c.given);
        if (c.given) {
            EXPECT_EQ(trust->contextFor(QStringLiteral("@TGS#7"))->trustedSenderAccounts,
                      QSet<QString>{QStringLiteral("notice_bot")});
            // The context's limits take effect as soon as it is accepted, before any surface is
            // registered.
            EXPECT_EQ(world.coordinator()->queueTtlSeconds(), 30);
            EXPECT_EQ(world.coordinator()->queueMaxEvents(), 5);
        } else {
            EXPECT_EQ(world.coordinator()->queueTtlSeconds(), 600);
        }
    }
}

TEST(GroupCaptureCoordinatorTest, AContextThatTakesLongerThanThreeSecondsIsGivenUp)
{
    GroupCaptureWorld world;
    // The held reply never arrives in this test, so the time limit alone ends the wait.
    world.server.on("GET", kContextPath, FakeReply::held());
    const auto coordinator = world.coordinator();
    TaskProbe<std::optional<GroupCaptureContext>> preparing(
        coordinator->prepareContext(7, QStringLiteral("@TGS#7")));
    // Waits until the request is really under way before the clock moves.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    // At 2999 ms the caller is still waiting; at 3000 ms it gets an empty result, not an error.
    world.advance(2999ms);
    EXPECT_FALSE(preparing.done());
    world.advance(1ms);
    ASSERT_TRUE(preparing.done());
    EXPECT_EQ(preparing.value(), std::nullopt);
}

TEST(GroupCaptureCoordinatorTest, AContextArrivingAfterAnAccountChangeIsNotGiven)
{
    GroupCaptureWorld world;
    world.server.on("GET", kContextPath, FakeReply::held());
    TaskProbe<std::optional<GroupCaptureContext>> preparing(
        world.coordinator()->prepareContext(7, QStringLiteral("@TGS#7")));
    // The order matters: the request has to be open before the account changes, and the reply has
    // to come afterwards.
    ASSERT_TRUE(waitUntil([&] { return world.server.heldCount() == 1; }));
    world.signInAs(QStringLiteral("43"));
    // This context would match the request, so the account change is what makes it unusable.
    world.server.release(FakeReply::envelope(contextJson()));
    ASSERT_TRUE(waitUntil([&] { return preparing.done(); }));
    EXPECT_EQ(preparing.value(), std::nullopt);
    // The late context must not leave trusted senders behind for the new account either.
    EXPECT_FALSE(world.container()
                     .read(groupCaptureTrustStoreProvider)
                     ->contextFor(QStringLiteral("@TGS#7"))
                     .has_value());
}

TEST(GroupCaptureCoordinatorTest, AScreenshotIsReportedOnlyForAGroupOnScreenAtThatMoment)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    // Five seconds before the group opens. The screenshot is pushed while the group is visible,
    // but its own time decides.
    const QDateTime before = world.now();
    world.advance(5s);
    world.openGroup();

    world.push(world.screenshot(1, before));
    // The flag alone does not announce anything, so the coordinator is told to look at visibility
    // again.
    world.visible = false;
    world.coordinator()->surfaceVisibilityChanged();
    world.push(world.screenshot(2));
    EXPECT_EQ(world.drops(), (QStringList{QStringLiteral("no_current_group_at_observation"),
                                          QStringLiteral("no_current_group_at_observation")}));
    EXPECT_TRUE(world.coordinator()->queuedEvents().isEmpty());
    // Nobody needs to hear of it: nothing the group should have seen was lost.
    EXPECT_EQ(world.coordinator()->dropNotice(), std::nullopt);
    // Monitoring is switched on once when the group appears and off once when it is hidden.
    EXPECT_EQ(world.source->monitoring, (QList<bool>{true, false}));
}

TEST(GroupCaptureCoordinatorTest, ARecordingShowingTheGroupIsReportedOncePerCycle)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    world.openGroup();
    const auto coordinator = world.coordinator();

    world.push(world.stateSignal(1, ScreenCaptureState::active));
    // Another visibility check during the same recording must not report the group a second time.
    world.coordinator()->surfaceVisibilityChanged();
    world.settle();
    auto events = coordinator->queuedEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].eventType, GroupCaptureEventType::recordingVisible);
    ASSERT_TRUE(events[0].captureCycleId.has_value());
    const QString firstCycle = *events[0].captureCycleId;

    // Observation broke off and came back within 3 s: the same group is not
    // reported again yet.
    world.push(world.stateSignal(2, ScreenCaptureState::unknown));
    // Although the kind of capture changed, no time has passed since the first report, so the
    // group is held back.
    world.push(world.stateSignal(3, ScreenCaptureState::active, QStringLiteral("mirroring")));
    EXPECT_EQ(coordinator->queuedEvents().size(), 1);
    // Exactly 3 s is enough: the next return to active is reported as a new cycle with its own id,
    // and mirroring gives captureVisible instead of recordingVisible.
    world.advance(3s);
    world.push(world.stateSignal(4, ScreenCaptureState::unknown));
    world.push(world.stateSignal(5, ScreenCaptureState::active, QStringLiteral("mirroring")));
    events = coordinator->queuedEvents();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[1].eventType, GroupCaptureEventType::captureVisible);
    ASSERT_TRUE(events[1].captureCycleId.has_value());
    EXPECT_NE(*events[1].captureCycleId, firstCycle);

    // A capture that ended forgets when the group was last reported.
    world.push(world.stateSignal(6, ScreenCaptureState::inactive));
    world.push(world.stateSignal(7, ScreenCaptureState::active));
    EXPECT_EQ(coordinator->queuedEvents().size(), 3);
}

TEST(GroupCaptureCoordinatorTest, ARecordingAlreadyRunningIsReportedFromWhenTheGroupAppeared)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    // Set before the container is built, so the coordinator finds the recording already active
    // instead of receiving a signal for it.
    world.source->state = world.stateSignal(9, ScreenCaptureState::active);
    world.container();
    // Separates the start of the recording from the appearance of the group, so the two possible
    // observation times differ by 10 s.
    world.advance(10s);
    world.openGroup();
    const QDateTime shown = world.now();

    const auto events = world.coordinator()->queuedEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].eventType, GroupCaptureEventType::recordingVisible);
    EXPECT_EQ(events[0].observedAt, shown);
    EXPECT_EQ(world.coordinator()->captureState(), ScreenCaptureState::active);
}

TEST(GroupCaptureCoordinatorTest, NothingIsObservedOrSentInTheBackground)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, &accepted);
    world.openGroup();
    world.push(world.stateSignal(1, ScreenCaptureState::inactive));
    EXPECT_EQ(world.coordinator()->captureState(), ScreenCaptureState::inactive);

    world.lifecycle.moveTo(AppLifecycleState::Hidden);
    world.settle();
    // The last known state was inactive, but it cannot be vouched for once observation stops.
    EXPECT_EQ(world.coordinator()->captureState(), ScreenCaptureState::unknown);
    EXPECT_FALSE(world.coordinator()->isMonitoring());
    // A signal in the background is ignored outright. With the application in front and no group
    // on screen, it would have been recorded as a drop.
    world.push(world.screenshot(2));
    EXPECT_EQ(world.posts(), 0);
    EXPECT_TRUE(world.drops().isEmpty());
}

TEST(GroupCaptureCoordinatorTest, ASurfaceIsRegisteredOnlyForAnEnabledUsableContext)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, &accepted);
    GroupCaptureContext context = world.openGroup();
    // Removes the working registration first, so the group can count as on screen only through the
    // disabled context that follows.
    world.coordinator()->unregisterSurface(QStringLiteral("chat:7"));
    context.enabled = false;
    // The callback reports the surface as visible, which leaves the disabled context as the only
    // reason to refuse it.
    world.coordinator()->registerSurface(QStringLiteral("chat:7"), context, [] { return true; });
    world.settle();
    world.push(world.screenshot(1));
    EXPECT_EQ(world.posts(), 0);
    EXPECT_EQ(world.drops(), QStringList{QStringLiteral("no_current_group_at_observation")});
}

TEST(GroupCaptureCoordinatorTest, DisposingStopsMonitoringAndDeliveryForGood)
{
    GroupCaptureWorld world;
    world.server.on("POST", kEventsPath, failedWith(500));
    world.openGroup();
    world.push(world.screenshot(1));
    // Holding the shared pointer keeps the old coordinator available for inspection after the
    // restart has disposed it.
    const auto coordinator = world.coordinator();
    EXPECT_TRUE(coordinator->isMonitoring());

    world.restart();
    EXPECT_TRUE(coordinator->isDisposed());
    // Longer than the 60 s cap on the wait, so a retry that survived disposal would have run.
    // container() is not called after the restart, because it would build a new coordinator that
    // sends the journal.
    world.advance(2min);
    GroupCaptureWorld::settleLoop();
    EXPECT_EQ(world.posts(), 1);
    EXPECT_EQ(world.source->monitoring.last(), false);
    // What was queued stays in the journal for the next start.
    EXPECT_EQ(world.journal->eventIds().size(), 1);
}

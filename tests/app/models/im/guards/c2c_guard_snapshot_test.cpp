// The snapshot of ended private chats: what it accepts from storage, how a
// feed page changes it, and which chats and messages it lets through.

#include "app/core/errors/format_exception.h"
#include "app/models/im/guards/c2c_guard_snapshot.h"
#include "framework/time/iso_date_time.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

// Reads a time for the tests; the text must be valid, since the result is dereferenced unchecked.
QDateTime at(const char *text)
{
    return *IsoDateTime::parse(QString::fromLatin1(text));
}

// Builds a guard that is complete by default, so each test spells out only the ids, the epoch and
// whatever it varies.
C2cConversationGuard guard(qint64 id, qint64 peer, const QString &im, qint64 epoch,
                           const char *type = "terminated",
                           const char *notBefore = "2024-05-01T00:00:00Z")
{
    C2cConversationGuard g;
    g.id = id;
    g.peerUserId = peer;
    g.peerImUserId = im;
    g.relationEpoch = epoch;
    g.eventType = QString::fromLatin1(type);
    g.notBefore = at(notBefore);
    return g;
}

ImConversationKey c2c(const char *peer)
{
    return {ImConversationKind::c2c, QString::fromLatin1(peer)};
}

// Runs the call and hands back the message of the FormatException it throws. An empty result means
// nothing was thrown, so comparing with an expected message also proves the throw; other exception
// types pass through and fail the test.
template <typename F> QString formatErrorOf(F &&f)
{
    try {
        f();
    } catch (const FormatException &e) {
        return e.message();
    }
    return {};
}

TEST(C2cGuardSnapshotTest, ARoundTripThroughStorageKeepsEveryRecordAndItsKeyOrder)
{
    // The second argument of apply is the feed position reached, which the snapshot keeps as
    // afterId.
    C2cGuardSnapshot snapshot =
        C2cGuardSnapshot().apply({guard(4, 9, QStringLiteral("u9"), 1),
                                  guard(6, 3, QStringLiteral("u3"), 2, "relationship_reopened")},
                                 6);
    snapshot = snapshot.mark(9, C2cCleanupStage::history, QStringLiteral("c-1"));
    snapshot.legacyPeers = {QStringLiteral("old")};
    const OrderedJson stored = snapshot.toJson();
    // Plain nlohmann json sorts its keys, which would put after_id first; the ordered type keeps
    // the version in front.
    EXPECT_EQ(stored.begin().key(), "version");
    // Peer 3 is stored before peer 9 although the page listed 9 first, so the records do not
    // follow arrival order.
    EXPECT_EQ(stored["records"][0]["event"]["peer_user_id"], 3);
    EXPECT_EQ(stored["records"][1]["cleanup_cursor"], "c-1");
    EXPECT_EQ(stored["records"][0]["cleanup_cursor"], nullptr);
    // Going through dump and parse checks the actual text form, and reading back must not depend
    // on the key order.
    EXPECT_EQ(C2cGuardSnapshot::fromJson(json::parse(stored.dump())), snapshot);
}

TEST(C2cGuardSnapshotTest, StoredTextsItCannotTrustAreRefusedWithTheirReason)
{
    // The base record comes from toJson itself, so each broken variant below differs from a valid
    // one in a single field.
    const json record = json::parse(C2cGuardSnapshot()
                                        .apply({guard(4, 9, QStringLiteral("u9"), 1)}, 4)
                                        .toJson()["records"][0]
                                        .dump());
    const auto withRecord = [](json r) {
        return json{{"version", 2},
                    {"after_id", 4},
                    {"legacy_peers", json::array()},
                    {"records", json::array({r})}};
    };
    // The guard's own notBefore is 1 May, so a cut-off of 30 April would let through messages that
    // the guard excludes.
    json earlyCutoff = record;
    earlyCutoff["cutoff"] = "2024-04-30T00:00:00Z";
    json unknownStage = record;
    unknownStage["stage"] = "cleaning";
    json unusable = record;
    unusable["event"]["event_type"] = "blocked";

    // Faults in the outer frame, in a record's boundary and in its stage each have their own
    // message. A cursor sent as text is refused, not converted.
    const struct
    {
        const char *name;
        json stored;
        const char *error;
    } cases[] = {
        {"the older version", {{"version", 1}, {"after_id", 0}}, "Invalid C2C snapshot"},
        {"a negative cursor", {{"version", 2}, {"after_id", -1}}, "Invalid C2C snapshot"},
        {"a cursor as text", {{"version", 2}, {"after_id", "3"}}, "Invalid C2C snapshot"},
        {"no object", json::array(), "Invalid C2C snapshot"},
        {"a cut-off before the guard", withRecord(earlyCutoff), "Invalid persisted C2C boundary"},
        {"an unusable guard", withRecord(unusable), "Invalid persisted C2C boundary"},
        {"an unknown stage", withRecord(unknownStage), "Invalid C2C cleanup stage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatErrorOf([&] { C2cGuardSnapshot::fromJson(c.stored); }),
                  QString::fromLatin1(c.error));
    }
}

TEST(C2cGuardSnapshotTest, AnOlderRelationIsIgnoredEvenWithAHigherId)
{
    const C2cGuardSnapshot first =
        C2cGuardSnapshot().apply({guard(5, 9, QStringLiteral("u9"), 3)}, 5);
    // Both guards must lose to the stored one with id 5 and epoch 3. The first has the higher id 8
    // but the older epoch 2; the second has the same epoch but the lower id 4. The epoch is
    // therefore compared first, and the id decides only within one epoch.
    const C2cGuardSnapshot next =
        first.apply({guard(8, 9, QStringLiteral("u9"), 2, "relationship_reopened"),
                     guard(4, 9, QStringLiteral("u9"), 3, "relationship_reopened")},
                    8);
    EXPECT_EQ(next.recordFor(9)->event.id, 5);
    // The position moves on to 8 even though neither guard was taken.
    EXPECT_EQ(next.afterId, 8);
    // The chat is still ended, so even a time years after the cut-off does not pass.
    EXPECT_FALSE(next.permits(c2c("u9"), at("2030-01-01T00:00:00Z")));
}

TEST(C2cGuardSnapshotTest, ANewGuardStartsTheCleanUpOverAndTheCutOffNeverMovesBack)
{
    C2cGuardSnapshot snapshot =
        C2cGuardSnapshot()
            .apply({guard(5, 9, QStringLiteral("u9"), 1, "terminated", "2024-06-01T00:00:00Z")}, 5)
            .mark(9, C2cCleanupStage::complete);
    // The same guard again keeps the finished clean-up.
    EXPECT_EQ(snapshot.apply({snapshot.recordFor(9)->event}, 5).recordFor(9)->stage,
              C2cCleanupStage::complete);

    // The new guard has a higher epoch but an earlier notBefore, 1 May against the stored 1 June.
    const C2cGuardSnapshot reopened = snapshot.apply(
        {guard(7, 9, QStringLiteral("u9"), 2, "relationship_reopened", "2024-05-01T00:00:00Z")}, 7);
    const C2cGuardRecord *record = reopened.recordFor(9);
    // The finished stage belonged to the old guard, so the clean-up goes back to its history
    // stage.
    EXPECT_EQ(record->stage, C2cCleanupStage::history);
    // The later of the two times is kept; taking 1 May would bring back messages from before 1
    // June.
    EXPECT_EQ(record->cutoff, at("2024-06-01T00:00:00Z"));
    // The cut-off itself is still blocked, and one second later passes. A message without a time
    // cannot be shown to be later, so it is refused as well.
    EXPECT_FALSE(reopened.permits(c2c("u9"), at("2024-06-01T00:00:00Z")));
    EXPECT_TRUE(reopened.permits(c2c("u9"), at("2024-06-01T00:00:01Z")));
    EXPECT_FALSE(reopened.permits(c2c("u9"), std::nullopt));
    // Opening the chat depends on the relation and not on any message time, so a reopened chat
    // opens while its old messages stay hidden.
    EXPECT_TRUE(reopened.canOpen(c2c("u9")));
}

TEST(C2cGuardSnapshotTest, AnEventThatIsNotACompleteGuardFailsThePage)
{
    // Each variant lacks one required part: the first has no time, the second has epoch 0, which
    // does not count as an epoch.
    C2cConversationGuard noTime = guard(3, 9, QStringLiteral("u9"), 1);
    noTime.notBefore.reset();
    const C2cConversationGuard noEpoch = guard(3, 9, QStringLiteral("u9"), 0);
    for (const C2cConversationGuard &bad : {noTime, noEpoch}) {
        EXPECT_EQ(formatErrorOf([&] { C2cGuardSnapshot().apply({bad}, 3); }),
                  QStringLiteral("Invalid C2C event"));
    }
}

TEST(C2cGuardSnapshotTest, AGuardWithoutAnImUserBlocksEveryPrivateChatButNoGroup)
{
    // The guard knows peer 9 but not the matching IM user, so it cannot tell which chat it
    // concerns. All private chats are held back until that is known, even though the guard is a
    // reopening.
    const C2cGuardSnapshot snapshot =
        C2cGuardSnapshot().apply({guard(3, 9, QString(), 1, "relationship_reopened")}, 3);
    const ImConversationKey group{ImConversationKind::group, QStringLiteral("g1")};
    // The time is far past the cut-off, so the refusal below can only come from the unmapped
    // guard.
    const QDateTime later = at("2030-01-01T00:00:00Z");
    EXPECT_TRUE(snapshot.hasUnmapped());
    EXPECT_FALSE(snapshot.canOpen(c2c("anyone")));
    EXPECT_FALSE(snapshot.permits(c2c("anyone"), later));
    EXPECT_TRUE(snapshot.canOpen(group));
    EXPECT_TRUE(snapshot.permits(group, std::nullopt));

    // The same epoch with the higher id 4 replaces the record and supplies the IM user, which
    // lifts the general block.
    const C2cGuardSnapshot named =
        snapshot.apply({guard(4, 9, QStringLiteral("u9"), 1, "relationship_reopened")}, 4);
    EXPECT_TRUE(named.canOpen(c2c("anyone")));
}

TEST(C2cGuardSnapshotTest, LegacyPeersCountAsEndedUntilAGuardNamesThem)
{
    C2cGuardSnapshot snapshot;
    // These peers are known by IM id alone and have no guard record behind them.
    snapshot.legacyPeers = {QStringLiteral("u9"), QStringLiteral("u3")};
    EXPECT_EQ(snapshot.terminatedPeers(),
              (QSet<QString>{QStringLiteral("u9"), QStringLiteral("u3")}));
    // Each legacy peer counts as one clean-up still to do.
    EXPECT_EQ(snapshot.pendingCleanupCount(), 2);
    const C2cGuardSnapshot next =
        snapshot.apply({guard(2, 9, QStringLiteral("u9"), 1, "relationship_reopened")}, 2);
    // The guard naming u9 takes over from the legacy entry. Because it is a reopening, u9 also
    // leaves the ended peers, while u3 stays as it was.
    EXPECT_EQ(next.legacyPeers, QSet<QString>{QStringLiteral("u3")});
    EXPECT_FALSE(next.terminatedPeers().contains(QStringLiteral("u9")));
}

} // namespace

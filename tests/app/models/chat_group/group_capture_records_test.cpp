/*
 * Checks how a capture context is read from service JSON and how a capture event survives being
 * written to a journal entry and read back. The two readers differ in strictness: the context
 * converts numbers and text into each other and falls back to defaults, while the event rejects an
 * entry when a field has the wrong type. The event tests share one sample event and a clock helper
 * with a fixed base, so expiry results never depend on the current time.
 */
#include "app/models/chat_group/group_capture_context.h"
#include "app/models/chat_group/group_capture_event.h"

#include <gtest/gtest.h>

using namespace orvat;

namespace {

// Offsets count from a fixed UTC instant, and sample() is observed at offset 0, so at(61) reads as
// 61 seconds after the event.
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1765000000 + seconds, Qt::UTC);
}

// captureCycleId stays unset here, which lets the round-trip test cover an event both without and
// with one.
GroupCaptureEvent sample()
{
    GroupCaptureEvent e;
    e.clientEventId = QStringLiteral("e-1");
    e.chatGroupId = 7;
    e.expectedMembershipId = QStringLiteral("m");
    e.expectedImGroupBindingId = QStringLiteral("b");
    e.eventType = GroupCaptureEventType::captureVisible;
    e.observedAt = at(0);
    e.platform = QStringLiteral("macos");
    e.detector = QStringLiteral("d");
    return e;
}

} // namespace

TEST(GroupCaptureContextTest, ReadsTheServicesContextLeniently)
{
    const GroupCaptureContext context = GroupCaptureContext::fromJson(
        {{"enabled", true},
         {"chat_group_id", "12"},
         {"provider_group_id", "@TGS#12"},
         {"membership_id", 55},
         {"im_group_binding_id", "b-1"},
         {"trusted_sender_accounts", {"bot", "", nullptr, "bot", 7}}});
    EXPECT_TRUE(context.enabled);
    EXPECT_EQ(context.chatGroupId, 12);
    EXPECT_EQ(context.membershipId, QStringLiteral("55"));
    // Five entries shrink to two: the blank and the null are dropped, the repeated "bot" collapses
    // in the set, and the number 7 becomes text.
    EXPECT_EQ(context.trustedSenderAccounts, (QSet<QString>{"bot", "7"}));
    EXPECT_EQ(context.queueTtlSeconds, 600);
    EXPECT_EQ(context.queueMaxEvents, 100);
    EXPECT_TRUE(context.isUsable());
    EXPECT_EQ(context.exposureKey(), QStringLiteral("12:55:b-1"));
    EXPECT_EQ(context.trust(), (ImGroupCaptureTrust{12, QStringLiteral("@TGS#12"), {"bot", "7"}}));
}

TEST(GroupCaptureContextTest, OnlyTheBooleanTrueEnablesAndEveryIdIsNeeded)
{
    for (const Json &flag : {Json("true"), Json(1), Json(nullptr)})
        EXPECT_FALSE(GroupCaptureContext::fromJson({{"enabled", flag}}).enabled) << flag.dump();

    // No "enabled" key is present, yet the context is usable: isUsable() looks at the ids, not at
    // the flag.
    const Json usable = {{"chat_group_id", 3},
                         {"provider_group_id", "g"},
                         {"membership_id", "m"},
                         {"im_group_binding_id", "b"}};
    EXPECT_TRUE(GroupCaptureContext::fromJson(usable).isUsable());
    for (const char *key :
         {"chat_group_id", "provider_group_id", "membership_id", "im_group_binding_id"}) {
        Json missing = usable;
        missing.erase(key);
        EXPECT_FALSE(GroupCaptureContext::fromJson(missing).isUsable()) << key;
    }
    Json negative = usable;
    negative["chat_group_id"] = "-3";
    EXPECT_FALSE(GroupCaptureContext::fromJson(negative).isUsable());
}

TEST(GroupCaptureContextTest, QueueLimitsAreParsedDefaultedAndClamped)
{
    struct Case
    {
        Json value;
        int ttl;
        int max;
    };
    // Each value feeds both limits, so 9000 comes down to 600 and 100 while 0 and -5 rise to 1.
    // Unreadable values, "12.5" among them, give the defaults, which equal the upper bounds.
    const QList<Case> cases{
        {nullptr, 600, 100}, {"30", 30, 30},  {0, 1, 1},          {-5, 1, 1},
        {9000, 600, 100},    {"x", 600, 100}, {"12.5", 600, 100}, {Json::array(), 600, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.dump());
        const auto context = GroupCaptureContext::fromJson(
            {{"queue_ttl_seconds", c.value}, {"queue_max_events", c.value}});
        EXPECT_EQ(context.queueTtlSeconds, c.ttl);
        EXPECT_EQ(context.queueMaxEvents, c.max);
    }
}

TEST(GroupCaptureEventTest, TheJournalEntryComesBackAsTheSameEvent)
{
    GroupCaptureEvent event = sample();
    EXPECT_EQ(GroupCaptureEvent::fromJournal(Json::parse(event.toJournal().dump())), event);
    event.captureCycleId = QStringLiteral("cycle");
    EXPECT_EQ(GroupCaptureEvent::fromJournal(Json::parse(event.toJournal().dump())), event);
    // back() is the last key written, so this depends on Json keeping insertion order, and on the
    // group coming after the cycle id set above.
    EXPECT_EQ(event.toJournal().back(), 7) << "the group follows the request's keys";
}

TEST(GroupCaptureEventTest, AJournalEntryOfAnyOtherShapeIsInvalid)
{
    const Json valid = Json::parse(sample().toJournal().dump());
    // Without this check, a reader that rejected everything would pass all the cases below.
    ASSERT_TRUE(GroupCaptureEvent::fromJournal(valid));
    const QList<std::pair<const char *, Json>> changes{
        {"client_event_id", nullptr},
        {"expected_membership_id", 5},
        {"event_type", "video"},
        {"observed_at", "yesterday"},
        {"platform", Json::array()},
        {"detector", nullptr},
        {"surface", true},
        {"chat_group_id", "7"},
        {"capture_cycle_id", 9},
    };
    for (const auto &[key, value] : changes) {
        Json entry = valid;
        entry[key] = value;
        EXPECT_FALSE(GroupCaptureEvent::fromJournal(entry)) << key;
    }
    Json withoutDetector = valid;
    withoutDetector.erase("detector");
    EXPECT_FALSE(GroupCaptureEvent::fromJournal(withoutDetector));
    EXPECT_FALSE(GroupCaptureEvent::fromJournal(Json::array({valid})));
}

TEST(GroupCaptureEventTest, AnEventExpiresPastItsTtlOrMoreThanTwoMinutesAhead)
{
    const GroupCaptureEvent event = sample();
    // Both limits are inclusive: an age of exactly 60 seconds is still live with a TTL of 60, and
    // 120 seconds ahead is tolerated where 121 is not.
    EXPECT_FALSE(event.isExpiredAt(at(60), 60));
    EXPECT_TRUE(event.isExpiredAt(at(61), 60));
    EXPECT_FALSE(event.isExpiredAt(at(-120), 60));
    EXPECT_TRUE(event.isExpiredAt(at(-121), 60));
}

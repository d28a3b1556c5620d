/*
 * Checks three preference repositories that share one client: the keyed and the like one read the
 * same list but decode it by different rules, and the push one has a path of its own. The record
 * test feeds JSON straight to the two decoders; the others go through the fake server and look at
 * the decoded result, the recorded request or the failure. Writes carry the version the caller
 * last saw in an If-Match header, and arguments that are refused must leave the server's request
 * count unchanged.
 */
#include "app/api/notification/network_notification_preference_repository.h"
#include "app/api/notification/network_notification_preferences_repository.h"
#include "app/api/notification/network_push_preference_repository.h"
#include "app/core/errors/api_exception.h"
#include "app/utils/argument_error.h"
#include "tests/app/api/im/rest_fixture.h"
#include "tests/support/thrown_by.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;

namespace {

const QString kList = QStringLiteral("/api/v1/me/notification-preferences");
const QString kPush = QStringLiteral("/api/v1/me/push-preferences");

using KeyedPreference = NotificationPreferenceRepository::NotificationPreference;
using LikePreference = NotificationPreferencesRepository::NotificationPreference;

// The client comes from the base class, which is constructed first, so the member initializers may
// use it. All three repositories therefore talk to the same server, and server.requests() holds
// their requests in one list.
class NotificationPreferenceRepositoriesTest : public ImRestTest
{
protected:
    NetworkNotificationPreferenceRepository keyed{client};
    NetworkNotificationPreferencesRepository like{client};
    NetworkPushPreferenceRepository push{client};

    // A malformed answer arrives as an ApiException with the FormatException as its cause. Without
    // such a cause this returns an empty string, so a comparison with the expected text fails
    // instead of dereferencing nothing.
    QString formatCause(const ApiException &failure)
    {
        const auto cause = failure.causeAs<FormatException>();
        return cause ? cause->message() : QString();
    }
};

TEST(NotificationPreferenceRecords, TheKeyedRecordIsStrictAndTheLikeRecordLenient)
{
    struct Case
    {
        const char *what;
        Json entry;
        bool keyedEnabled;
        bool keyedAvailable;
        bool likeEnabled;
        bool likeAvailable;
    };
    // The keyed record takes true and the number 1 as on, but not the text "1"; the like record
    // takes that text too. Neither accepts the text "true". A missing available differs as well:
    // the keyed record reads it as true, the like record as false, while an explicit null is false
    // for both.
    const Case cases[] = {
        {"boolean true", {{"enabled", true}, {"available", true}}, true, true, true, true},
        {"number 1", {{"enabled", 1}, {"available", 1}}, true, true, true, true},
        {"text \"1\"", {{"enabled", "1"}, {"available", "1"}}, false, false, true, true},
        {"text \"true\"", {{"enabled", "true"}}, false, true, false, false},
        {"available absent", {{"enabled", false}}, false, true, false, false},
        {"available null", {{"available", nullptr}}, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const KeyedPreference keyed = KeyedPreference::fromJson(c.entry);
        EXPECT_EQ(keyed.enabled, c.keyedEnabled);
        EXPECT_EQ(keyed.available, c.keyedAvailable);
        const LikePreference like = LikePreference::fromJson(c.entry);
        EXPECT_EQ(like.enabled, c.likeEnabled);
        EXPECT_EQ(like.available, c.likeAvailable);
    }

    // The keyed record cuts a fractional version down, 7.9 to 7, whereas the like record further
    // down turns 2.5 into 0. Both read the text "12" as 12.
    const KeyedPreference keyed = KeyedPreference::fromJson(
        {{"key", "community_update"}, {"version", 7.9}, {"enabled_since", "2026-03-01T08:00:00Z"}});
    EXPECT_EQ(keyed.key, QStringLiteral("community_update"));
    EXPECT_EQ(keyed.version, 7);
    ASSERT_TRUE(keyed.enabledSince);
    EXPECT_EQ(keyed.enabledSince->toUTC(),
              QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    // A time that cannot be parsed leaves the optional empty; it does not fail the record.
    EXPECT_FALSE(KeyedPreference::fromJson({{"enabled_since", "soon"}}).enabledSince);
    EXPECT_EQ(KeyedPreference::fromJson({{"version", "12"}}).version, 12);
    EXPECT_EQ(KeyedPreference::fromJson({{"version", "v2"}}).version, 0);
    EXPECT_EQ(LikePreference::fromJson({{"version", "12"}}).version, 12);
    EXPECT_EQ(LikePreference::fromJson({{"version", 2.5}}).version, 0);
    EXPECT_EQ(LikePreference::fromJson(Json::object()).key, QString());
}

TEST_F(NotificationPreferenceRepositoriesTest, TheKeyedListKeepsSupportedKeysTheLastOfEach)
{
    // Five entries leave one. The like entry is dropped because this repository does not handle
    // that key, the bare string is no object, and "unknown" is not supported. interaction_comment
    // appears twice, and the later entry with version 4 replaces the one with version 1.
    server.enqueue(
        "GET", kList,
        FakeReply::envelope({{"preferences",
                              Json::array({{{"key", "interaction_like"}, {"enabled", true}},
                                           {{"key", "interaction_comment"}, {"version", 1}},
                                           "not an object",
                                           {{"key", "unknown"}},
                                           {{"key", "interaction_comment"}, {"version", 4}}})}}));
    const auto map = runTask(keyed.fetchPreferences(std::nullopt));
    EXPECT_EQ(map.size(), 1);
    ASSERT_TRUE(map.contains(QStringLiteral("interaction_comment")));
    EXPECT_EQ(map.value(QStringLiteral("interaction_comment")).version, 4);

    // Bad entries are skipped one by one, but a list that is no list at all fails the whole read.
    server.enqueue("GET", kList, FakeReply::envelope({{"preferences", "none"}}));
    const auto refused = failureOf<ApiException>(keyed.fetchPreferences(std::nullopt));
    EXPECT_EQ(formatCause(refused), QStringLiteral("通知偏好列表格式无效"));
}

TEST_F(NotificationPreferenceRepositoriesTest, TheLikeSwitchIsTheFirstLikeEntryOrAFormatError)
{
    // Here the first matching entry wins, the reverse of the keyed list: version 3 is returned and
    // the second like entry with 9 is ignored. The text "1" for enabled and "3" for version also
    // pass through the lenient decoding.
    server.enqueue(
        "GET", kList,
        FakeReply::envelope({{"preferences",
                              Json::array({{{"key", "interaction_comment"}, {"enabled", true}},
                                           {{"key", "interaction_like"}, {"enabled", "1"},
                                            {"available", 1}, {"version", "3"}},
                                           {{"key", "interaction_like"}, {"version", 9}}})}}));
    const LikePreference read = runTask(like.fetchInteractionLike());
    EXPECT_TRUE(read.enabled);
    EXPECT_TRUE(read.available);
    EXPECT_EQ(read.version, 3);

    // The two failures differ only in the message of their cause: one for a list of the wrong
    // type, one for a proper list that lacks the like entry. A missing switch is thus an error and
    // not read as off.
    const struct
    {
        const char *what;
        Json data;
        const char *message;
    } failures[] = {
        {"no list", {{"preferences", Json::object()}}, "preferences must be a list"},
        {"no like entry",
         {{"preferences", Json::array({{{"key", "interaction_comment"}}})}},
         "interaction_like preference is missing"},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.what);
        server.enqueue("GET", kList, FakeReply::envelope(c.data));
        const auto refused = failureOf<ApiException>(like.fetchInteractionLike());
        EXPECT_EQ(formatCause(refused), QString::fromUtf8(c.message));
    }
}

TEST_F(NotificationPreferenceRepositoriesTest, WritesQuoteTheVersionExceptForTheLikeSwitch)
{
    // A reply set with on() stands for repeated requests, unlike one from enqueue(), which is used
    // up by a single request.
    server.on("PUT", kList + QStringLiteral("/moderation_result"),
              FakeReply::envelope({{"key", "moderation_result"}, {"enabled", true}, {"version", 8}}));
    const KeyedPreference saved =
        runTask(keyed.updatePreference(QStringLiteral("moderation_result"), true, 7, std::nullopt));
    EXPECT_EQ(saved.version, 8);
    const RecordedRequest keyedPut = server.requests().last();
    // The version travels in the header only; the body holds nothing but the switch. The keyed
    // write puts quotes around it, so 7 is sent as "7" with the quotes included, while the like
    // write below sends the bare digit.
    EXPECT_EQ(keyedPut.header("if-match"), QByteArray("\"7\""));
    EXPECT_EQ(keyedPut.body, QByteArray(R"({"enabled":true})"));

    server.on("PUT", kList + QStringLiteral("/interaction_like"),
              FakeReply::envelope({{"key", "interaction_like"}, {"enabled", 0}, {"version", 8}}));
    // The answer gives enabled as the number 0, which must decode to false just as a boolean
    // would.
    const LikePreference liked = runTask(like.updateInteractionLike(false, 7));
    EXPECT_FALSE(liked.enabled);
    const RecordedRequest likePut = server.requests().last();
    EXPECT_EQ(likePut.header("if-match"), QByteArray("7"));
    EXPECT_EQ(likePut.body, QByteArray(R"({"enabled":false})"));

    // The like key goes through its own client only; nothing is sent.
    const int before = server.requests().size();
    // The key becomes the last segment of the path, so a key outside the supported set is refused
    // as an argument error before a request is made. "../me" stands for text that would change the
    // path.
    for (const QString &key : {QStringLiteral("interaction_like"), QStringLiteral("../me")}) {
        SCOPED_TRACE(key.toStdString());
        const std::optional<ArgumentError> refused =
            thrownBy<ArgumentError>(keyed.updatePreference(key, true, 1, std::nullopt));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->name(), QStringLiteral("key"));
        EXPECT_EQ(refused->message(), QStringLiteral("不支持的通知偏好"));
    }
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(NotificationPreferenceRepositoriesTest, PushWritesSendAnOrderedBodyUnderAQuotedVersion)
{
    // The answer gives the quiet hours as minutes of the day, while the request writes them as
    // clock times under other names.
    server.on("PUT", kPush,
              FakeReply::envelope({{"quiet_mode", "scheduled"},
                                   {"quiet_start_minute", 1380},
                                   {"quiet_end_minute", 480},
                                   {"version", 5}}));
    struct Case
    {
        const char *what;
        PushPreferenceUpdate update;
        const char *body;
    };
    // 1380 minutes are 23 hours of 60, sent as "23:00"; 480 are 8 hours, sent as "08:00". The four
    // switches not set here stay out of the body, and expectedVersion goes only into If-Match.
    PushPreferenceUpdate scheduled;
    scheduled.quietMode = PushQuietMode::scheduled;
    scheduled.quietStartMinute = 1380;
    scheduled.quietEndMinute = 480;
    scheduled.groupMessageNotificationsEnabled = false;
    scheduled.expectedVersion = 4;
    // The group message switch is left alone here and still appears in the body as true, its
    // default. The other switches are set in a different order than they are written, which shows
    // that the order of the body is fixed.
    PushPreferenceUpdate allDay;
    allDay.quietMode = PushQuietMode::allDay;
    allDay.quietStartMinute = 60; // never sent outside `scheduled`
    allDay.friendRequestNotificationsEnabled = false;
    allDay.announcementActivityPushEnabled = true;
    allDay.groupAffairsNotificationsEnabled = true;
    allDay.accountSecurityPushEnabled = false;
    allDay.expectedVersion = 4;
    const Case cases[] = {
        {"scheduled",
         scheduled,
         R"({"quiet_mode":"scheduled","quiet_start":"23:00","quiet_end":"08:00",)"
         R"("group_message_notifications_enabled":false,"timezone":"Asia/Shanghai"})"},
        {"all day with every switch",
         allDay,
         R"({"quiet_mode":"all_day","group_message_notifications_enabled":true,)"
         R"("timezone":"Asia/Shanghai","announcement_activity_push_enabled":true,)"
         R"("account_security_push_enabled":false,"friend_request_notifications_enabled":false,)"
         R"("group_affairs_notifications_enabled":true})"},
    };
    // The bodies are compared byte for byte, so both the set of keys and their order are checked.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PushPreference saved = runTask(push.update(c.update, std::nullopt));
        EXPECT_EQ(saved.version, 5);
        const RecordedRequest sent = server.requests().last();
        EXPECT_EQ(sent.header("if-match"), QByteArray("\"4\""));
        EXPECT_EQ(sent.body, QByteArray(c.body));
    }

    // A scheduled write without both minutes never leaves.
    const int before = server.requests().size();
    // Starts from the valid scheduled update and removes only the end minute, so nothing else can
    // be the reason for the refusal.
    PushPreferenceUpdate halfScheduled = scheduled;
    halfScheduled.quietEndMinute.reset();
    EXPECT_TRUE(thrownBy<ArgumentError>(push.update(halfScheduled, std::nullopt)));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(NotificationPreferenceRepositoriesTest, ACancelledReadFailsAsCancelled)
{
    // A held reply keeps the request open, so the read is still waiting when the token is
    // cancelled.
    server.on("GET", kPush, FakeReply::held());
    CancellationToken token;
    // A QCoro task starts running when it is called, so the read is already under way before
    // anything awaits it.
    QCoro::Task<PushPreference> reading = push.fetch(token);
    // Cancelling before the server holds the request would test a call that never got there, so
    // wait for its arrival first.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    token.cancel();
    const auto failure = failureOf<ApiException>(std::move(reading));
    EXPECT_EQ(failure.type(), ApiExceptionType::cancelled);
}

} // namespace

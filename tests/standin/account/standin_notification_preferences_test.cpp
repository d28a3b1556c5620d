// The notification and push preferences of the stand-in, through the
// client's own repositories, and the control that plays another device.

#include "app/api/client/http_client_factory.h"
#include "app/api/notification/network_notification_preference_repository.h"
#include "app/api/notification/network_notification_preferences_repository.h"
#include "app/api/notification/network_push_preference_repository.h"
#include "app/core/errors/api_exception.h"
#include "tests/standin/standin_fixture.h"
#include "account/notification_preferences.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"

#include <QNetworkReply>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Full paths from the server's root, for the requests written by hand. One preference is written
// at this path plus "/" and its key, as put() is used below.
const QString kPreferences = QStringLiteral("/api/v1/me/notification-preferences");
const QString kPush = QStringLiteral("/api/v1/me/push-preferences");

// Two ways into the same account: `client` goes through the app's repositories, while put() and
// control() send requests whose headers and body the test chooses itself. Both act on one
// signed-in session, so a version raised by one is what the other has to name next.
class StandinNotificationPreferences : public StandinFixture
{
protected:
    SignedIn session;
    // Declared before `client`, which is built over this session's store: members are destroyed in
    // reverse order, so the fixture lets go of the client first.
    FakeSession tokens;
    std::shared_ptr<NetworkClient> client;

    void SetUp() override
    {
        // Has to come first, since signIn(), `clock` and `server` used below come from the base
        // fixture.
        StandinFixture::SetUp();
        session = signIn(kCompletePhone);
        // The repositories get the very tokens that put() sends, so both speak for the same user.
        tokens.signIn(AuthTokenSnapshot{session.accessToken, session.refreshToken,
                                        QStringLiteral("entry_home"), session.userId});
        AppClientOptions options;
        // The client reads time from the fixture's clock and not from the machine's, so advancing
        // that clock moves the client along with it.
        options.clock = clock;
        options.baseUrl = server->apiBaseUrl();
        client = std::make_shared<NetworkClient>(
            HttpClientFactory::buildAppClient(QStringLiteral("orvat-1-ff"), tokens.store(),
                                              options),
            nullptr);
    }

    // Writes as the signed-in user with the If-Match value exactly as given, quotes included,
    // which lets a test send a version in the wrong form.
    HttpResult put(const QString &path, const json &body, const QByteArray &ifMatch)
    {
        StandinHttp::Headers headers{{"Content-Type", "application/json"},
                                     {"Authorization", "Bearer " + session.accessToken.toLatin1()}};
        // Null and empty differ here: a default QByteArray() leaves the header out, while an empty
        // but non-null one would still be sent as a header without a value.
        if (!ifMatch.isNull())
            headers.append({"If-Match", ifMatch});
        return http->send("PUT", path, QByteArray::fromStdString(body.dump()), headers);
    }
    // Passes no access token. A control that concerns one account names it by `phone` in the body
    // instead.
    HttpResult control(const QString &path, json body) { return http->json("PUT", path, body); }
};

// The record of interaction_comment goes from version 1 to 2 to 3 through two accepted writes,
// each naming the version it was based on. The write that then names 1 again is refused with
// 40904.
TEST_F(StandinNotificationPreferences, EachKeyIsVersionedAndTheLikeSwitchTakesABareNumber)
{
    NetworkNotificationPreferenceRepository keyed(client);
    NetworkNotificationPreferencesRepository like(client);
    const auto map = runTask(keyed.fetchPreferences(std::nullopt));
    EXPECT_EQ(map.size(), 5);
    for (const auto &preference : map) {
        EXPECT_TRUE(preference.enabled) << preference.key.toStdString();
        EXPECT_TRUE(preference.available);
        EXPECT_EQ(preference.version, 1);
    }
    const auto comment = runTask(
        keyed.updatePreference(QStringLiteral("interaction_comment"), false, 1, std::nullopt));
    EXPECT_FALSE(comment.enabled);
    EXPECT_EQ(comment.version, 2);
    // The time goes with the switch being on: absent after the write that turns it off, present
    // again after the one that turns it on.
    EXPECT_FALSE(comment.enabledSince);
    const auto back = runTask(
        keyed.updatePreference(QStringLiteral("interaction_comment"), true, 2, std::nullopt));
    EXPECT_TRUE(back.enabledSince);

    const auto stale = failureOf<ApiException>(
        keyed.updatePreference(QStringLiteral("interaction_comment"), false, 1, std::nullopt));
    EXPECT_EQ(stale.code(), 40904);
    EXPECT_EQ(runTask(keyed.fetchPreferences(std::nullopt))
                  .value(QStringLiteral("interaction_comment"))
                  .version,
              3)
        << "a stale write leaves the record";

    // The like switch counts its own versions: the writes to interaction_comment above have not
    // moved it from 1.
    EXPECT_EQ(runTask(like.fetchInteractionLike()).version, 1);
    const auto liked = runTask(like.updateInteractionLike(false, 1));
    EXPECT_FALSE(liked.enabled);
    EXPECT_EQ(liked.version, 2);

    // Each key takes only its own form of If-Match (any other is a conflict);
    // unknown keys are refused.
    const struct
    {
        const char *what;
        QString key;
        // Both 409 rows with a header name the current version, 2 for the like switch and 1 for
        // the untouched community_update, so they are refused for the form of the header and not
        // for being stale. The unknown key comes with a well-formed header, which leaves the key
        // as the reason for its 400.
        QByteArray ifMatch;
        int status;
    } refusals[] = {
        {"like, quoted", QStringLiteral("interaction_like"), "\"2\"", 409},
        {"keyed, bare", QStringLiteral("community_update"), "1", 409},
        {"keyed, missing", QStringLiteral("community_update"), QByteArray(), 409},
        {"unknown key", QStringLiteral("interaction_share"), "\"1\"", 400},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.what);
        const HttpResult refused =
            put(kPreferences + QLatin1Char('/') + c.key, {{"enabled", true}}, c.ifMatch);
        EXPECT_EQ(refused.status, c.status) << refused.body.toStdString();
    }
}

TEST_F(StandinNotificationPreferences, PushPreferencesAreCheckedAndVersioned)
{
    NetworkPushPreferenceRepository push(client);
    const PushPreference defaults = runTask(push.fetch());
    EXPECT_EQ(defaults.quietMode, PushQuietMode::disabled);
    EXPECT_EQ(defaults.version, 1);
    EXPECT_TRUE(defaults.socialSwitchesSupported);
    EXPECT_TRUE(defaults.businessSwitchesSupported);

    PushPreferenceUpdate scheduled;
    scheduled.quietMode = PushQuietMode::scheduled;
    // Minutes since midnight: 1380 is 23 × 60, so 23:00, and 480 is 8 × 60, so 08:00. An end
    // smaller than the start is valid and means that the quiet time runs past midnight.
    scheduled.quietStartMinute = 1380;
    scheduled.quietEndMinute = 480;
    // One switch is turned off and the others are left as the update type has them; the group
    // affairs switch must still be on afterwards.
    scheduled.friendRequestNotificationsEnabled = false;
    scheduled.expectedVersion = 1;
    const PushPreference saved = runTask(push.update(scheduled, std::nullopt));
    EXPECT_EQ(saved.displayText(), QStringLiteral("每天 23:00–08:00"));
    EXPECT_FALSE(saved.friendRequestNotificationsEnabled);
    EXPECT_TRUE(saved.groupAffairsNotificationsEnabled);
    EXPECT_EQ(saved.version, 2);
    // The same update still expects version 1, but the record is at 2 since the write above.
    EXPECT_EQ(failureOf<ApiException>(push.update(scheduled, std::nullopt)).code(), 40904);

    // A body that is accepted as it stands, as the last row shows, so a row made from it with one
    // change fails for that change alone. The all-day mode needs no start or end time.
    const json valid = {{"quiet_mode", "all_day"},
                        {"group_message_notifications_enabled", true},
                        {"timezone", "Asia/Shanghai"}};
    // Copies `valid` and sets one key, which replaces a field or, as with
    // account_security_push_enabled, adds one that was not there.
    auto with = [&valid](const char *key, const json &value) {
        json changed = valid;
        changed[key] = value;
        return changed;
    };
    const struct
    {
        const char *what;
        json body;
        // "2" is the version left by the update above, and refusals do not raise it. The accepted
        // row must stay last: it moves the record on, and "2" would be stale for a row after it.
        QByteArray ifMatch;
        int status;
    } cases[] = {
        {"same start and end",
         {{"quiet_mode", "scheduled"},
          {"quiet_start", "23:00"},
          {"quiet_end", "23:00"},
          {"group_message_notifications_enabled", true},
          {"timezone", "Asia/Shanghai"}},
         "\"2\"",
         400},
        {"minutes as numbers",
         {{"quiet_mode", "scheduled"},
          {"quiet_start", 1380},
          {"quiet_end", 480},
          {"group_message_notifications_enabled", true},
          {"timezone", "Asia/Shanghai"}},
         "\"2\"",
         400},
        {"unknown mode", with("quiet_mode", "night"), "\"2\"", 400},
        {"other zone", with("timezone", "UTC"), "\"2\"", 400},
        {"switch as text", with("account_security_push_enabled", "yes"), "\"2\"", 400},
        {"bare version", valid, "2", 409},
        {"accepted", valid, "\"2\"", 200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResult result = put(kPush, c.body, c.ifMatch);
        EXPECT_EQ(result.status, c.status) << result.body.toStdString();
    }
    // The mode is the one from the accepted row, so none of the refused bodies was stored.
    EXPECT_EQ(runTask(push.fetch()).quietMode, PushQuietMode::allDay);
}

TEST_F(StandinNotificationPreferences, TheControlPlaysAnotherDeviceAndAFlakyService)
{
    NetworkNotificationPreferenceRepository keyed(client);
    NetworkPushPreferenceRepository push(client);

    ASSERT_EQ(control(QStringLiteral("/control/notification-preferences"),
                      {{"phone", kCompletePhone.toStdString()},
                       {"key", "moderation_result"},
                       {"available", false}})
                  .status,
              200);
    const auto unavailable =
        runTask(keyed.fetchPreferences(std::nullopt)).value(QStringLiteral("moderation_result"));
    EXPECT_FALSE(unavailable.available);
    // The write names the version just read, so the 403 comes from the key being unavailable and
    // not from a conflict.
    EXPECT_EQ(
        failureOf<ApiException>(keyed.updatePreference(QStringLiteral("moderation_result"), false,
                                                       unavailable.version, std::nullopt))
            .statusCode(),
        403);

    ASSERT_EQ(control(QStringLiteral("/control/push-preferences"),
                      {{"phone", kCompletePhone.toStdString()},
                       {"social_flags", false},
                       {"quiet_mode", "all_day"}})
                  .status,
              200);
    // A change made by the control counts as a write from elsewhere: the version goes from 1 to 2,
    // and the client has to name 2 from here on. Taking away the social flags leaves the business
    // ones supported.
    const PushPreference changed = runTask(push.fetch());
    EXPECT_FALSE(changed.socialSwitchesSupported);
    EXPECT_TRUE(changed.businessSwitchesSupported);
    EXPECT_EQ(changed.quietMode, PushQuietMode::allDay);
    EXPECT_EQ(changed.version, 2);

    PushPreferenceUpdate off;
    off.quietMode = PushQuietMode::disabled;
    // The current version, so this update would succeed if the control did not make it fail. The
    // held request further down sends the same body, again with version 2.
    off.expectedVersion = 2;
    ASSERT_EQ(
        control(QStringLiteral("/control/preference-writes"), {{"fail_next_write", true}}).status,
        200);
    EXPECT_EQ(failureOf<ApiException>(push.update(off, std::nullopt)).statusCode(), 500);
    EXPECT_EQ(runTask(push.fetch()).version, 2) << "a failed write changes nothing";

    ASSERT_EQ(control(QStringLiteral("/control/preference-writes"), {{"hold_next_write_ms", 3000}})
                  .status,
              200);
    // Sent with a manager of its own because the test needs the reply object while the answer is
    // still held back; the other helpers hand over a finished result.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(http->origin() + kPush));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + session.accessToken.toUtf8());
    request.setRawHeader("If-Match", "\"2\"");
    QNetworkReply *held = manager.put(request, QByteArray::fromStdString(off.body().dump()));
    const standin::NotificationPreferences stored(world().db());
    // Version 3 means that the held write has been stored. The request is also carried out during
    // this wait, as Qt's network classes need a running event loop.
    ASSERT_TRUE(runUntil([&] { return stored.push(session.userId.toLongLong()).version == 3; }));
    EXPECT_FALSE(held->isFinished()) << "made, but not yet answered";
    ASSERT_TRUE(runUntil([&] { return held->isFinished(); }));
    EXPECT_EQ(held->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    held->deleteLater();
}

} // namespace

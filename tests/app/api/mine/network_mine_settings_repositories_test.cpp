// The privacy, public-number and contact-discovery clients against a
// loopback server: what they send and how they read the replies.
#include "app/api/client/http_client_factory.h"
#include "app/api/friend/contact_discovery_repository.h"
#include "app/api/mine/network_mine_privacy_repository.h"
#include "app/api/mine/network_sorv_id_repository.h"
#include "framework/async/virtual_clock.h"
#include "tests/app/api/client/fake_session.h"
#include "tests/app/api/client/network_test_support.h"
#include "tests/support/fake_rest_server.h"

#include <gtest/gtest.h>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

class MineSettingsRepositoriesTest : public ::testing::Test
{
protected:
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    FakeRestServer server{clock};
    FakeSession session{tokensOf("access-1", "refresh-1")};
    // Shared by the repositories the tests create. It comes last because build() reads the three
    // members above it.
    std::shared_ptr<NetworkClient> client = std::make_shared<NetworkClient>(build(), nullptr);

    std::shared_ptr<HttpClient> build()
    {
        AppClientOptions options;
        options.clock = clock;
        options.baseUrl = server.baseUrl();
        return HttpClientFactory::buildAppClient(QStringLiteral("d"), session.store(), options);
    }
};

TEST_F(MineSettingsRepositoriesTest, PostVisibilityIsReadAndSavedWithPublicAsTheDefault)
{
    const QString path = QStringLiteral("/api/v1/me/privacy-settings");
    NetworkMinePrivacyRepository repository(client);
    server.on("GET", path, FakeReply::envelope(json::object()));
    // The reply is an empty object, so "public" is the default on the client's side and not
    // something the service said.
    EXPECT_EQ(runTask(repository.fetchSettings()).postVisibility, QStringLiteral("public"));

    server.on("PUT", path, FakeReply::envelope(json{{"post_visibility", "private"}}));
    // The result is read from the reply to the PUT. No further GET is needed to learn the saved
    // value.
    EXPECT_EQ(runTask(repository.updatePostVisibility(QStringLiteral("private"))).postVisibility,
              QStringLiteral("private"));
    EXPECT_EQ(server.requestsTo("PUT", path).first().jsonBody(),
              (json{{"post_visibility", "private"}}));
}

TEST_F(MineSettingsRepositoriesTest, SorvIdSettingsReadOnlyTheBooleanTrueAsChangeable)
{
    const QString path = QStringLiteral("/api/v1/me/sorv-id");
    NetworkSorvIdRepository repository(client);
    struct Case
    {
        json data;
        SorvIdSettings expected;
    };
    SorvIdSettings defaults;
    SorvIdSettings full;
    full.sorvId = QStringLiteral("star_01");
    full.canChange = true;
    // The reply says 30.9, and the fraction is cut off: rounding would give 31.
    full.cooldownDays = 30;
    // The trailing Z of the reply means UTC, so the expected time is built in UTC as well.
    full.nextChangeAt = QDateTime(QDate(2026, 3, 5), QTime(1, 7), Qt::UTC);
    full.profileVersion = 7;
    // Only the number itself is set here. The matching reply sends the flag, the days and the
    // version as text and a date that cannot be parsed, so each of these keeps its default, and
    // the cooldown is 180 rather than 30.
    SorvIdSettings textual;
    textual.sorvId = QStringLiteral("star_01");
    const Case cases[] = {
        {json::object(), defaults}, // cooldown 180 when missing
        {json{{"sorv_id", "star_01"},
              {"can_change", true},
              {"cooldown_days", 30.9},
              {"next_change_at", "2026-03-05T01:07:00Z"},
              {"profile_version", 7}},
         full},
        {json{{"sorv_id", "star_01"},
              {"can_change", "true"},
              {"cooldown_days", "30"},
              {"next_change_at", "下周"},
              {"profile_version", "7"}},
         textual},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.dump());
        // Replaces the reply of the previous pass for the same route.
        server.on("GET", path, FakeReply::envelope(c.data));
        EXPECT_EQ(runTask(repository.fetch()), c.expected);
    }
}

TEST_F(MineSettingsRepositoriesTest, AChangeNamesTheNumberTheUserSawAndConflictsReachTheCaller)
{
    const QString path = QStringLiteral("/api/v1/me/sorv-id");
    NetworkSorvIdRepository repository(client);
    server.on("PUT", path,
              FakeReply::envelope(json{{"sorv_id", "new_star"}, {"can_change", false}}));
    EXPECT_EQ(runTask(repository.change(QStringLiteral("new_star"), QStringLiteral("old_star")))
                  .sorvId,
              QStringLiteral("new_star"));
    // The second argument travels as expected_current_id, which lets the service notice that the
    // number has changed since the user saw it.
    EXPECT_EQ(server.requestsTo("PUT", path).first().jsonBody(),
              (json{{"sorv_id", "new_star"}, {"expected_current_id", "old_star"}}));

    server.on("PUT", path, FakeReply::envelope(nullptr, 40901, QStringLiteral("已被占用"), 409));
    // The caller gets the envelope's code 40901, not the HTTP status 409.
    EXPECT_EQ(failureOf<ApiException>(
                  repository.change(QStringLiteral("taken_1"), QStringLiteral("new_star")))
                  .code(),
              40901);
}

TEST_F(MineSettingsRepositoriesTest, ContactDiscoveryConfirmsUnderNoticeVersionOne)
{
    const QString path = QStringLiteral("/api/v1/me/contact-discovery-settings");
    NetworkContactDiscoveryRepository repository(client);
    server.on("GET", path,
              FakeReply::envelope(json{{"discoverable", true},
                                       {"notice_acknowledged", false},
                                       {"required_notice_version", 1}}));
    const ContactDiscoverySettings pending = runTask(repository.fetch());
    EXPECT_TRUE(pending.discoverable);
    // Being discoverable is not enough: the notice has not been acknowledged yet, so the setting
    // is not in force.
    EXPECT_FALSE(pending.effective());

    server.on("POST", path + QStringLiteral("/acknowledgements"),
              FakeReply::envelope(json{{"discoverable", true},
                                       {"notice_acknowledged", true},
                                       {"required_notice_version", 1}}));
    // Saving posts to the acknowledgements path below the settings, and the effective state comes
    // from that reply, where the notice is now acknowledged.
    EXPECT_TRUE(runTask(repository.save(true)).effective());
    // The caller passed only true. The notice version 1 is added by the repository, so a changed
    // notice needs a change there too.
    EXPECT_EQ(server.requestsTo("POST", path + QStringLiteral("/acknowledgements")).first().jsonBody(),
              (json{{"discoverable", true}, {"notice_version", 1}}));
}

TEST_F(MineSettingsRepositoriesTest, ContactDiscoveryRefusesAReplyWithoutABooleanSwitch)
{
    NetworkContactDiscoveryRepository repository(client);
    const QString path = QStringLiteral("/api/v1/me/contact-discovery-settings");
    struct Case
    {
        json data;
        std::optional<ContactDiscoverySettings> expected; // none: the format error
    };
    const Case cases[] = {
        {json{{"discoverable", "true"}}, std::nullopt},
        {json{{"notice_acknowledged", true}}, std::nullopt},
        {json::array(), std::nullopt},
        // Only JSON true acknowledges; a version of another kind reads 0.
        {json{{"discoverable", true}, {"notice_acknowledged", "true"}, {"required_notice_version", "1"}},
         ContactDiscoverySettings{true, false, 0}},
        // A newer notice: acknowledged and discoverable, yet not in force here.
        {json{{"discoverable", true}, {"notice_acknowledged", true}, {"required_notice_version", 2}},
         ContactDiscoverySettings{true, true, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data.dump());
        server.on("GET", path, FakeReply::envelope(c.data));
        // The optional picks the branch: a value means the reply can be read, none means that the
        // fetch must fail.
        if (c.expected) {
            const ContactDiscoverySettings read = runTask(repository.fetch());
            EXPECT_EQ(read, *c.expected);
            // The two readable cases miss for different reasons. The first is not acknowledged and
            // has version 0, the second is acknowledged, but for version 2 while this client
            // confirms version 1.
            EXPECT_FALSE(read.effective());
        } else {
            // A text switch, a missing switch and an array instead of an object all end in the
            // same message, so the caller need not tell them apart.
            EXPECT_EQ(failureOf<ApiException>(repository.fetch()).message(),
                      QStringLiteral("通讯录隐私设置格式错误"));
        }
    }
}

} // namespace

// Profile appearance on the stand-in: the seeded snapshot as the app decodes
// it, the command protocol (recorded answers, stale revisions, unavailable
// artwork, masks outside the kind), the public projection and the control.
#include "app/models/appearance/appearance_operation.h"
#include "app/models/appearance/membership_public_projection.h"
#include "tests/standin/standin_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

const QString kSnapshot = QStringLiteral("/api/v1/membership/appearance/v2");
const QString kCommands = QStringLiteral("/api/v1/membership/appearance/v2/commands");

// Pads the number to twelve digits, so uuid(11) ends in 000000000011. The ids are fixed, which
// lets a test send the same operation again or look it up later. The number must not be negative,
// as a sign would spoil the format.
std::string uuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1")
        .arg(n, 12, 10, QLatin1Char('0'))
        .toStdString();
}

// Writes all seven keys, with null for values that do not matter, because the server refuses a
// command that lacks one. The mask decides which values count. A mask written as {"frame_id"}
// becomes a JSON array with one string.
json command(const std::string &operationId, qint64 revision, const char *kind, json mask,
             json frame, json badge, json theme)
{
    return {{"operation_id", operationId},
            {"expected_revision", revision},
            {"kind", kind},
            {"update_mask", mask},
            {"frame_id", frame},
            {"badge_visible", badge},
            {"theme_id", theme}};
}

class StandinAppearance : public StandinFixture
{
protected:
    SignedIn session;

    void SetUp() override
    {
        StandinFixture::SetUp();
        session = signIn(kCompletePhone);
    }

    json snapshot() { return http->get(kSnapshot, session.accessToken).data(); }
    HttpResult send(const json &body)
    {
        return http->json("POST", kCommands, body, session.accessToken);
    }
    // Takes the body by value, so adding the phone leaves the caller's object alone. The account
    // is named by that phone, since no access token is sent.
    HttpResult control(const char *path, json body)
    {
        body["phone"] = kCompletePhone.toStdString();
        return http->json(
            "PUT", QStringLiteral("/control/membership-appearance/") + QLatin1String(path), body);
    }
};

TEST_F(StandinAppearance, TheDemoAccountIsSeededAndDecodesStrictly)
{
    const json data = snapshot();
    const AppearanceSnapshot read = AppearanceSnapshot::decode(data);
    EXPECT_EQ(read.preferences, (AppearanceValues{QStringLiteral("member_frame_02"), true,
                                                  QStringLiteral("member_theme_01")}));
    EXPECT_EQ(read.effective, read.preferences);
    // This account has preferences to restore, while the new account below has none.
    ASSERT_TRUE(read.restorePreferences);
    EXPECT_EQ(read.resources.size(), 9);
    // These two are the artwork that the refusal test later asks for in vain.
    EXPECT_FALSE(read.usable(QStringLiteral("member_frame_05")));
    EXPECT_FALSE(read.usable(QStringLiteral("member_theme_03")));
    EXPECT_TRUE(read.usable(QStringLiteral("member_frame_03")));

    const SignedIn other = signIn(kNewcomerPhone);
    const AppearanceSnapshot fresh =
        AppearanceSnapshot::decode(http->get(kSnapshot, other.accessToken).data());
    // An account without any choice decodes to default values, not to an error.
    EXPECT_EQ(fresh.preferences, AppearanceValues{});
    EXPECT_FALSE(fresh.restorePreferences);
}

TEST_F(StandinAppearance, ACommandIsAppliedOnceAndItsAnswerRecorded)
{
    // A command must name the revision it was made against, so it is read first.
    const qint64 revision = snapshot()["revision"];
    const HttpResult saved = send(command(uuid(1), revision, "save_appearance", {"frame_id"},
                                          "member_frame_03", nullptr, nullptr));
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    const AppearanceOperation operation = AppearanceOperation::decode(saved.data());
    EXPECT_EQ(operation.state, QStringLiteral("succeeded"));
    EXPECT_EQ(operation.result->revision, revision + 1);
    EXPECT_EQ(operation.result->preferences.frameId, QStringLiteral("member_frame_03"));
    // The badge was sent as null but is not in the mask, so the seeded value stays.
    EXPECT_TRUE(operation.result->preferences.badgeVisible);

    // Resent: the first answer; nothing applied twice.
    EXPECT_EQ(
        send(command(uuid(1), revision, "save_appearance", {"frame_id"}, nullptr, nullptr, nullptr))
            .data(),
        saved.data());
    // The resent command had a null frame and a revision that was stale by then, yet it got the
    // first answer. The operation id alone decides that it is a repeat, so the revision moved by
    // one and not by two.
    EXPECT_EQ(snapshot()["revision"], revision + 1);
    const HttpResult lookup = http->get(QStringLiteral("/api/v1/membership/operations/v2/") +
                                            QString::fromStdString(uuid(1)),
                                        session.accessToken);
    EXPECT_EQ(lookup.data(), saved.data());
    const json unknown = http->get(QStringLiteral("/api/v1/membership/operations/v2/") +
                                       QString::fromStdString(uuid(9)),
                                   session.accessToken)
                             .data();
    // Looking up an id that was not used answers with a state that decodes normally, so a caller
    // can tell that the command did not arrive.
    EXPECT_EQ(AppearanceOperation::decode(unknown).state, QStringLiteral("not_found"));
}

TEST_F(StandinAppearance, RefusalsAndRejections)
{
    const qint64 revision = snapshot()["revision"];
    // There are two kinds of refusal. A well-formed command that cannot be applied gets 200 with a
    // rejected operation and a symbol. A malformed one gets 400, and its symbol here is null.
    struct Case
    {
        const char *what;
        json body;
        int status;
        const char *symbol; // for a 200
    };
    const Case cases[] = {
        {"stale revision",
         command(uuid(2), revision - 1, "save_theme", {"theme_id"}, nullptr, nullptr,
                 "member_theme_02"),
         200, "revision_conflict"},
        {"unavailable frame",
         command(uuid(3), revision, "save_appearance", {"frame_id"}, "member_frame_05", nullptr,
                 nullptr),
         200, "resource_unavailable"},
        {"unavailable theme",
         command(uuid(4), revision, "save_theme", {"theme_id"}, nullptr, nullptr,
                 "member_theme_03"),
         200, "resource_unavailable"},
        {"mask outside the kind",
         command(uuid(5), revision, "save_theme", {"frame_id"}, "member_frame_01", nullptr,
                 nullptr),
         400, nullptr},
        {"unknown kind",
         command(uuid(6), revision, "save_all", {"frame_id"}, "member_frame_01", nullptr, nullptr),
         400, nullptr},
        {"operation id not a uuid",
         command("op-7", revision, "save_theme", {"theme_id"}, nullptr, nullptr, "default"), 400,
         nullptr},
    };
    // All rows use the revision read at the start. That works because a refused command does not
    // raise it; a row that succeeded would make the later ones stale.
    for (const Case &c : cases) {
        const HttpResult answer = send(c.body);
        ASSERT_EQ(answer.status, c.status) << c.what << " " << answer.body.toStdString();
        if (c.symbol) {
            const json data = answer.data();
            EXPECT_EQ(data["state"], "rejected") << c.what;
            EXPECT_EQ(data["error_symbol"], c.symbol) << c.what;
        }
    }
    json missing =
        command(uuid(8), revision, "save_theme", {"theme_id"}, nullptr, nullptr, "default");
    // A key that is absent is an error, while the same key set to null is accepted, even for a
    // field outside the mask.
    missing.erase("badge_visible");
    EXPECT_EQ(send(missing).status, 400);
    EXPECT_EQ(snapshot()["revision"], revision);
}

TEST_F(StandinAppearance, TheProjectionShowsTheEffectiveValuesForItsLifetime)
{
    const qint64 userId = world().users.byPhone(kCompletePhone)->id;
    const SignedIn viewer = signIn(kNewcomerPhone);
    const QString path = QStringLiteral("/api/v1/users/%1/membership-appearance/v2").arg(userId);
    // Read through another account's session, so this is what other people see and not the owner's
    // own snapshot.
    MembershipPublicProjection read =
        MembershipPublicProjection::fromJson(http->get(path, viewer.accessToken).data());
    EXPECT_EQ(read.frameId, QStringLiteral("member_frame_02"));
    EXPECT_EQ(read.themeId, QStringLiteral("member_theme_01"));
    EXPECT_TRUE(read.badgeVisible);
    EXPECT_EQ(read.lifetime, std::chrono::minutes(10));

    // Replaces the ten minutes seen above, so the next read reports 20 seconds.
    ASSERT_EQ(control("projection-lifetime", {{"seconds", 20}}).status, 200);
    // Changes the values as a second device would, without a command from this session. The null
    // clears the frame, and the new read must show it at once.
    ASSERT_EQ(control("other-device", {{"frame_id", nullptr}, {"badge_visible", false}}).status,
              200);
    read = MembershipPublicProjection::fromJson(http->get(path, viewer.accessToken).data());
    EXPECT_EQ(read.lifetime, std::chrono::seconds(20));
    EXPECT_FALSE(read.frameId);
    EXPECT_FALSE(read.badgeVisible);
    EXPECT_EQ(http->get(QStringLiteral("/api/v1/users/999999/membership-appearance/v2"),
                        viewer.accessToken)
                  .status,
              404);
}

TEST_F(StandinAppearance, TheControlScriptsLostAnswersOperationReadsAndFailedReads)
{
    const qint64 revision = snapshot()["revision"];
    ASSERT_EQ(control("lose-next-answer", {{"lose", true}}).status, 200);
    const json body = command(uuid(11), revision, "save_theme", {"theme_id"}, nullptr, nullptr,
                              "member_theme_02");
    // Status 0 means that no HTTP answer arrived. The revision has still moved on, so a lost
    // answer does not mean a failed command, and the caller has to look the operation up.
    EXPECT_EQ(send(body).status, 0);
    EXPECT_EQ(snapshot()["revision"], revision + 1);

    // The count is used up by the first lookup; the second one reports the real state of the
    // command whose answer was lost.
    ASSERT_EQ(control("operation-reads", {{"state", "processing"}, {"count", 1}}).status, 200);
    const QString lookup =
        QStringLiteral("/api/v1/membership/operations/v2/") + QString::fromStdString(uuid(11));
    EXPECT_EQ(http->get(lookup, session.accessToken).data()["state"], "processing");
    EXPECT_EQ(http->get(lookup, session.accessToken).data()["state"], "succeeded");

    // Fails a single read, so the next one succeeds without resetting anything.
    ASSERT_EQ(control("fail-next-snapshot", {{"fail", true}}).status, 200);
    EXPECT_EQ(http->get(kSnapshot, session.accessToken).status, 500);
    EXPECT_EQ(http->get(kSnapshot, session.accessToken).status, 200);

    // Sent by hand because it needs an Origin header, which a browser adds to such requests. The
    // path and body are those of a valid control request, so the header is what brings the 403.
    const HttpResult fromPage =
        http->send("PUT", QStringLiteral("/control/membership-appearance/lose-next-answer"),
                   R"({"phone":"13800000001","lose":true})",
                   {{"Content-Type", "application/json"}, {"Origin", "http://evil.example"}});
    EXPECT_EQ(fromPage.status, 403);
}

} // namespace

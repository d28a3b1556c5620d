// Group management changes through real HTTP: submitted by the owner, applied
// to the group at once and to the IM group as it takes them (the control
// holds or fails that side), read back as pending or by id, and retried.
#include "imsdk/sdk/v2tim_constants.h"
#include "tests/standin/standin_social_fixture.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Every change has two sides: the group's own record, read with restRole, and the IM group, read
// with imRole. The tests submit a change, steer the IM side with setSync, move the clock with
// advance, and compare both sides with the status the API reports.
class StandinManagementChanges : public StandinSocial
{
protected:
    qint64 hike() { return groupId(standin::kDemoHikeGroupId); }
    // The rest is filled in last on purpose. It may contain percent escapes such as %2F, which a
    // later arg call would take for a place marker.
    QString changes(const QString &rest = {})
    {
        return QStringLiteral("/api/v1/chat-groups/%1/management-changes%2").arg(hike()).arg(rest);
    }
    // Reads straight through the lookup result, so the phone must belong to a current member of
    // the hike group.
    qint64 versionOf(const QString &phone)
    {
        return world().social.groups.member(hike(), idOf(phone))->version;
    }
    // The default key is evaluated on each call, so every submit is a new attempt unless a key is
    // given. The target must be a member even when a version is passed, because value_or evaluates
    // its argument either way; requests about outsiders are therefore built by hand.
    HttpResult submit(const QString &as, const QString &target, const char *action,
                      std::optional<qint64> version = {}, const QString &key = newKey())
    {
        return call(as, {"POST",
                         changes(),
                         json{{"target_user_id", idOf(target)},
                              {"member_version", version.value_or(versionOf(target))},
                              {"action", action}},
                         key,
                         {},
                         {}});
    }
    // Uses the control route with no account. The modes used here are normal, hold and fail. A
    // failed ASSERT leaves only this helper, and the calling test carries on.
    void setSync(const char *mode)
    {
        const HttpResult set =
            call({}, {"PUT",
                      QStringLiteral("/control/chat-groups/%1/management-sync").arg(hike()),
                      json{{"mode", mode}},
                      {},
                      {},
                      {}});
        ASSERT_EQ(set.status, 200) << set.body.toStdString();
    }
    // Empty when the account is not in the IM group. An empty optional never equals a role
    // constant, so a missing member fails the comparison instead of crashing.
    std::optional<int> imRole(const QString &phone)
    {
        return server->imService().groupMemberRole(standin::kDemoHikeGroupId, imIdOf(phone));
    }
    // Looks into the server's state directly, so it shows the group side's role without waiting
    // for the IM side.
    QString restRole(const QString &phone)
    {
        return world().social.groups.member(hike(), idOf(phone))->role;
    }
};

TEST_F(StandinManagementChanges, ARoleChangeCompletesOnceTheImSideTookItAFewSecondsLater)
{
    const HttpResult submitted = submit(kStarPhone, kMomoPhone, "admin");
    ASSERT_EQ(submitted.status, 200) << submitted.body.toStdString();
    const json change = submitted.data();
    EXPECT_TRUE(change["id"].is_string());
    EXPECT_EQ(change["status"], "pending");
    EXPECT_EQ(change["action"], "admin");
    EXPECT_EQ(change["target_user_id"], idOf(kMomoPhone));
    // The two sides differ at this point: the group already has the new administrator while the IM
    // group still has a plain member.
    EXPECT_EQ(restRole(kMomoPhone), QStringLiteral("admin"));
    EXPECT_EQ(imRole(kMomoPhone), V2TIM_GROUP_MEMBER_ROLE_MEMBER);
    // The new administrator hears of it.
    const auto event =
        world().socialEvents.find(idOf(kMomoPhone), world().socialEvents.latest(idOf(kMomoPhone)));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventType, QStringLiteral("group.admin"));
    EXPECT_EQ(event->groupId, hike());

    // The change id is a JSON string, so it goes into the path as it is.
    const QString byId = changes("/" + QString::fromStdString(change["id"].get<std::string>()));
    // Stops one millisecond short of the delay; the single millisecond added below reaches it
    // exactly, which pins the moment of completion.
    advance(std::chrono::milliseconds(standin::kManagementImSyncDelayMs - 1));
    EXPECT_EQ(get(kMomoPhone, changes("/pending")).data()["id"], change["id"]);
    EXPECT_EQ(get(kMomoPhone, byId).data()["status"], "pending");

    advance(std::chrono::milliseconds(1));
    const HttpResult done = get(kMomoPhone, byId);
    ASSERT_EQ(done.status, 200);
    EXPECT_EQ(done.data()["status"], "completed");
    EXPECT_EQ(done.data()["attempts"], 1);
    EXPECT_EQ(imRole(kMomoPhone), V2TIM_GROUP_MEMBER_ROLE_ADMIN);
    // With no open change, the pending route still answers, with an idle status instead of a 404.
    EXPECT_EQ(get(kMomoPhone, changes("/pending")).data()["status"], "idle");
}

TEST_F(StandinManagementChanges, TheSameKeyAnswersTheSameChangeAndAStaleVersionIsRefused)
{
    const qint64 version = versionOf(kMomoPhone);
    const QString key = newKey();
    const HttpResult first = submit(kStarPhone, kMomoPhone, "admin", version, key);
    ASSERT_EQ(first.status, 200);
    // The first request already moved the member's version on, yet the same old version is
    // accepted here because the key identifies a repeat.
    const HttpResult again = submit(kStarPhone, kMomoPhone, "admin", version, key);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.data()["id"], first.data()["id"]);

    // Same old version, but under a fresh default key, so this is a new change and the version is
    // checked.
    const HttpResult stale = submit(kStarPhone, kMomoPhone, "member", version);
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.code(), 40904);
    // The refused change would have made Momo a plain member again.
    EXPECT_EQ(restRole(kMomoPhone), QStringLiteral("admin"));
}

TEST_F(StandinManagementChanges, AHeldTransferStaysPendingUntilTheImSideCatchesUp)
{
    // Must be set before submitting, so that the IM side does not take the transfer.
    setSync("hold");
    const HttpResult submitted = submit(kStarPhone, kMaplePhone, "transfer");
    ASSERT_EQ(submitted.status, 200) << submitted.body.toStdString();
    const json change = submitted.data();
    EXPECT_EQ(change["status"], "pending");
    // The group side changed hands already; the IM group not yet.
    EXPECT_EQ(world().social.groups.find(hike())->ownerUserId, idOf(kMaplePhone));
    EXPECT_EQ(restRole(kStarPhone), QStringLiteral("member"));
    EXPECT_EQ(imRole(kStarPhone), V2TIM_GROUP_MEMBER_ROLE_SUPER);
    // The notice goes to the new owner.
    const auto event = world().socialEvents.find(idOf(kMaplePhone),
                                                 world().socialEvents.latest(idOf(kMaplePhone)));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventType, QStringLiteral("group.transfer"));

    const QString byId = changes("/" + QString::fromStdString(change["id"].get<std::string>()));
    EXPECT_EQ(get(kMomoPhone, changes("/pending")).data()["id"], change["id"]);
    EXPECT_EQ(get(kMomoPhone, byId).data()["status"], "pending");
    // One open change per group.
    EXPECT_EQ(submit(kMaplePhone, kMomoPhone, "admin").status, 409);

    setSync("normal");
    // Once the hold is lifted and the delay has passed, the change completes without a retry.
    advance(std::chrono::milliseconds(standin::kManagementImSyncDelayMs));
    const json done = get(kMomoPhone, byId).data();
    EXPECT_EQ(done["status"], "completed");
    EXPECT_EQ(imRole(kMaplePhone), V2TIM_GROUP_MEMBER_ROLE_SUPER);
    EXPECT_EQ(imRole(kStarPhone), V2TIM_GROUP_MEMBER_ROLE_MEMBER);
    EXPECT_EQ(get(kMomoPhone, changes("/pending")).data()["status"], "idle");
}

TEST_F(StandinManagementChanges, AChangeThatNeedsAttentionIsRetriedByTheOwner)
{
    // In this mode the submission itself still succeeds, but the change lands in needs_attention
    // at once and the IM role stays as it was.
    setSync("fail");
    const json change = submit(kStarPhone, kMomoPhone, "admin").data();
    EXPECT_EQ(change["status"], "needs_attention");
    EXPECT_EQ(imRole(kMomoPhone), V2TIM_GROUP_MEMBER_ROLE_MEMBER);
    const QString retry =
        changes("/" + QString::fromStdString(change["id"].get<std::string>()) + "/retry");

    const HttpResult stillFailing = call(kStarPhone, {"POST", retry, {}, {}, {}, {}});
    ASSERT_EQ(stillFailing.status, 200) << stillFailing.body.toStdString();
    EXPECT_EQ(stillFailing.data()["status"], "needs_attention");
    // The submission counted as the first attempt and this retry as the second.
    EXPECT_EQ(stillFailing.data()["attempts"], 2);

    setSync("normal");
    EXPECT_EQ(call(kMaplePhone, {"POST", retry, {}, {}, {}, {}}).status, 403); // an admin
    // The delay passes before the owner's retry, so the retry's own answer already reports
    // completion.
    advance(std::chrono::milliseconds(standin::kManagementImSyncDelayMs));
    const HttpResult retried = call(kStarPhone, {"POST", retry, {}, {}, {}, {}});
    EXPECT_EQ(retried.data()["status"], "completed");
    EXPECT_EQ(imRole(kMomoPhone), V2TIM_GROUP_MEMBER_ROLE_ADMIN);
    // Retrying a completed change changes nothing.
    EXPECT_EQ(call(kStarPhone, {"POST", retry, {}, {}, {}, {}}).data(), retried.data());
}

TEST_F(StandinManagementChanges, ARetryWhileTheImSideHoldsIsPendingForEveryReader)
{
    // Failing first is what makes the change retryable; the hold set afterwards then decides how
    // the retry ends.
    setSync("fail");
    const json change = submit(kStarPhone, kMomoPhone, "admin").data();
    ASSERT_EQ(change["status"], "needs_attention");
    const QString byId = changes("/" + QString::fromStdString(change["id"].get<std::string>()));

    setSync("hold");
    const HttpResult retried = call(kStarPhone, {"POST", byId + "/retry", {}, {}, {}, {}});
    ASSERT_EQ(retried.status, 200) << retried.body.toStdString();
    // The retry takes the change out of needs_attention, and the answer, the read by id and the
    // pending route must all agree on that.
    EXPECT_EQ(retried.data()["status"], "pending");
    EXPECT_EQ(get(kMomoPhone, byId).data()["status"], "pending");
    EXPECT_EQ(get(kMomoPhone, changes("/pending")).data()["status"], "pending");

    setSync("normal");
    advance(std::chrono::milliseconds(standin::kManagementImSyncDelayMs));
    // The retried change finishes by itself after the delay, with no second retry.
    EXPECT_EQ(get(kMomoPhone, byId).data()["status"], "completed");
    EXPECT_EQ(imRole(kMomoPhone), V2TIM_GROUP_MEMBER_ROLE_ADMIN);
}

TEST_F(StandinManagementChanges, BadIdsAndBodiesGetTheErrorEnvelope)
{
    // A real change is needed so that some rows below can use an existing id and fail for other
    // reasons. The clock is not moved in this test, so the change stays open throughout.
    const json change = submit(kStarPhone, kMomoPhone, "admin").data();
    const QString id = QString::fromStdString(change["id"].get<std::string>());
    const qint64 coffee = groupId(standin::kDemoCoffeeGroupId);
    // Malformed ids give 400, whereas a well-formed id that does not exist gives 404. The escaped
    // rows decode to a slash and a question mark inside the id segment and must be refused as bad
    // ids, not split into another path or a query.
    const struct
    {
        QString phone;
        QByteArray method;
        QString path;
        int status;
    } reads[] = {
        {kMomoPhone, "GET", changes("/abc"), 400},
        {kMomoPhone, "GET", changes("/0"), 400},
        {kMomoPhone, "GET", changes("/-1"), 400},
        {kMomoPhone, "GET", changes("/1%2F..%2F2"), 400},
        {kMomoPhone, "GET", changes("/" + id + "%3Fx"), 400},
        {kMomoPhone, "GET", changes("/999999"), 404},
        {kStarPhone, "POST", changes("/abc/retry"), 400},
        {kStarPhone, "POST", changes("/999999/retry"), 404},
        // A change is read through its own group only.
        {kStarPhone, "GET",
         QStringLiteral("/api/v1/chat-groups/%1/management-changes/%2").arg(coffee).arg(id), 404},
        {kShopPhone, "GET", changes("/pending"), 403}, // not a member
        {kShopPhone, "GET", changes("/" + id), 403},
        {kMomoPhone, "GET", QStringLiteral("/api/v1/chat-groups/x/management-changes/pending"),
         400},
    };
    for (const auto &r : reads) {
        const HttpResult reply = call(r.phone, {r.method, r.path, {}, {}, {}, {}});
        EXPECT_EQ(reply.status, r.status) << r.path.toStdString();
        // A positive code shows that the error arrived in the API's envelope and not as a bare
        // HTTP status.
        EXPECT_GT(reply.code(), 0) << r.path.toStdString();
    }

    const qint64 maple = idOf(kMaplePhone);
    // Maple's real version is used so that the rows about other fields cannot fail for being
    // stale.
    const qint64 version = versionOf(kMaplePhone);
    // Each body is a list of key and value pairs, which nlohmann::json turns into an object. The
    // rows cover an unknown action, a missing field, wrong types, an extra field, and targets that
    // are not allowed. A change is still open here, yet these errors are reported and not the 409
    // for a second change.
    const struct
    {
        QString phone;
        json body;
        int status;
    } writes[] = {
        {kMaplePhone,
         {{"target_user_id", idOf(kMomoPhone)}, {"member_version", 1}, {"action", "member"}},
         403}, // only the owner
        {kStarPhone,
         {{"target_user_id", maple}, {"member_version", version}, {"action", "owner"}},
         400},
        {kStarPhone, {{"target_user_id", maple}, {"action", "admin"}}, 400},
        {kStarPhone,
         {{"target_user_id", "x1"}, {"member_version", version}, {"action", "admin"}},
         400},
        {kStarPhone,
         {{"target_user_id", maple}, {"member_version", "1"}, {"action", "admin"}},
         400},
        {kStarPhone,
         {{"target_user_id", maple}, {"member_version", version}, {"action", "admin"}, {"x", 1}},
         400},
        {kStarPhone,
         {{"target_user_id", idOf(kStarPhone)}, {"member_version", 1}, {"action", "admin"}},
         403}, // oneself
        {kStarPhone,
         {{"target_user_id", idOf(kShopPhone)}, {"member_version", 1}, {"action", "admin"}},
         404}, // not a member
    };
    for (const auto &w : writes) {
        // Every row gets a fresh key, so no answer can be a repeat of an earlier one.
        const HttpResult reply = call(w.phone, {"POST", changes(), w.body, newKey(), {}, {}});
        EXPECT_EQ(reply.status, w.status) << w.body.dump();
        EXPECT_GT(reply.code(), 0) << w.body.dump();
    }
    // Without an Idempotency-Key nothing is submitted.
    EXPECT_EQ(
        call(kStarPhone,
             {"POST",
              changes(),
              json{{"target_user_id", maple}, {"member_version", version}, {"action", "admin"}},
              {},
              {},
              {}})
            .status,
        400);
    EXPECT_EQ(restRole(kMaplePhone), QStringLiteral("admin"));
    // Momo still holds the role given by the first submission, so the refused "member" row had no
    // effect.
    EXPECT_EQ(restRole(kMomoPhone), QStringLiteral("admin"));
}

} // namespace

// The invitations of the benefits wallet through real HTTP: two running
// campaigns, a code made for one of them, binding it once per installation
// (never one's own), the inviter's pending reward, and appeals one at a time.
#include "tests/standin/standin_social_fixture.h"

#include <QUuid>

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Sends wallet requests as several signed-in accounts and checks the answers together with what
// the requests left behind. A code from makeCode goes into bindBody, is posted by another account,
// and its effect is read back on the inviter's side through pendingReward. The amounts and records
// expected here come from seeded data, so a test relies on starting from that state: the inviter
// begins with 3000 pending, and one binding in camp-walk raises it to 6000. Within a test the
// order matters too, because later checks count on what earlier requests did or were refused.
const QString kV1 = QStringLiteral("/api/v1/companion");
// Has no seeded invitations of its own, which is why it can play the invited side and the
// outsider.
const QString kProviderPhone = QStringLiteral("13800000004");

QString installationId()
{
    // Braces are left out because QUuid::toString adds them by default, and the id is sent as a
    // plain UUID.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class StandinCompanionWallet : public StandinSocial
{
protected:
    // Without a key the request gets a new one, so posting the same body twice makes two separate
    // requests. Pass the same key both times to test a repeat.
    HttpResult post(const QString &phone, const QString &path, const json &body,
                    std::optional<QString> key = std::nullopt)
    {
        return call(phone, {"POST", kV1 + path, body, key.value_or(newKey()), {}, {}});
    }

    // Returns an empty string when the answer has no code, so a caller that depends on the code
    // has to check it first.
    QString makeCode(const QString &phone, const char *campaign)
    {
        const HttpResult result =
            post(phone, QStringLiteral("/invitation-codes"), {{"campaign_id", campaign}});
        // An EXPECT, because gtest's fatal ASSERT macros can't be used in a function that returns
        // a value.
        EXPECT_EQ(result.status, 200) << result.body.toStdString();
        return QString::fromStdString(result.data().value("code", std::string()));
    }

    // The opening time is fixed, so the same code and installation give an identical body; the
    // repeated-key check needs that.
    json bindBody(const QString &code, const QString &installation)
    {
        return {{"code", code.toStdString()},
                {"installation_id", installation.toStdString()},
                {"first_open_at", "2026-12-01T08:00:00.000Z"}};
    }

    // Yields -1 when the field is missing, which can't be mistaken for a real balance of 0. The
    // qint64 type of that default also decides the type the JSON value is read as.
    qint64 pendingReward(const QString &phone)
    {
        return get(phone, kV1 + QStringLiteral("/benefits/account"))
            .data()
            .value("pending_invitation_reward_minor", qint64(-1));
    }
};

TEST_F(StandinCompanionWallet, TwoCampaignsRunAndTheBuyersRecordsAreSeeded)
{
    const HttpResult campaigns = get(kStarPhone, kV1 + QStringLiteral("/invitation-campaigns"));
    ASSERT_EQ(campaigns.status, 200);
    ASSERT_EQ(campaigns.data()["items"].size(), 2u);
    EXPECT_EQ(campaigns.data()["items"][0]["id"], "camp-spring");
    EXPECT_GT(campaigns.data()["items"][1]["reward_minor"].get<qint64>(), 0);

    const HttpResult invitations = get(kStarPhone, kV1 + QStringLiteral("/invitations"));
    ASSERT_EQ(invitations.status, 200);
    // A set folds repeated statuses together, so this checks which statuses occur and not how many
    // invitations there are.
    std::set<std::string> statuses;
    for (const json &item : invitations.data()["items"])
        statuses.insert(item["status"].get<std::string>());
    EXPECT_EQ(statuses, (std::set<std::string>{"credited", "rejected", "pending_review"}));
    // This seeded amount is the baseline the binding tests count from.
    EXPECT_EQ(pendingReward(kStarPhone), 3000);

    const HttpResult appeals = get(kStarPhone, kV1 + QStringLiteral("/benefits/appeals"));
    // Fatal, because the checks below read the first entry.
    ASSERT_EQ(appeals.data()["items"].size(), 1u);
    EXPECT_EQ(appeals.data()["items"][0]["status"], "resolved");
    EXPECT_FALSE(appeals.data()["items"][0]["resolution"].get<std::string>().empty());

    // Another account has none of them.
    EXPECT_TRUE(get(kProviderPhone, kV1 + QStringLiteral("/invitations")).data()["items"].empty());
}

TEST_F(StandinCompanionWallet, ACodeBindsOncePerInstallationAndNeverToItsOwner)
{
    const QString code = makeCode(kStarPhone, "camp-walk");
    // Also stops the test when makeCode came back with an empty string.
    ASSERT_EQ(code.size(), 8);
    EXPECT_EQ(
        post(kStarPhone, QStringLiteral("/invitation-codes"), {{"campaign_id", "nope"}}).status,
        404);

    // Kept for the binding that must succeed. The owner's refused attempt uses a different
    // installation, so it can't interfere with this one.
    const QString install = installationId();
    const HttpResult own =
        post(kStarPhone, QStringLiteral("/invitations/bind"), bindBody(code, installationId()));
    EXPECT_EQ(own.code(), 40021);

    // This attempt does carry the later installation: a refusal over an unknown code must not use
    // the installation up.
    const HttpResult unknown = post(kProviderPhone, QStringLiteral("/invitations/bind"),
                                    bindBody(QStringLiteral("ZZZZZZZZ"), install));
    EXPECT_EQ(unknown.code(), 40020);

    // Held in a variable so that the same request can be sent twice under one key.
    const QString key = newKey();
    const HttpResult bound =
        post(kProviderPhone, QStringLiteral("/invitations/bind"), bindBody(code, install), key);
    ASSERT_EQ(bound.status, 200) << bound.body.toStdString();
    // The seeded 3000 plus 3000 for this binding.
    EXPECT_EQ(pendingReward(kStarPhone), 6000);
    // The same request again is answered as the first; nothing is bound twice.
    EXPECT_EQ(
        post(kProviderPhone, QStringLiteral("/invitations/bind"), bindBody(code, install), key)
            .status,
        200);
    EXPECT_EQ(pendingReward(kStarPhone), 6000);

    // A second binding of the installation, or of the account, is refused.
    EXPECT_EQ(
        post(kNewcomerPhone, QStringLiteral("/invitations/bind"), bindBody(code, install)).code(),
        40922);
    // Here the installation is new and only the account repeats. The call before had it the other
    // way round: a used installation with an account that had not bound.
    EXPECT_EQ(
        post(kProviderPhone, QStringLiteral("/invitations/bind"), bindBody(code, installationId()))
            .code(),
        40922);
}

TEST_F(StandinCompanionWallet, BindingChecksItsFields)
{
    const QString code = makeCode(kStarPhone, "camp-spring");
    // Each case spoils or omits one field and keeps the others valid, so the 400 can only come
    // from the field it names.
    const struct
    {
        const char *name;
        json body;
    } cases[] = {
        {"no installation",
         {{"code", code.toStdString()}, {"first_open_at", "2026-12-01T08:00:00Z"}}},
        {"installation not a uuid",
         {{"code", code.toStdString()},
          {"installation_id", "x"},
          {"first_open_at", "2026-12-01T08:00:00Z"}}},
        {"time not a time",
         {{"code", code.toStdString()},
          {"installation_id", installationId().toStdString()},
          {"first_open_at", "yesterday"}}},
        {"empty code",
         {{"code", ""},
          {"installation_id", installationId().toStdString()},
          {"first_open_at", "2026-12-01T08:00:00Z"}}},
    };
    for (const auto &c : cases) {
        const HttpResult result = post(kProviderPhone, QStringLiteral("/invitations/bind"), c.body);
        EXPECT_EQ(result.status, 400) << c.name;
    }
    // The code belongs to this account, so a binding that slipped through would have raised the
    // amount above the seeded 3000.
    EXPECT_EQ(pendingReward(kStarPhone), 3000) << "nothing was bound";
}

TEST_F(StandinCompanionWallet, OneOpenAppealPerOwnRecord)
{
    const json body = {
        {"resource_type", "invitation"}, {"resource_id", "inv-seed-1"}, {"reason", "金额不对"}};
    ASSERT_EQ(post(kStarPhone, QStringLiteral("/benefits/appeals"), body).status, 200);
    // The body is the same but post makes a new key, so this is a second appeal and not a repeat
    // of the first request.
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/benefits/appeals"), body).code(), 40923);
    // Someone else's record, or a kind of record that has none here.
    EXPECT_EQ(post(kProviderPhone, QStringLiteral("/benefits/appeals"), body).status, 404);
    json other = body;
    other["resource_type"] = "withdrawal";
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/benefits/appeals"), other).status, 404);
    other = body;
    other["reason"] = "   ";
    // Moves to another invitation, because inv-seed-1 already has an open appeal and could be
    // refused for that instead of for the blank reason.
    other["resource_id"] = "inv-seed-3";
    EXPECT_EQ(post(kStarPhone, QStringLiteral("/benefits/appeals"), other).status, 400);

    const HttpResult appeals = get(kStarPhone, kV1 + QStringLiteral("/benefits/appeals"));
    // One seeded appeal plus the one accepted above; the refused ones left no entry.
    ASSERT_EQ(appeals.data()["items"].size(), 2u);
    // The new appeal comes ahead of the seeded, resolved one.
    EXPECT_EQ(appeals.data()["items"][0]["status"], "pending_review");
    EXPECT_EQ(appeals.data()["items"][0]["reason"], "金额不对");
}

TEST_F(StandinCompanionWallet, TheInvitationPageShowsTheLinksCodeAsText)
{
    const HttpResult page = get(kStarPhone, QStringLiteral("/invite.html?code=AB23CD45"));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<strong>AB23CD45</strong>"));
    // Percent-encoded so that the markup arrives whole as the value of the code parameter.
    const HttpResult hostile =
        get(kStarPhone, QStringLiteral("/invite.html?code=") + encoded(QStringLiteral("<b>x</b>")));
    EXPECT_FALSE(hostile.body.contains("<b>x</b>"));
    // Needed beside the check above, which would also pass if the page left the code out
    // altogether.
    EXPECT_TRUE(hostile.body.contains("&lt;b&gt;x&lt;/b&gt;"));
}

TEST_F(StandinCompanionWallet, OnlyAnUnusedUnexpiredCouponIsGivenBackAtItsVersion)
{
    // Each call carries a new key, so the two attempts on cpn-1001 are judged separately.
    const auto cancel = [&](const char *id, qint64 version) {
        return post(
            kStarPhone,
            QStringLiteral("/coupons/%1/redemption-cancellations").arg(QString::fromLatin1(id)),
            {{"expected_version", version}});
    };
    // A wrong version must leave the coupon as it was: the cancellation at version 1 further down
    // still has to succeed.
    EXPECT_EQ(cancel("cpn-1001", 99).code(), 40904);
    EXPECT_EQ(cancel("cpn-1003", 1).code(), 40924) << "expired";
    EXPECT_EQ(cancel("cpn-1006", 1).code(), 40924) << "used";
    EXPECT_EQ(cancel("cpn-9999", 1).status, 404);
    ASSERT_EQ(cancel("cpn-1001", 1).status, 200);
    const HttpResult coupons = get(kStarPhone, kV1 + QStringLiteral("/coupons?limit=50"));
    for (const json &coupon : coupons.data()["items"]) {
        if (coupon["id"] == "cpn-1001") {
            EXPECT_EQ(coupon["status"], "cancelled");
        }
    }
    // The version is the text "1" instead of the number 1. The coupon is already cancelled by now,
    // yet the answer expected is the 400 for a malformed body.
    EXPECT_EQ(call(kStarPhone, {"POST",
                                kV1 + QStringLiteral("/coupons/cpn-1001/redemption-cancellations"),
                                json{{"expected_version", "1"}},
                                newKey(),
                                {},
                                {}})
                  .status,
              400);
}

} // namespace

// The cash side of the benefits wallet through real HTTP: both ledgers newest
// first a page at a time, the account summary that adds them up, withdrawals
// under every rule, their payout or failure, and an order's pay credited.
#include "tests/standin/standin_social_fixture.h"
#include "companion/companion_ledger.h"

using namespace orvat;
using namespace orvat::test;
using nlohmann::json;

namespace {

// Checks the money of seeded accounts by reading the summary, acting, and reading it again. An
// available balance has to equal the sum of its ledger's signed rows, so a withdrawal shows up in
// both places at once. Applying moves cash from available to frozen; a payout clears the frozen
// part and a failure returns it. An application sends the summary's version, so it must be based
// on a reading taken after the last change to the account. The control stands in for the platform:
// it sets account flags, settles withdrawals and moves an order along.
const QString kV1 = QStringLiteral("/api/v1/companion");
const QString kV2 = QStringLiteral("/api/v2/companion");
// The control's cash-account routes take this number in their path, so it names the account there
// as well as the caller elsewhere.
const QString kProviderPhone = QStringLiteral("13800000004");

class StandinCompanionIncome : public StandinSocial
{
protected:
    // Every row of a list, following `next_cursor`, and the number of pages.
    std::pair<json, int> all(const QString &phone, const QString &path, int limit = 0)
    {
        json rows = json::array();
        int pages = 0;
        // A ledger path already has its `?asset=` and goes on with `&`, while a bare path starts
        // its query with `?`.
        const QString sep = path.contains(u'?') ? QStringLiteral("&") : QStringLiteral("?");
        // A limit of 0 leaves the parameter out, so the server's own page size applies.
        QString next = limit ? path + sep + QStringLiteral("limit=%1").arg(limit) : path;
        // Counted before the request, so a list that fits one page gives 1 and a failed read
        // counts too. At most 49 pages are read, which ends a chain of cursors that never stops.
        while (++pages < 50) {
            const HttpResult result = get(phone, next);
            EXPECT_EQ(result.status, 200) << result.body.toStdString();
            if (result.status != 200)
                break;
            for (const json &row : result.data()["items"])
                rows.push_back(row);
            const json &cursor = result.data()["next_cursor"];
            if (cursor.is_null())
                break;
            // Built from the original path and not from the last one, so cursors do not pile up in
            // the query.
            next = path + sep + QStringLiteral("cursor=") +
                   encoded(QString::fromStdString(cursor.get<std::string>())) +
                   (limit ? QStringLiteral("&limit=%1").arg(limit) : QString());
        }
        return {rows, pages};
    }

    json account(const QString &phone)
    {
        return get(phone, kV1 + QStringLiteral("/benefits/account")).data();
    }

    HttpResult control(const QString &path, const json &body)
    {
        return call({}, {"POST", QStringLiteral("/control/companion") + path, body, {}, {}, {}});
    }

    HttpResult apply(const QString &phone, qint64 amount, const char *recipient,
                     std::optional<qint64> version = std::nullopt,
                     std::optional<QString> key = std::nullopt)
    {
        // value_or evaluates its argument even when a version is given, so the account is read
        // over HTTP either way. Without a version the application goes out with the current one.
        const json body = {
            {"amount_minor", amount},
            {"recipient_id", recipient},
            {"expected_version", version.value_or(account(phone)["version"].get<qint64>())}};
        return call(
            phone,
            {"POST", kV1 + QStringLiteral("/withdrawals"), body, key.value_or(newKey()), {}, {}});
    }

    static qint64 sum(const json &rows)
    {
        qint64 total = 0;
        // Deltas are signed, spending being negative, so the plain sum is the balance.
        for (const json &row : rows)
            total += row["delta"].get<qint64>();
        return total;
    }
};

TEST_F(StandinCompanionIncome, TheSummaryAddsUpBothLedgersOfEachSeededAccount)
{
    for (const QString &phone : {kProviderPhone, kStarPhone}) {
        SCOPED_TRACE(phone.toStdString());
        // The pages are followed to the end, as a sum over the first one would miss older rows.
        const auto [cash, cashPages] =
            all(phone, kV1 + QStringLiteral("/benefits/ledger?asset=cash"));
        const auto [points, pointPages] =
            all(phone, kV2 + QStringLiteral("/benefits/ledger?asset=points"));
        ASSERT_FALSE(cash.empty());
        ASSERT_FALSE(points.empty());
        for (const json &row : cash)
            EXPECT_EQ(row["asset"], "cash");
        for (const json &row : points)
            EXPECT_EQ(row["asset"], "points");
        const json summary = account(phone);
        // Frozen cash needs no term of its own here, because applying for a withdrawal writes a
        // negative row at once.
        EXPECT_EQ(summary["available_cash_minor"].get<qint64>(), sum(cash));
        EXPECT_EQ(summary["available_points"].get<qint64>(), sum(points));
    }
    // Later tests build on this seeded amount: 50000 is too much to withdraw, and 500 more makes
    // 45500.
    EXPECT_EQ(account(kProviderPhone)["available_cash_minor"], 45000);
    EXPECT_TRUE(account(kProviderPhone)["cash_channel_enabled"].get<bool>());
}

TEST_F(StandinCompanionIncome, RowsComeNewestFirstAcrossPagesWithoutRepeats)
{
    const auto [one, onePage] =
        all(kProviderPhone, kV1 + QStringLiteral("/benefits/ledger?asset=cash"));
    const auto [paged, pages] =
        all(kProviderPhone, kV1 + QStringLiteral("/benefits/ledger?asset=cash"), 1);
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(onePage, 1);
    // Four rows at one per page make four pages, so the last row's page must come without a
    // cursor. Otherwise an empty fifth page would be read.
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(paged, one);
    for (size_t i = 1; i < one.size(); ++i)
        EXPECT_GE(one[i - 1]["created_at"].get<std::string>(),
                  one[i]["created_at"].get<std::string>());
    EXPECT_EQ(one[0]["reason"], "平台服务费调整");
    // With 45000 in all and this newest row at -1000, the three older rows add up to 46000.
    EXPECT_EQ(one[0]["delta"], -1000);
}

TEST_F(StandinCompanionIncome, AnUnknownAssetOrAForeignCursorIsRefused)
{
    // The asset has to be named and is matched with its case, so `CASH` is refused although `cash`
    // is valid.
    for (const QString &query :
         {QStringLiteral(""), QStringLiteral("?asset=coins"), QStringLiteral("?asset=CASH")}) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(get(kProviderPhone, kV1 + QStringLiteral("/benefits/ledger") + query).status,
                  400);
    }
    // A limit of 1 makes sure there is a next page, and so a cursor to borrow.
    const HttpResult first =
        get(kProviderPhone, kV1 + QStringLiteral("/benefits/ledger?asset=cash&limit=1"));
    const QString cursor = QString::fromStdString(first.data()["next_cursor"].get<std::string>());
    // The asset is the same and the cursor is fresh from the server, so the account is the one
    // thing that does not fit.
    EXPECT_EQ(get(kStarPhone,
                  kV1 + QStringLiteral("/benefits/ledger?asset=cash&cursor=") + encoded(cursor))
                  .status,
              400)
        << "another account's cursor";
}

TEST_F(StandinCompanionIncome, APointsRowMovesTheBalanceAndTheVersion)
{
    const json before = account(kStarPhone);
    standin::addCompanionPoints(world().db(), idOf(kStarPhone), -500,
                                QStringLiteral("兑换 · 测试券"), clock->epochMillis());
    const json after = account(kStarPhone);
    EXPECT_EQ(after["available_points"].get<qint64>(),
              before["available_points"].get<qint64>() - 500);
    // A moved balance must move the version too, or an application based on the old balance would
    // still be accepted.
    EXPECT_GT(after["version"].get<qint64>(), before["version"].get<qint64>());
    const json newest =
        get(kStarPhone, kV1 + QStringLiteral("/benefits/ledger?asset=points")).data()["items"][0];
    EXPECT_EQ(newest["reason"], "兑换 · 测试券");
    EXPECT_EQ(newest["delta"], -500);
}

TEST_F(StandinCompanionIncome, EachAccountHasAVerifiedAndAPendingRecipient)
{
    for (const QString &phone : {kProviderPhone, kStarPhone}) {
        SCOPED_TRACE(phone.toStdString());
        const json items =
            get(phone, kV1 + QStringLiteral("/withdrawal-recipients")).data()["items"];
        // Both entries are read by index below, so the count has to be right first. The withdrawal
        // tests rely on this pair: they pay to rcp-4001, and rcp-4002 is refused as pending.
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0]["status"], "verified");
        EXPECT_EQ(items[1]["status"], "pending_review");
        EXPECT_FALSE(items[0]["recipient_label"].get<std::string>().empty());
    }
}

TEST_F(StandinCompanionIncome, AWithdrawalFreezesTheCashAndListsFirst)
{
    // Kept for its version as well as its balances: the repeat below has to send the version the
    // first application was made with.
    const json before = account(kProviderPhone);
    const QString key = newKey();
    const HttpResult applied = apply(kProviderPhone, 30000, "rcp-4001", std::nullopt, key);
    ASSERT_EQ(applied.status, 200) << applied.body.toStdString();
    EXPECT_EQ(applied.data()["status"], "requested");
    EXPECT_EQ(applied.data()["amount_minor"], 30000);

    const json after = account(kProviderPhone);
    // 45000 available becomes 15000, and the 30000 taken away appears as frozen.
    EXPECT_EQ(after["available_cash_minor"], before["available_cash_minor"].get<qint64>() - 30000);
    EXPECT_EQ(after["frozen_cash_minor"], before["frozen_cash_minor"].get<qint64>() + 30000);
    EXPECT_TRUE(after["withdrawal_used_today"].get<bool>());
    EXPECT_GT(after["version"].get<qint64>(), before["version"].get<qint64>());

    // The same key answers the first application and moves nothing again.
    const HttpResult again =
        apply(kProviderPhone, 30000, "rcp-4001", before["version"].get<qint64>(), key);
    // The account's version has moved on and today's withdrawal is used, so this request would be
    // refused under a new key.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.data()["id"], applied.data()["id"]);
    EXPECT_EQ(account(kProviderPhone)["available_cash_minor"], after["available_cash_minor"]);

    const json listed = get(kProviderPhone, kV1 + QStringLiteral("/withdrawals")).data()["items"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], applied.data()["id"]);
    EXPECT_EQ(listed[0]["recipient_label"], "招商银行储蓄卡 尾号6621");
    const json newest =
        get(kProviderPhone, kV1 + QStringLiteral("/benefits/ledger?asset=cash")).data()["items"][0];
    // The ledger records the cash as gone when the withdrawal is applied for, not when it is paid
    // out.
    EXPECT_EQ(newest["delta"], -30000);

    // A second application the same day is refused, even a new one.
    const HttpResult second = apply(kProviderPhone, 10000, "rcp-4001");
    // 15000 is still available, the version is read afresh and the recipient is verified, so the
    // daily limit is what refuses 10000 here.
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.code(), 40932);
}

TEST_F(StandinCompanionIncome, EveryRuleRefusesAndMovesNothing)
{
    struct Case
    {
        const char *name;
        json setup; // for the control, before applying
        qint64 amount;
        const char *recipient;
        // Added to the version just read: 0 sends the current one and -1 a stale one.
        qint64 versionShift;
        int status;
        int code;
    };
    // A case should fail on the rule it names. 50000 is a whole step like the 10000, 20000 and
    // 30000 accepted in other tests, so it fails on the 45000 available, while 15000 is covered by
    // the cash but falls between steps. A case that needs a flag on the account sets it through
    // the control.
    const Case cases[] = {
        {"below the minimum", json::object(), 9000, "rcp-4001", 0, 400, 40001},
        {"not a whole step", json::object(), 15000, "rcp-4001", 0, 400, 40001},
        {"above the cash", json::object(), 50000, "rcp-4001", 0, 409, 40933},
        {"pending recipient", json::object(), 10000, "rcp-4002", 0, 409, 40934},
        {"another account's recipient", json::object(), 10000, "rcp-1001", 0, 404, 40401},
        {"stale version", json::object(), 10000, "rcp-4001", -1, 409, 40904},
        {"channel closed", {{"cash_channel_enabled", false}}, 10000, "rcp-4001", 0, 503, 50304},
        {"restricted", {{"withdrawal_restricted", true}}, 10000, "rcp-4001", 0, 403, 40341},
        {"one fen of debt", {{"cash_debt_minor", 1}}, 10000, "rcp-4001", 0, 409, 40931},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the setup of the case before. Without it the closed channel would carry over, and
        // the restricted case could answer 503 instead of 403.
        const json reset = {{"cash_channel_enabled", true},
                            {"withdrawal_restricted", false},
                            {"cash_debt_minor", 0}};
        ASSERT_EQ(control(QStringLiteral("/cash-accounts/") + kProviderPhone, reset).status, 200);
        if (!c.setup.empty()) {
            ASSERT_EQ(control(QStringLiteral("/cash-accounts/") + kProviderPhone, c.setup).status,
                      200);
        }
        // Read after the setup, so the comparison below covers the application alone and the
        // version is current before the shift.
        const json before = account(kProviderPhone);
        const HttpResult result = apply(kProviderPhone, c.amount, c.recipient,
                                        before["version"].get<qint64>() + c.versionShift);
        EXPECT_EQ(result.status, c.status) << result.body.toStdString();
        EXPECT_EQ(result.code(), c.code);
        // The whole summary is compared, including the version and whether today's withdrawal is
        // used. A refusal that used up the day would make the cases after it fail on the daily
        // limit.
        EXPECT_EQ(account(kProviderPhone), before);
    }
    EXPECT_TRUE(get(kProviderPhone, kV1 + QStringLiteral("/withdrawals")).data()["items"].empty());
}

TEST_F(StandinCompanionIncome, APayoutSettlesTheFrozenCashAndAFailureGivesItBack)
{
    const qint64 cash = account(kProviderPhone)["available_cash_minor"].get<qint64>();
    const HttpResult first = apply(kProviderPhone, 20000, "rcp-4001");
    ASSERT_EQ(first.status, 200);
    const QString firstId = QString::fromStdString(first.data()["id"].get<std::string>());
    EXPECT_EQ(control(QStringLiteral("/withdrawals/") + firstId, {{"status", "paid"}}).status, 200);
    json summary = account(kProviderPhone);
    // Applying took 45000 down to 25000 and the payout leaves that as it is; what the payout
    // clears is the frozen 20000.
    EXPECT_EQ(summary["available_cash_minor"], cash - 20000);
    EXPECT_EQ(summary["frozen_cash_minor"], 0);
    // A settled withdrawal is no longer found by the control, so a late failure cannot return cash
    // that has been paid out.
    EXPECT_EQ(control(QStringLiteral("/withdrawals/") + firstId, {{"status", "failed"}}).status,
              404)
        << "settled once";

    // One withdrawal a day is allowed, so the clock has to move on before the next can be applied
    // for.
    advance(std::chrono::hours(24));
    const HttpResult second = apply(kProviderPhone, 10000, "rcp-4001");
    ASSERT_EQ(second.status, 200) << "a new day allows another";
    const QString secondId = QString::fromStdString(second.data()["id"].get<std::string>());
    EXPECT_EQ(control(QStringLiteral("/withdrawals/") + secondId,
                      {{"status", "failed"}, {"reason", "收款账户已注销"}})
                  .status,
              200);
    summary = account(kProviderPhone);
    // The second application took 25000 down to 15000, and its failure brings back the 10000. The
    // first 20000 stays paid.
    EXPECT_EQ(summary["available_cash_minor"], cash - 20000);
    EXPECT_EQ(summary["frozen_cash_minor"], 0);
    const json listed = get(kProviderPhone, kV1 + QStringLiteral("/withdrawals")).data()["items"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["status"], "failed");
    EXPECT_EQ(listed[0]["reason"], "收款账户已注销");
    EXPECT_EQ(listed[1]["status"], "paid");
    // This withdrawal is already settled and would answer 404 to a known status, so the 400 shows
    // that the status word is checked first.
    EXPECT_EQ(control(QStringLiteral("/withdrawals/") + firstId, {{"status", "lost"}}).status, 400);
}

TEST_F(StandinCompanionIncome, AWithdrawalCanBeAppealedOnceByItsOwner)
{
    const HttpResult applied = apply(kProviderPhone, 10000, "rcp-4001");
    ASSERT_EQ(applied.status, 200);
    const json body = {{"resource_type", "withdrawal"},
                       {"resource_id", applied.data()["id"]},
                       {"reason", "三天仍未到账"}};
    // Each call makes a new key, so the owner's second call is a new appeal and not a repeat that
    // would get the first answer again.
    const auto appeal = [&](const QString &phone) {
        return call(phone,
                    {"POST", kV1 + QStringLiteral("/benefits/appeals"), body, newKey(), {}, {}});
    };
    // Comes first, while no appeal is open, so the refusal is about the owner alone.
    EXPECT_EQ(appeal(kStarPhone).status, 404) << "not the owner";
    EXPECT_EQ(appeal(kProviderPhone).status, 200);
    EXPECT_EQ(appeal(kProviderPhone).status, 409) << "one open appeal";
    const json appeals =
        get(kProviderPhone, kV1 + QStringLiteral("/benefits/appeals")).data()["items"];
    ASSERT_FALSE(appeals.empty());
    EXPECT_EQ(appeals[0]["resource_type"], "withdrawal");
}

TEST_F(StandinCompanionIncome, TheControlsSettingsAndTheLedgerSurviveARestart)
{
    // Changes one setting and adds one ledger row, the two kinds of data that seeding again could
    // overwrite or double.
    ASSERT_EQ(control(QStringLiteral("/cash-accounts/") + kProviderPhone,
                      {{"cash_channel_enabled", false}, {"add_cash_minor", 500}})
                  .status,
              200);
    const json before = account(kProviderPhone);
    EXPECT_FALSE(before["cash_channel_enabled"].get<bool>());
    // The seeded 45000 and the 500 just added.
    EXPECT_EQ(before["available_cash_minor"], 45500);
    restart();
    // The whole summary has to match, so a restart may not move the version either.
    const json after = account(kProviderPhone);
    EXPECT_EQ(after, before) << "the seed neither reopens the channel nor adds its rows again";
}

TEST_F(StandinCompanionIncome, CompletingAnOrderCreditsTheServicePersonsPay)
{
    const QString booking = QStringLiteral("1012");
    // Expects 200 at each step, so a refused action is reported with its path before the balances
    // are compared.
    const auto act = [&](const QString &path, const json &body) {
        const HttpResult result = control(QStringLiteral("/bookings/") + booking + path, body);
        EXPECT_EQ(result.status, 200) << path.toStdString() << " " << result.body.toStdString();
        return result;
    };
    const qint64 cash = account(kProviderPhone)["available_cash_minor"].get<qint64>();
    // An order has to pass through these steps in turn, from claimed and accepted to paid, started
    // and ended, before its completion can be confirmed.
    act(QStringLiteral("/act"), {{"action", "claim"}});
    act(QStringLiteral("/act"), {{"action", "accept"}});
    act(QStringLiteral("/pay"), json::object());
    act(QStringLiteral("/act"), {{"action", "start_code"}});
    act(QStringLiteral("/act"), {{"action", "start"}});
    act(QStringLiteral("/act"), {{"action", "end_code"}});
    act(QStringLiteral("/act"), {{"action", "end"}});
    // Checked after `end` and before the confirmation, which pins the credit to the last step.
    EXPECT_EQ(account(kProviderPhone)["available_cash_minor"], cash) << "not before completion";
    act(QStringLiteral("/act"), {{"action", "confirm_complete"}});
    // The amount is taken from the order as the server worked it out, so the test holds if prices
    // or shares change.
    const qint64 pay = get(kProviderPhone, QStringLiteral("/api/v1/companion/bookings/") + booking)
                           .data()["provider_income_minor"]
                           .get<qint64>();
    // With a pay of zero the balance check below would pass even if nothing had been credited.
    ASSERT_GT(pay, 0);
    EXPECT_EQ(account(kProviderPhone)["available_cash_minor"], cash + pay);
    const json newest =
        get(kProviderPhone, kV1 + QStringLiteral("/benefits/ledger?asset=cash")).data()["items"][0];
    EXPECT_EQ(newest["event"], "settlement_credited");
    EXPECT_EQ(newest["delta"], pay);
    // The reason is checked by its opening words, so whatever follows them may vary with the
    // order.
    EXPECT_TRUE(QString::fromStdString(newest["reason"].get<std::string>())
                    .startsWith(QStringLiteral("服务收入")));
}

} // namespace

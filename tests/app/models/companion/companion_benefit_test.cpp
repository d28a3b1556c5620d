/*
 * Tests the companion benefit types: items and their pages, account balances and flags, invitation
 * codes and links, status labels, and the reason a coupon cannot be used. Values are decoded
 * leniently, so an unreadable number becomes 0 and an unreadable date stays absent, but an item
 * without an id throws FormatException, which also fails the page holding it. The coupon test
 * passes in a fixed current time and so does not depend on the clock. Links are tested with
 * explicit page addresses and then with the build's own page.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/companion/companion_benefit.h"
#include "app/models/companion/companion_invite_link.h"
#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_selectable_coupon.h"

#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

TEST(CompanionBenefitItem, RecipientLabelFallsBackToTheMaskedLabelOnlyWhenMissingOrNull)
{
    struct Case
    {
        json extra;
        const char *expected;
    };
    // Only a missing or null recipient_label gives way to masked_label. An empty one is kept as it
    // is, and with neither key the label is empty.
    const Case cases[] = {
        {{{"recipient_label", nullptr}, {"masked_label", "支付宝 ***8821"}}, "支付宝 ***8821"},
        {{{"masked_label", "微信 ***01"}}, "微信 ***01"},
        {{{"recipient_label", "王某 招商银行"}, {"masked_label", "***"}}, "王某 招商银行"},
        {{{"recipient_label", ""}, {"masked_label", "***"}}, ""},
        {json::object(), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra.dump());
        // The id has to be there because fromJson throws without one; the row's own keys are
        // merged over it.
        json object = {{"id", "r1"}};
        object.update(c.extra);
        EXPECT_EQ(CompanionBenefitItem::fromJson(object).recipientLabel,
                  QString::fromUtf8(c.expected));
    }
}

TEST(CompanionBenefitItem, ReadsEveryMemberLenientlyButNeedsItsId)
{
    // Numbers and numeric text give the same integers: "4" reads 4 and "30000" reads 30000. The
    // numeric id 77 becomes the text "77", a null limit reads 0, and delta keeps its minus sign.
    const CompanionBenefitItem item =
        CompanionBenefitItem::fromJson({{"id", 77},
                                        {"version", "4"},
                                        {"title", "迪士尼立减券"},
                                        {"status", "available"},
                                        {"discount_minor", 5000},
                                        {"min_order_minor", "30000"},
                                        {"points_cost", 12.5},
                                        {"delta", -30},
                                        {"asset", "points"},
                                        {"created_at", "2026-01-02T03:04:05Z"},
                                        {"expires_at", "not a time"},
                                        {"valid_days", 30},
                                        {"per_user_limit", nullptr},
                                        {"available_after", 5}});
    EXPECT_EQ(item.id, "77");
    EXPECT_EQ(item.version, 4);
    EXPECT_EQ(item.title, "迪士尼立减券");
    EXPECT_EQ(item.discountMinor, 5000);
    EXPECT_EQ(item.minOrderMinor, 30000);
    EXPECT_EQ(item.pointsCost, 0) << "a fraction is no integer";
    EXPECT_EQ(item.delta, -30);
    EXPECT_EQ(item.createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(item.expiresAt, std::nullopt);
    EXPECT_EQ(item.validDays, 30);
    EXPECT_EQ(item.perUserLimit, 0);

    // A missing, an empty and a null id are all the same error with the same message.
    for (const json &row : {json{{"title", "x"}}, json{{"id", ""}}, json{{"id", nullptr}}}) {
        SCOPED_TRACE(row.dump());
        try {
            CompanionBenefitItem::fromJson(row);
            // Reached only when fromJson returns normally. It records the failure and lets the
            // loop go on to the next row.
            ADD_FAILURE() << "decoded without an id";
        } catch (const FormatException &e) {
            EXPECT_EQ(e.message(), "服务数据缺少标识");
        }
    }
}

TEST(CompanionBenefitItem, OneRowWithoutIdFailsTheWholePage)
{
    // The first row is valid and the second has only a title. The exception from the second must
    // pass through the page decoder; dropping the row would give a shorter list with no sign that
    // something is missing.
    const json page = {{"items", {{{"id", "a"}}, {{"title", "无标识"}}}}, {"next_cursor", "n"}};
    EXPECT_THROW(CompanionPage<CompanionBenefitItem>::fromJson(page), FormatException);
}

TEST(CompanionAccount, FlagsAreTrueOnlyForTheBooleanTrue)
{
    struct Case
    {
        json value;
        bool expected;
    };
    // Neither the text "true" nor the number 1 turns a flag on; both read false without an error.
    const Case cases[] = {
        {true, true}, {"true", false}, {1, false}, {false, false}, {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.dump());
        // The same value goes to three keys, so each row checks three fields at once.
        const CompanionAccount account =
            CompanionAccount::fromJson({{"cash_channel_enabled", c.value},
                                        {"withdrawal_restricted", c.value},
                                        {"withdrawal_used_today", c.value}});
        EXPECT_EQ(account.cashChannelEnabled, c.expected);
        EXPECT_EQ(account.withdrawalRestricted, c.expected);
        EXPECT_EQ(account.withdrawalUsedToday, c.expected);
    }
}

TEST(CompanionAccount, OptionalCountsStayAbsentUnlessReported)
{
    struct Case
    {
        json object;
        // One expectation serves both counts, because each row sends the same value under the two
        // keys.
        std::optional<qint64> expected;
    };
    // Absent and null both mean not reported and stay nullopt. A reported value that cannot be
    // read, such as "abc", becomes 0, so it looks like a reported zero and not like a missing
    // count.
    const Case cases[] = {
        {json::object(), std::nullopt},
        {{{"available_coupon_count", nullptr}, {"pending_invitation_reward_minor", nullptr}},
         std::nullopt},
        {{{"available_coupon_count", "3"}, {"pending_invitation_reward_minor", "3"}}, 3},
        {{{"available_coupon_count", 0}, {"pending_invitation_reward_minor", 0}}, 0},
        {{{"available_coupon_count", "abc"}, {"pending_invitation_reward_minor", "abc"}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object.dump());
        const CompanionAccount account = CompanionAccount::fromJson(c.object);
        EXPECT_EQ(account.availableCouponCount, c.expected);
        EXPECT_EQ(account.pendingInvitationRewardMinor, c.expected);
    }

    // All seven values differ, so two fields read from each other's keys would fail here. The text
    // "100" again reads as a number.
    const CompanionAccount full = CompanionAccount::fromJson({{"version", 9},
                                                              {"available_points", 1200},
                                                              {"frozen_points", 30},
                                                              {"points_debt", 5},
                                                              {"available_cash_minor", 8800},
                                                              {"frozen_cash_minor", "100"},
                                                              {"cash_debt_minor", 1}});
    EXPECT_EQ(full.version, 9);
    EXPECT_EQ(full.availablePoints, 1200);
    EXPECT_EQ(full.frozenPoints, 30);
    EXPECT_EQ(full.pointsDebt, 5);
    EXPECT_EQ(full.availableCashMinor, 8800);
    EXPECT_EQ(full.frozenCashMinor, 100);
    EXPECT_EQ(full.cashDebtMinor, 1);
}

TEST(CompanionInvitationCode, ReadsCodeRulesAndExpiry)
{
    const CompanionInvitationCode code =
        CompanionInvitationCode::fromJson({{"code", "SV2026"},
                                           {"rules", "好友完成首单后奖励入账"},
                                           {"expires_at", "2026-03-01T00:00:00Z"}});
    EXPECT_EQ(code.code, "SV2026");
    EXPECT_EQ(code.rules, "好友完成首单后奖励入账");
    EXPECT_EQ(code.expiresAt, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC));
}

TEST(CompanionBenefitStatus, LabelsKnownCodesAndFlagsTheRest)
{
    // Codes are matched with their case: "paid" has a label, while "PAID" falls back to the same
    // text as an empty code. "expired" is not a listed code either and gets that fallback. The
    // label of "pending" is a different text, though it looks similar.
    const std::pair<const char *, const char *> cases[] = {
        {"paid", "已打款"},        {"available", "可使用"}, {"locked", "预约锁定中"},
        {"unknown", "结果核验中"}, {"pending", "待核验"},   {"resolved", "已处理"},
        {"expired", "状态待核验"}, {"", "状态待核验"},      {"PAID", "状态待核验"},
    };
    for (const auto &[code, label] : cases)
        EXPECT_EQ(companionBenefitStatus(QString::fromUtf8(code)), QString::fromUtf8(label))
            << code;
}

TEST(CompanionSelectableCoupon, TheFirstReasonThatAppliesWins)
{
    // Fixed, so that the expiry rows can sit exactly on, before or after it.
    const QDateTime now(QDate(2026, 5, 1), QTime(10, 0), Qt::UTC);
    struct Case
    {
        const char *name;
        const char *status;
        std::optional<QDateTime> expiresAt;
        // Product the coupon is tied to; empty means it fits any product. The order in each row is
        // for p-101.
        const char *boundTo;
        qint64 minOrderMinor;
        qint64 orderMinor;
        // No value means the coupon can be used.
        std::optional<QString> reason;
    };
    // Rows with several obstacles fix the order of the checks. "locked and expired" reports the
    // lock, so the status comes before the expiry; "expired before" is also bound to another
    // product and below its threshold, yet reports the expiry. The end is exclusive: a coupon
    // expiring at now is already expired, one second later it is usable. The threshold is
    // inclusive: 68000 meets 68000, 67999 does not. A missing expiry date does not mean unlimited;
    // it blocks the coupon with a reason of its own.
    const Case cases[] = {
        {"usable", "available", now.addSecs(1), "", 30000, 68000, std::nullopt},
        {"bound to this product", "available", now.addDays(3), "p-101", 0, 68000, std::nullopt},
        {"threshold met exactly", "available", now.addDays(3), "", 68000, 68000, std::nullopt},
        {"one fen below", "available", now.addDays(3), "", 68000, 67999,
         QStringLiteral("未达到使用门槛")},
        {"another product", "available", now.addDays(3), "p-301", 0, 68000,
         QStringLiteral("不适用于当前套餐")},
        {"expires now", "available", now, "", 0, 68000, QStringLiteral("已过期")},
        {"expired before", "available", now.addSecs(-60), "p-301", 90000, 68000,
         QStringLiteral("已过期")},
        {"no expiry", "available", std::nullopt, "", 0, 68000, QStringLiteral("有效期待核验")},
        {"used", "used", now.addDays(3), "", 0, 68000, QStringLiteral("已使用")},
        {"locked and expired", "locked", now.addDays(-3), "", 0, 68000,
         QStringLiteral("预约锁定中")},
        {"unlisted status", "expired", now.addDays(3), "", 0, 68000, QStringLiteral("状态待核验")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CompanionSelectableCoupon coupon;
        coupon.item.id = QStringLiteral("c1");
        coupon.item.status = QString::fromUtf8(c.status);
        coupon.item.expiresAt = c.expiresAt;
        coupon.item.minOrderMinor = c.minOrderMinor;
        coupon.productId = QString::fromUtf8(c.boundTo);
        EXPECT_EQ(coupon.unavailableReason(QStringLiteral("p-101"), c.orderMinor, now), c.reason);
    }
}

TEST(CompanionSelectableCoupon, DecodesTheRowAndItsProduct)
{
    // The row is flat: id and discount_minor end up in the nested item, product_id on the coupon
    // itself. A null product_id becomes the empty text, which unavailableReason takes as bound to
    // no product.
    const auto coupon = CompanionSelectableCoupon::fromJson({{"id", "c-9"},
                                                             {"title", "城市漫步券"},
                                                             {"product_id", "p-201"},
                                                             {"discount_minor", 2000}});
    EXPECT_EQ(coupon.item.id, "c-9");
    EXPECT_EQ(coupon.item.discountMinor, 2000);
    EXPECT_EQ(coupon.productId, "p-201");
    EXPECT_EQ(
        CompanionSelectableCoupon::fromJson({{"id", "c-1"}, {"product_id", nullptr}}).productId,
        "");
}

TEST(CompanionInviteLink, OnlyOurOwnOriginsAndATrimmedCode)
{
    struct Case
    {
        const char *code;
        const char *page;
        std::optional<QString> link;
    };
    // The code is trimmed at its ends only, and the rest is percent-encoded: "SV 20+26&x" becomes
    // SV%2020%2B26%26x. Left bare, the & would start a new parameter and the + could be read back
    // as a space. A query already on the page is replaced whole, so code=old and x=1 both vanish.
    // The explicit port 443 is accepted and kept, but 8443, plain http on the public host, a user
    // name in the address and a missing host give no link, as does a code that is blank after
    // trimming.
    const Case cases[] = {
        {"SV2026", "https://www.sorvane.example/invite.html",
         QStringLiteral("https://www.sorvane.example/invite.html?code=SV2026")},
        {"  SV 20+26&x  ", " https://www.sorvane.example/invite.html ",
         QStringLiteral("https://www.sorvane.example/invite.html?code=SV%2020%2B26%26x")},
        {"邀请", "https://www.sorvane.example:443/invite.html?code=old&x=1",
         QStringLiteral("https://www.sorvane.example:443/invite.html?code=%E9%82%80%E8%AF%B7")},
        // A local build's base is the loopback stand-in.
        {"SV2026", "http://127.0.0.1:29701/invite.html",
         QStringLiteral("http://127.0.0.1:29701/invite.html?code=SV2026")},
        {"   ", "https://www.sorvane.example/invite.html", std::nullopt},
        {"", "https://www.sorvane.example/invite.html", std::nullopt},
        {"SV2026", "http://www.sorvane.example/invite.html", std::nullopt},
        {"SV2026", "https://www.sorvane.example:8443/invite.html", std::nullopt},
        {"SV2026", "https://user@www.sorvane.example/invite.html", std::nullopt},
        {"SV2026", "https:///invite.html", std::nullopt},
        {"SV2026", "not a url", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " on " + c.page);
        EXPECT_EQ(companionInviteLinkFor(QString::fromUtf8(c.code), QString::fromUtf8(c.page)),
                  c.link);
    }
}

TEST(CompanionInviteLink, TheBuildsOwnPage)
{
    // The page address comes from the build, so only the end of the link is compared. The code is
    // trimmed here as well.
    const std::optional<QString> link = companionInviteLink(QStringLiteral(" A1 "));
    // The optional is dereferenced next, which is undefined when it is empty, so the test has to
    // stop here.
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->endsWith(QStringLiteral("/invite.html?code=A1"))) << link->toStdString();
}

} // namespace

/*
 * Checks the plain functions behind the companion booking form, with no window, server or clock
 * involved. A route yields a mode, and the mode then shapes the title, the fields of the quote
 * signature and the amount, button and action of the bar. The tests are mostly tables whose rows
 * run under SCOPED_TRACE, so a failure names its row. They share no mutable state and can run in
 * any order.
 */
#include "app/pages/companion/reserve/companion_reserve_rules.h"

#include <gtest/gtest.h>

namespace orvat {
namespace {

using Mode = CompanionReserveMode;
using Action = CompanionReserveAction;

TEST(CompanionReserveRules, TheRouteDecidesTheModeAndTitle)
{
    struct Case
    {
        CompanionReserveRoute route;
        Mode mode;
        const char *title;
    };
    // The third field of a route, when set, gives Revise and the fourth gives a requote, with the
    // flag in second place choosing between its catalogue and offer forms. With neither set, the
    // flag alone separates Catalogue from BuyerOffer.
    const Case cases[] = {
        {{QStringLiteral("p1"), false, std::nullopt, std::nullopt}, Mode::Catalogue, "填写预约"},
        {{QString(), true, std::nullopt, std::nullopt}, Mode::BuyerOffer, "发布服务需求"},
        {{QStringLiteral("p1"), false, QStringLiteral("7"), std::nullopt},
         Mode::Revise,
         "修改待匹配需求"},
        {{QStringLiteral("p1"), false, std::nullopt, QStringLiteral("7")},
         Mode::RequoteCatalogue,
         "重新核算预约"},
        {{QString(), true, std::nullopt, QStringLiteral("7")}, Mode::RequoteOffer, "重新发布需求"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.route.mode(), c.mode);
        EXPECT_EQ(companionReserveTitle(c.mode), QString::fromUtf8(c.title));
    }
}

// The limits are low so that three adults or two children are each one too many. Id r1 and version
// 4 come back in the offer signature as pricing_rule_id and expected_rule_version.
CompanionProduct product()
{
    CompanionProduct p;
    p.id = QStringLiteral("r1");
    p.version = 4;
    p.maxAdults = 2;
    p.maxChildren = 1;
    return p;
}

// The signature is compared as exact text, so the order of its keys, the UTC form of the start and
// the absence of an unset coupon are all part of the expectation.
TEST(CompanionReserveRules, TheSignatureNeedsAValidOfferAStartInTheWindowAndPeopleInLimits)
{
    const QDateTime start(QDate(2026, 12, 17), QTime(1, 30), Qt::UTC);
    // The window reaches one hour to either side of the start. The late case uses 3660 seconds, 60
    // past the closing edge; a start exactly on an edge is not covered.
    const CompanionBookingWindow window(start.addSecs(-3600), start.addSecs(3600));
    struct Case
    {
        const char *name;
        Mode mode;
        std::function<void(CompanionPricingInputs &)> change;
        // An empty optional means that no signature may be produced for these inputs.
        std::optional<const char *> signature;
    };
    // The offer is typed as text in major units and signed in minor ones: "8.5" becomes 850. An
    // offer mode without that text yields nothing, while the catalogue mode does not need it.
    const Case cases[] = {
        {"catalogue", Mode::Catalogue, [](CompanionPricingInputs &) {},
         R"({"product_id":"p1","start_at":"2026-12-17T01:30:00Z","adults":1,"children":0})"},
        {"with a coupon", Mode::Catalogue,
         [](CompanionPricingInputs &i) { i.couponId = QStringLiteral("c9"); },
         R"({"product_id":"p1","start_at":"2026-12-17T01:30:00Z","adults":1,"children":0,)"
         R"("coupon_id":"c9"})"},
        {"offer", Mode::BuyerOffer, [](CompanionPricingInputs &i) { i.offerText = "8.5"; },
         R"({"pricing_rule_id":"r1","expected_rule_version":4,"offered_price_minor":850,)"
         R"("start_at":"2026-12-17T01:30:00Z","adults":1,"children":0})"},
        {"no offer", Mode::BuyerOffer, [](CompanionPricingInputs &) {}, std::nullopt},
        {"no start", Mode::Catalogue, [](CompanionPricingInputs &i) { i.startAt.reset(); },
         std::nullopt},
        {"start after the window", Mode::Catalogue,
         [&](CompanionPricingInputs &i) { i.startAt = start.addSecs(3660); }, std::nullopt},
        {"no adult", Mode::Catalogue, [](CompanionPricingInputs &i) { i.adults = 0; },
         std::nullopt},
        {"too many adults", Mode::Catalogue, [](CompanionPricingInputs &i) { i.adults = 3; },
         std::nullopt},
        {"too many children", Mode::Catalogue, [](CompanionPricingInputs &i) { i.children = 2; },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh inputs for each row keep one change from leaking into the next. The first row
        // changes nothing yet expects one adult and no children, so it also pins those defaults.
        CompanionPricingInputs inputs;
        inputs.startAt = start;
        c.change(inputs);
        // The id p1 differs from the product's own r1 on purpose: the catalogue signature must
        // carry the former and the offer signature the latter.
        const auto signature =
            companionReserveQuoteSignature(c.mode, QStringLiteral("p1"), product(), window, inputs);
        if (c.signature)
            EXPECT_EQ(signature, QString::fromUtf8(*c.signature));
        else
            EXPECT_FALSE(signature.has_value());
    }
    CompanionPricingInputs inputs;
    inputs.startAt = start;
    EXPECT_FALSE(companionReserveQuoteSignature(Mode::Catalogue, QStringLiteral("p1"), product(),
                                                std::nullopt, inputs))
        << "no window";
}

TEST(CompanionReserveRules, TheBarOffersWhatTheStateAllows)
{
    // A payable amount of 0 beside a total of 60000 shows that the bar prints what is payable, and
    // that zero counts as a real amount, not as a missing one.
    CompanionQuote quote;
    quote.id = QStringLiteral("q1");
    quote.totalMinor = 60000;
    quote.payableMinor = 0;
    struct Case
    {
        const char *name;
        CompanionReserveBarFacts facts;
        const char *amount;
        const char *button;
        Action action;
    };
    const auto facts = [&](Mode mode, bool busy, bool timeValid, bool failed, bool allowed,
                           bool withQuote) {
        CompanionReserveBarFacts f;
        f.mode = mode;
        f.busy = busy;
        f.timeValid = timeValid;
        f.quoteFailed = failed;
        f.submitAllowed = allowed;
        if (withQuote)
            f.quote = quote;
        // Set for offers too, so the unquoted offer row proves that the product price is not shown
        // there.
        f.productPriceMinor = 60000;
        return f;
    };
    // Without a quote a catalogue bar falls back to the product price, 60000 giving ¥600.00. A
    // failed quote can be retried even when submitting is not allowed, but being busy turns the
    // action to None while the button keeps its text. Revise needs no quote and ignores a failed
    // one; only the permission to submit differs between its two rows.
    const Case cases[] = {
        {"waiting", facts(Mode::Catalogue, false, true, false, true, false), "¥600.00",
         "等待费用核算", Action::None},
        {"failed, agreement missing", facts(Mode::Catalogue, false, true, true, false, false),
         "¥600.00", "重新核算费用", Action::Quote},
        {"failed while busy", facts(Mode::Catalogue, true, true, true, false, false), "¥600.00",
         "重新核算费用", Action::None},
        {"quoted, payable 0", facts(Mode::Catalogue, false, true, false, true, true), "¥0.00",
         "确认费用并发布预约", Action::Book},
        {"quoted, not allowed", facts(Mode::Catalogue, false, true, false, false, true), "¥0.00",
         "确认费用并发布预约", Action::None},
        {"offer quoted", facts(Mode::BuyerOffer, false, true, false, true, true), "¥0.00",
         "确认报价并发布需求", Action::Book},
        {"offer without offer", facts(Mode::BuyerOffer, false, true, false, false, false), "待报价",
         "等待费用核算", Action::None},
        {"requote", facts(Mode::RequoteOffer, false, true, false, true, true), "¥0.00",
         "确认新费用并重新预约", Action::Book},
        {"revise", facts(Mode::Revise, false, true, true, true, false), "¥600.00", "确认并更新需求",
         Action::Revise},
        {"revise not allowed", facts(Mode::Revise, false, true, false, false, false), "¥600.00",
         "确认并更新需求", Action::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CompanionReserveBar bar = companionReserveBar(c.facts);
        EXPECT_EQ(bar.amount, QString::fromUtf8(c.amount));
        EXPECT_EQ(bar.button, QString::fromUtf8(c.button));
        EXPECT_EQ(bar.action, c.action);
    }
    // While a requote has no quote yet, the payable amount of the source wins over the product
    // price: 12345 is shown as ¥123.45, not ¥600.00.
    CompanionReserveBarFacts source =
        facts(Mode::RequoteCatalogue, true, true, false, false, false);
    source.sourcePayableMinor = 12345;
    const CompanionReserveBar bar = companionReserveBar(source);
    EXPECT_EQ(bar.amount, QStringLiteral("¥123.45"));
    EXPECT_EQ(bar.hint, QStringLiteral("正在核算费用…"));
    EXPECT_EQ(bar.label, QStringLiteral("预计服务费"));
}

TEST(CompanionReserveRules, PhonesAreOneAndTenDigits)
{
    // Blanks around the number are tolerated.
    EXPECT_TRUE(companionReservePhoneValid(QStringLiteral(" 13800000001 ")));
    // Among the rejected ones are a number one digit short, one a digit too long, one ending in a
    // letter and one starting with a full-width 1, which Unicode also classes as a digit.
    for (const char *bad :
         {"", "2380000000", "1380000000", "138000000011", "1380000000a", "１3800000001"})
        EXPECT_FALSE(companionReservePhoneValid(QString::fromUtf8(bad))) << bad;
}

} // namespace
} // namespace orvat

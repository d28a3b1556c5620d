/*
 * Checks how companion service records are decoded from JSON and how their values become labels,
 * money and times. The first tests cover the basic readers for numbers, texts, instants and
 * actions; later ones run whole records through fromJson and look at defaults, fallbacks and
 * derived answers. Bad input has two outcomes: a doubtful optional value falls back or stays
 * unknown, while a nested record without an id, or incomplete demand options, makes the whole
 * decoding throw. Shared helpers build a minimal booking and turn a thrown error into text, so
 * failure messages can be compared in tables.
 */
#include "app/core/errors/format_exception.h"
#include "app/models/companion/companion_booking.h"
#include "app/models/companion/companion_cancellation_request.h"
#include "app/models/companion/companion_change.h"
#include "app/models/companion/companion_direct_demand.h"
#include "app/models/companion/companion_display.h"
#include "app/models/companion/companion_json.h"
#include "app/models/companion/companion_labels.h"
#include "app/models/companion/companion_message.h"
#include "app/models/companion/companion_product.h"
#include "app/models/companion/companion_provider.h"
#include "app/models/companion/companion_status_groups.h"

#include <functional>
#include <gtest/gtest.h>

using namespace orvat;
using nlohmann::json;

namespace {

// The FormatException's text, "" when the decoding went through, "<other>"
// for any other failure.
QString failureOf(const std::function<void()> &decode)
{
    // FormatException is caught first because its message is what the cases compare. The catch-all
    // turns other exceptions, such as a JSON type error, into a fixed non-empty text, so they
    // cannot pass for success.
    try {
        decode();
    } catch (const FormatException &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<other>");
    }
    return {};
}

// Starts from a small booking that decodes. A key in extra replaces the default of the same name,
// but no key can be removed this way, so a booking without an id has to be built separately.
json booking(json extra = json::object())
{
    json object = {{"id", "b1"}, {"status", "AWAITING_PAYMENT"}, {"version", 3}};
    object.update(extra);
    return object;
}

TEST(CompanionJson, IntegersTextsAndFallbacks)
{
    struct Case
    {
        json value;
        qint64 fallback;
        qint64 expected;
    };
    // Whole numbers may arrive as JSON integers or as decimal text. Everything else takes the
    // caller's fallback, including booleans and a value such as the quint64 maximum, which does
    // not fit in a qint64. The nonzero fallbacks tell a fallback apart from a value read as zero.
    const Case cases[] = {
        {12, 0, 12},
        {"12", 0, 12},
        {"-7", 0, -7},
        {12.0, 0, 0}, // a number with a fraction part is no integer, even .0
        {12.5, 9, 9},
        {nullptr, 5, 5},
        {"abc", 5, 5},
        {"", 5, 5},
        {true, 5, 5},
        {json::array({1}), 5, 5},
        {json(std::numeric_limits<quint64>::max()), 5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(companionInt(c.value, c.fallback), c.expected);
    }
    // A missing member reads as null.
    EXPECT_EQ(companionIntAt(json::object(), "version", 5), 5);

    // Null gives an empty text and a number gives its digits, which lets ids arrive in either
    // form. QString compares null and empty as equal, so this does not tell the two apart.
    EXPECT_EQ(companionText(nullptr), QString());
    EXPECT_EQ(companionText(42), QStringLiteral("42"));
    EXPECT_EQ(companionText("x"), QStringLiteral("x"));
}

TEST(CompanionJson, InstantsAreUtcAndNeverTheDevicesZone)
{
    struct Case
    {
        json value;
        const char *utc; // nullptr: none
    };
    // An offset is converted, so 00:30 at +08:00 on 1 February is 16:30 UTC the day before. A text
    // with no zone is read as UTC, not local time. Qt::ISODate prints no milliseconds, so the
    // expected texts have none where the input has a fraction.
    const Case cases[] = {
        {"2026-01-31T16:30:00Z", "2026-01-31T16:30:00Z"},
        {"2026-02-01T00:30:00+08:00", "2026-01-31T16:30:00Z"},
        {"2026-01-31T16:30:00.250Z", "2026-01-31T16:30:00Z"},
        {"2026-01-31T16:30:00.123456Z", "2026-01-31T16:30:00Z"},
        {"2026-01-31 16:30:00Z", "2026-01-31T16:30:00Z"},
        {"2026-01-31T16:30:00", "2026-01-31T16:30:00Z"},
        {"soon", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
        {17, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.dump());
        const auto parsed = companionDate(c.value);
        // A case without an expected time ends here, before the parsed value is dereferenced.
        if (!c.utc) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
        EXPECT_EQ(parsed->toString(Qt::ISODate), QString::fromLatin1(c.utc));
    }
}

TEST(CompanionJson, ActionsKeepOnlyStringsAndOnlyForTheKnownWorkflow)
{
    struct Case
    {
        json object;
        QStringList actions;
    };
    // Entries that are not strings are dropped one by one, and a value that is not a list gives no
    // actions. An empty workflow counts as the known one. Under scheduled_service_v2 the list is
    // emptied even though "pay" was sent, so a workflow this code does not know offers no action.
    const Case cases[] = {
        {booking({{"allowed_actions", {"pay", 3, nullptr}}}), {QStringLiteral("pay")}},
        {booking({{"allowed_actions", "pay"}}), {}},
        {booking({{"allowed_actions", nullptr}}), {}},
        {booking({{"workflow", ""}, {"allowed_actions", {"accept", "reject"}}}),
         {QStringLiteral("accept"), QStringLiteral("reject")}},
        {booking({{"workflow", "scheduled_service_v2"}, {"allowed_actions", {"pay"}}}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object.dump());
        const CompanionBooking b = CompanionBooking::fromJson(c.object);
        EXPECT_EQ(b.allowedActions, c.actions);
        // can() has to agree with the decoded list. "cancel" is in none of the cases, so it must
        // be refused for every one.
        for (const QString &action : c.actions)
            EXPECT_TRUE(b.can(action));
        EXPECT_FALSE(b.can(QStringLiteral("cancel")));
    }
    // A missing workflow reads as the known one, which is why bookings without that key keep their
    // actions.
    EXPECT_EQ(CompanionBooking::fromJson(booking()).workflow,
              QStringLiteral("scheduled_service_v1"));
}

TEST(CompanionBookingRecord, DefaultsFlagsAndDerivedMembers)
{
    // Empty and null texts take the default service type and timezone. The expiry flags accept
    // neither 1 nor the text "true". Amounts keep unknown apart from zero: a null paid amount
    // stays without a value, while the text "120" is read as 120.
    const CompanionBooking plain = CompanionBooking::fromJson(booking({{"service_type", ""},
                                                                       {"timezone", nullptr},
                                                                       {"quote_expired", 1},
                                                                       {"hold_expired", "true"},
                                                                       {"has_open_dispute", false},
                                                                       {"paid_minor", nullptr},
                                                                       {"refunded_minor", "120"},
                                                                       {"provider_user_id", 7}}));
    EXPECT_EQ(plain.serviceType, QStringLiteral("shanghai_disney"));
    EXPECT_EQ(plain.timezone, QStringLiteral("Asia/Shanghai"));
    EXPECT_FALSE(plain.quoteExpired);
    EXPECT_FALSE(plain.holdExpired);
    EXPECT_FALSE(plain.paidMinor.has_value());
    EXPECT_EQ(plain.refundedMinor, 120);
    EXPECT_EQ(plain.providerUserId, QStringLiteral("7"));
    EXPECT_FALSE(plain.providerProfile.has_value());
    EXPECT_FALSE(plain.hasOpenDispute());
    EXPECT_FALSE(plain.isDirectDemand());
    EXPECT_FALSE(plain.isBuyerOffer());

    // There is no has_open_dispute flag here, so the answer has to come from the list, where one
    // unresolved dispute among resolved ones is enough.
    const CompanionBooking marked =
        CompanionBooking::fromJson(booking({{"source_kind", "direct_demand_v1"},
                                            {"pricing_mode", "buyer_offer_v1"},
                                            {"disputes",
                                             {{{"id", "d1"}, {"status", "resolved"}},
                                              {{"id", "d2"}, {"status", "review_pending"}}}}}));
    EXPECT_TRUE(marked.isDirectDemand());
    EXPECT_TRUE(marked.isBuyerOffer());
    EXPECT_TRUE(marked.hasOpenDispute()); // review_pending is still open
    EXPECT_EQ(marked.disputes[1].statusLabel(), QStringLiteral("等待复核"));
    // The flag alone is enough as well, with no disputes listed.
    EXPECT_TRUE(CompanionBooking::fromJson(booking({{"has_open_dispute", true}})).hasOpenDispute());

    struct Terminal
    {
        const char *status;
        bool terminal;
    };
    // The status is compared exactly, so lower-case "completed" is not terminal.
    // AWAITING_COMPLETION is not either, since the order is still running.
    for (const Terminal &t :
         {Terminal{"COMPLETED", true}, Terminal{"CANCELLED", true}, Terminal{"CLOSED", true},
          Terminal{"AWAITING_COMPLETION", false}, Terminal{"completed", false}}) {
        SCOPED_TRACE(t.status);
        EXPECT_EQ(
            companionOrderIsTerminal(CompanionBooking::fromJson(booking({{"status", t.status}}))),
            t.terminal);
    }
}

TEST(CompanionBookingRecord, NestedRecordsFailTheWholeBooking)
{
    struct Case
    {
        const char *name;
        json extra;
        const char *failure; // "" decodes
    };
    // Brace depth matters in these values: a list of key and value pairs becomes an object, and
    // one more pair of braces makes an array holding that object. A missing, null or empty id all
    // fail with the same message. Null lists count as empty, and a review that is not an object is
    // ignored, but events of the wrong shape make the decoding fail.
    const Case cases[] = {
        {"review without id", {{"review", {{"rating", 5}}}}, "服务数据缺少标识"},
        {"review not an object", {{"review", "great"}}, ""},
        {"dispute with empty id", {{"disputes", {{{"id", ""}}}}}, "服务数据缺少标识"},
        {"payment without id",
         {{"payment_attempts", {{{"status", "PENDING"}}}}},
         "服务数据缺少标识"},
        {"refund with null id", {{"refunds", {{{"id", nullptr}}}}}, "服务数据缺少标识"},
        {"recent review without id",
         {{"provider_profile", {{"recent_reviews", {{{"rating", 4}}}}}}},
         "服务数据缺少标识"},
        {"events not an array", {{"events", {{"type", "created"}}}}, "<any>"},
        {"an event that is no object", {{"events", {"created"}}}, "<any>"},
        {"null lists", {{"events", nullptr}, {"refunds", nullptr}}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString failure = failureOf([&] { CompanionBooking::fromJson(booking(c.extra)); });
        // The "<any>" marker asks only that decoding fails, whichever exception is thrown; the
        // other cases compare the exact message, with an empty one meaning success.
        if (QString::fromUtf8(c.failure) == QStringLiteral("<any>"))
            EXPECT_FALSE(failure.isEmpty());
        else
            EXPECT_EQ(failure, QString::fromUtf8(c.failure));
    }
    // The booking itself needs an id too, under the same message as its nested records.
    EXPECT_EQ(failureOf([] {
                  CompanionBooking::fromJson(json{{"status", "BOOKED"}});
              }),
              QStringLiteral("服务数据缺少标识"));
}

TEST(CompanionBookingRecord, ProviderCardTimelineAndPayments)
{
    // The events try the label sources in turn. A description wins over the type, a null
    // description gives way to the action, and the action wins over the type "created". An unknown
    // event_type and an empty object both end at the general label.
    const CompanionBooking b = CompanionBooking::fromJson(
        booking({{"provider_profile",
                  {{"languages", {"中文", 2, "English"}},
                   {"rating_average", "4.8"},
                   {"review_count", nullptr},
                   {"qualification_mode", "permanent"},
                   {"recent_reviews", {{{"id", "r1"}, {"rating", 5}}}}}},
                 {"events",
                  {{{"description", "自定义"}, {"type", "created"}},
                   {{"description", nullptr}, {"action", "payment_confirmed"}, {"type", "created"}},
                   {{"type", "hold_expired"}},
                   {{"event_type", "who_knows"}},
                   json::object()}},
                 {"payment_attempts",
                  {{{"id", "p1"},
                    {"status", "PENDING"},
                    {"amount_minor", 1250},
                    {"change_id", "c9"},
                    {"launch_parameters", {{"prepay_id", "wx1"}, {"timestamp", "17"}}}},
                   {{"id", "p2"}, {"status", "SUCCEEDED"}, {"launch_parameters", "none"}}}}}));
    // Ends the test if the profile is missing, because the checks below dereference it.
    ASSERT_TRUE(b.providerProfile.has_value());
    // The number 2 is dropped from the list and the remaining texts are joined with the Chinese
    // enumeration comma.
    EXPECT_EQ(b.providerProfile->languages, QStringLiteral("中文、English"));
    // The rating arrives as text. The exact comparison holds because parsing "4.8" gives the same
    // double as the literal.
    EXPECT_EQ(b.providerProfile->ratingAverage, 4.8);
    EXPECT_FALSE(b.providerProfile->reviewCount.has_value());
    EXPECT_TRUE(b.providerProfile->permanentQualification());
    // Languages sent as one text are kept as they stand. "nan" parses as a floating-point value in
    // many readers, but it is no rating, so it has to come out as unknown. A summary also decodes
    // without an id, unlike a review.
    EXPECT_EQ(CompanionProviderSummary::fromJson({{"languages", "粤语"}, {"rating_average", "nan"}})
                  .languages,
              QStringLiteral("粤语"));
    EXPECT_FALSE(
        CompanionProviderSummary::fromJson({{"rating_average", "nan"}}).ratingAverage.has_value());

    // Collecting the labels into one list checks their order and number together with their
    // wording.
    QStringList labels;
    for (const CompanionTimelineEvent &e : b.events)
        labels.append(e.label);
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("自定义"), QStringLiteral("付款已核验"),
                           QStringLiteral("人员保留期限已结束"), QStringLiteral("预约状态已更新"),
                           QStringLiteral("预约状态已更新")}));

    // The size is asserted before indexing, so a short list ends the test instead of reading past
    // its end.
    ASSERT_EQ(b.paymentAttempts.size(), 2);
    EXPECT_TRUE(b.paymentAttempts[0].isOpen());
    EXPECT_FALSE(b.paymentAttempts[1].isOpen());
    EXPECT_EQ(b.paymentAttempts[0].changeId, QStringLiteral("c9"));
    EXPECT_EQ(b.paymentAttempts[0].launchParameters.prepayId, QStringLiteral("wx1"));
    // The timestamp is sent as the text "17" and becomes a number.
    EXPECT_EQ(b.paymentAttempts[0].launchParameters.timestamp, 17);
    // Launch parameters that are not an object leave the default ones and do not fail the payment.
    EXPECT_EQ(b.paymentAttempts[1].launchParameters, CompanionPaymentParameters{});
}

TEST(CompanionDisplay, MoneyInFenWithoutFloatingPoint)
{
    struct Case
    {
        qint64 fen;
        const char *text;
    };
    // The sign follows the currency mark, and -5 shows why it needs its own handling: -5 / 100 is
    // 0 in integer division, which would lose the minus. 9007199254740993 is 2^53 + 1, so a double
    // would round it and end in .92. The qint64 minimum has no positive counterpart, so plain
    // negation would overflow.
    const Case cases[] = {
        {0, "¥0.00"},
        {1250, "¥12.50"},
        {-5, "¥-0.05"},
        {-1250, "¥-12.50"},
        {100000, "¥1000.00"},
        {7, "¥0.07"},
        // Past the 53 bits a double holds exactly.
        {9007199254740993, "¥90071992547409.93"},
        {std::numeric_limits<qint64>::min(), "¥-92233720368547758.08"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(companionMoney(c.fen), QString::fromUtf8(c.text));
    }
}

TEST(CompanionDisplay, BeijingTimeIsUtcPlusEightHours)
{
    struct Case
    {
        std::optional<QDateTime> instant;
        const char *text;
    };
    // 09:15:59 at +02:00 is 07:15:59 UTC and 15:15:59 in Beijing; the seconds are cut, not rounded
    // up to 15:16. No instant and an invalid QDateTime give the same waiting text, so an invalid
    // date never reaches the formatter's output.
    const Case cases[] = {
        {QDateTime::fromString(QStringLiteral("2026-01-31T16:30:00Z"), Qt::ISODate),
         "2026-02-01 00:30（北京时间）"},
        {QDateTime::fromString(QStringLiteral("2026-07-01T09:15:59+02:00"), Qt::ISODate),
         "2026-07-01 15:15（北京时间）"},
        {std::nullopt, "待确认"},
        {QDateTime(), "待确认"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(companionTime(c.instant), QString::fromUtf8(c.text));
    }
}

TEST(CompanionLabels, TablesAndFallbacks)
{
    struct Case
    {
        // A pointer to the label function under test, which lets one loop cover all the tables.
        QString (*label)(const QString &);
        const char *value;
        const char *text;
    };
    // Lookups are case-sensitive: "matching" and the dispute status "OPEN" miss their entries. A
    // value outside a table, such as the payment status "REFUNDED", gets that table's fallback
    // text, so the raw code is not shown to the user.
    const Case cases[] = {
        {companionStatusLabel, "CANDIDATE_HELD", "待确认人员"},
        {companionStatusLabel, "none", "尚未申请"},
        {companionStatusLabel, "matching", "状态更新中"},
        {companionPaymentStatus, "UNKNOWN", "结果核验中"},
        {companionPaymentStatus, "PAID", "支付已确认"},
        {companionPaymentStatus, "REFUNDED", "状态待核验"},
        {companionRefundStatus, "FAILED", "退款失败，待平台处理"},
        {companionRefundStatus, "", "退款状态待核验"},
        {companionDisputeStatusLabel, "open", "平台处理中"},
        {companionDisputeStatusLabel, "OPEN", "状态待核验"},
        {companionPaymentChannelName, "alipay", "支付宝"},
        {companionPaymentChannelName, "unionpay", "支付渠道待核验"},
        {companionChangeStatus, "ready", "待购买人确认生效"},
        {companionChangeStatus, "draft", "变更状态待核验"},
        {companionEventLabel, "completed_after_confirmation_window", "确认期结束，服务已完成"},
        {companionEventLabel, "", "预约状态已更新"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.label(QString::fromUtf8(c.value)), QString::fromUtf8(c.text));
    }
}

TEST(CompanionStatusGroupsTest, NamedSetsAndSteps)
{
    struct Case
    {
        const char *status;
        bool preService, candidate, service, terminal;
        int step;
    };
    // The sets may overlap: CANDIDATE_HELD and AWAITING_PAYMENT are both preService and candidate,
    // and MATCHING is only the first. PAYMENT_PENDING belongs to none of the four. The step is 0
    // for matching, 1 for a candidate and 2 during service; -1 means the status has no step, as
    // for terminal ones.
    const Case cases[] = {
        {"MATCHING", true, false, false, false, 0},
        {"CANDIDATE_HELD", true, true, false, false, 1},
        {"AWAITING_PAYMENT", true, true, false, false, 1},
        {"PAYMENT_PENDING", false, false, false, false, -1},
        {"BOOKED", false, false, true, false, 2},
        {"IN_SERVICE", false, false, true, false, 2},
        {"AWAITING_COMPLETION", false, false, true, false, 2},
        {"COMPLETED", false, false, false, true, -1},
        {"CANCELLED", false, false, false, true, -1},
        {"CLOSED", false, false, false, true, -1},
    };
    // Each status is tried against all four sets, so one added to the wrong set fails as surely as
    // one left out.
    for (const Case &c : cases) {
        const QString s = QString::fromLatin1(c.status);
        SCOPED_TRACE(c.status);
        EXPECT_EQ(CompanionStatusGroups::preService().contains(s), c.preService);
        EXPECT_EQ(CompanionStatusGroups::candidate().contains(s), c.candidate);
        EXPECT_EQ(CompanionStatusGroups::service().contains(s), c.service);
        EXPECT_EQ(CompanionStatusGroups::terminal().contains(s), c.terminal);
        EXPECT_EQ(companionStatusStep(s), c.step);
    }
}

TEST(CompanionRecords, CancellationRequestsChangesAndQuotes)
{
    // The base request lists both actions but has no version, so each case must supply one to get
    // an action allowed.
    const auto request = [](json extra) {
        json object = {{"id", "cr1"},
                       {"booking_id", "b1"},
                       {"status", "pending"},
                       {"allowed_actions", {"accept", "reject"}}};
        object.update(extra);
        return CompanionCancellationRequest::fromJson(object);
    };
    // Being in allowed_actions is not enough: a missing or zero version blocks the action, and the
    // same request with version 2 permits it.
    EXPECT_FALSE(request({{"version", 0}}).can(QStringLiteral("accept")));
    EXPECT_FALSE(request(json::object()).can(QStringLiteral("reject")));
    EXPECT_TRUE(request({{"version", 2}}).can(QStringLiteral("accept")));
    // Amounts follow the integer rule above: the text "1250" is read, while 12.0 is a
    // floating-point value in JSON and is refused.
    const CompanionCancellationRequest money = request(
        {{"payable_minor", "1250"}, {"refund_minor", 12.0}, {"provider_income_minor", nullptr}});
    EXPECT_EQ(money.payableMinor, 1250);
    EXPECT_FALSE(money.refundMinor.has_value()); // unreadable is unknown, never 0
    EXPECT_FALSE(money.providerIncomeMinor.has_value());

    const CompanionChange change = CompanionChange::fromJson({{"id", "c1"},
                                                              {"start_at", "2026-03-01T02:00:00Z"},
                                                              {"end_at", "2026-03-01T05:30:00Z"},
                                                              {"duration_minutes", "240"},
                                                              {"buyer_accepted", 1},
                                                              {"provider_accepted", "true"},
                                                              {"difference_minor", nullptr},
                                                              {"delta_minor", -300}});
    // 02:00 to 05:30 is 210 minutes, so the stated "240" is not used.
    EXPECT_EQ(change.durationMinutes, 210); // a text is no number: from the times
    // Here the number 1 counts as acceptance, unlike the booking's flags, while the text "true"
    // still does not.
    EXPECT_TRUE(change.buyerAccepted);
    EXPECT_FALSE(change.providerAccepted);
    // A null difference_minor hands over to delta_minor, and the sign is kept.
    EXPECT_EQ(change.differenceMinor, -300);
    // With both amounts present, difference_minor wins: 5, not 7.
    EXPECT_EQ(
        CompanionChange::fromJson(
            {{"id", "c2"}, {"duration_minutes", 90}, {"difference_minor", 5}, {"delta_minor", 7}})
            .differenceMinor,
        5);
    // With neither a stated duration nor readable times, the length is 0 and the record still
    // decodes.
    EXPECT_EQ(CompanionChange::fromJson({{"id", "c3"}, {"start_at", "x"}}).durationMinutes, 0);

    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-03-01T00:00:00Z"), Qt::ISODate);
    // A quote with no expiry counts as expired, so a missing field cannot keep a price open. The
    // end is exclusive: at the very second of expires_at the quote is already expired, and one
    // second earlier it is not.
    EXPECT_TRUE(CompanionQuote::fromJson({{"id", "q"}}).isExpiredAt(now));
    EXPECT_TRUE(CompanionQuote::fromJson({{"id", "q"}, {"expires_at", "2026-03-01T00:00:00Z"}})
                    .isExpiredAt(now));
    EXPECT_FALSE(CompanionQuote::fromJson({{"id", "q"}, {"expires_at", "2026-03-01T00:00:01Z"}})
                     .isExpiredAt(now));

    // A null sender_user_id falls through to sender_id, and both ids may be numbers, since they
    // are read as text.
    const CompanionMessage message =
        CompanionMessage::fromJson({{"id", 4}, {"sender_user_id", nullptr}, {"sender_id", 42}});
    EXPECT_EQ(message.senderId, QStringLiteral("42"));
    // The reason is preferred to verification_note when both are present. The number 1 does not
    // switch accepting_orders on; here it reads as false.
    const CompanionProvider provider = CompanionProvider::fromJson(
        {{"reason", "资料不全"}, {"verification_note", "x"}, {"accepting_orders", 1}});
    EXPECT_EQ(provider.reviewNote, QStringLiteral("资料不全"));
    EXPECT_FALSE(provider.acceptingOrders);
}

TEST(CompanionRecords, DirectDemandOptionsAreValidOrRefusedWhole)
{
    const json service = {{"service_type", "city_walk"},
                          {"service_label", "城市漫步"},
                          {"timezone", "Asia/Shanghai"}};
    // Builds a complete set of options around one valid service, then replaces the given keys.
    // Setting a key to null is how a case stands in for a missing value, as with terms_version.
    const auto options = [&](json extra) {
        json object = {
            {"items", {service}}, {"min_duration_minutes", 60}, {"max_duration_minutes", 480},
            {"max_adults", 4},    {"max_children", 0},          {"terms_version", 1},
            {"rules", "规则"}};
        object.update(extra);
        return object;
    };
    struct Case
    {
        const char *name;
        json object;
        const char *failure;
    };
    const char *incomplete = "发单要求信息不完整，请重新加载";
    // Each refused case breaks one rule. Zero children is a valid limit, as the accepted case
    // shows, but at least one adult is required. A maximum of 59 fails only against the minimum of
    // 60. The message separates three levels: the limits and rules, a single service's fields, and
    // a services value that is not a list.
    const Case cases[] = {
        {"valid", options(json::object()), ""},
        {"min below 1", options({{"min_duration_minutes", 0}}), incomplete},
        {"max below min", options({{"max_duration_minutes", 59}}), incomplete},
        {"no adults", options({{"max_adults", 0}}), incomplete},
        {"negative children", options({{"max_children", -1}}), incomplete},
        {"no terms", options({{"terms_version", nullptr}}), incomplete},
        {"no rules", options({{"rules", ""}}), incomplete},
        {"other zone",
         options(
             {{"items", {{{"service_type", "x"}, {"service_label", "y"}, {"timezone", "UTC"}}}}}),
         "服务类型信息不完整，请重新加载"},
        {"no label", options({{"items", {{{"service_type", "x"}, {"timezone", "Asia/Shanghai"}}}}}),
         "服务类型信息不完整，请重新加载"},
        {"items not a list", options({{"items", "x"}}), "服务列表格式异常"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The decoded options are thrown away, since this loop looks only at whether and how
        // decoding fails.
        EXPECT_EQ(failureOf([&] { CompanionDirectDemandOptions::fromJson(c.object); }),
                  QString::fromUtf8(c.failure));
    }
    // Decodes the accepted options again and reads through to the service, so a decoder that
    // merely did not throw would not be enough.
    EXPECT_EQ(CompanionDirectDemandOptions::fromJson(options(json::object()))
                  .services.items[0]
                  .serviceLabel,
              QStringLiteral("城市漫步"));
}

} // namespace

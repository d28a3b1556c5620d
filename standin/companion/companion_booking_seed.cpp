/*
 * Builds the demo's orders as JSON documents in memory and writes them, with the service person's
 * approval and profile, in one transaction. Each order starts from the template of disneyDayOrder.
 * Seeder stamps its times and status and appends events, payments and refunds, and
 * seedCompanionMarket then overwrites the fields that set that order apart. The helpers append in
 * call order and the last event decides version and updated_at, so the steps of an order have to
 * be called in the order they happened.
 */
#include "companion_booking_seed.h"

#include "social/social_seed.h"
#include "companion_events.h"
#include "companion_market.h"
#include "world/database.h"
#include "world/world.h"

#include <QDateTime>
#include <QTimeZone>

namespace orvat::standin {

namespace {

// Every time here is in milliseconds; the LL keeps the products in 64 bits, since 20 * kDay alone
// is 1,728,000,000 and 25 days would overflow 32.
constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

const char *const kDisneyRules =
    "服务开始前 24 小时可免费取消；服务开始后需接单人员同意才能取消，按实际服务时长收费。";

// `hour`:00 Beijing time, `days` after the day of `nowMillis`.
qint64 beijingHour(qint64 nowMillis, int days, int hour)
{
    // The day is taken in Beijing, not in UTC: at 20:00 UTC on 1 March it is already 04:00 on 2
    // March there, so `days` 0 and `hour` 9 give 09:00 on 2 March, which is 01:00 UTC.
    const QTimeZone beijing(8 * 3600);
    QDateTime at = QDateTime::fromMSecsSinceEpoch(nowMillis, beijing).addDays(days);
    at.setTime(QTime(hour, 0));
    return at.toMSecsSinceEpoch();
}

// Carries what the orders have in common: the market that hands out ids, the two accounts and the
// seeding moment. It saves nothing itself; its methods change the JSON they are given.
class Seeder
{
public:
    Seeder(CompanionMarket &market, qint64 buyerId, qint64 providerId, qint64 now)
        : m_market(market)
        , m_buyer(buyerId)
        , m_provider(providerId)
        , m_now(now)
    {
        // The orders first, so their ids run 1001, 1002, … oldest first.
        for (int i = 0; i < kOrders; ++i)
            m_orderIds.append(m_market.nextId());
    }

    // A Disney day for two adults, `days` ahead (negative: in the past).
    Json order(qint64 createdAgo, int days, const char *status)
    {
        // The template counts days from the creation time, while `days` here counts from the
        // seeding moment, so both service times are replaced below. order(20 * kDay, -10, …) is
        // made 20 days ago for a service 10 days ago. Each call uses up one reserved id.
        Json b = disneyDayOrder(m_orderIds.takeFirst(), m_buyer, m_now - createdAgo, 0);
        b["start_at"] = beijingHour(m_now, days, 9);
        b["end_at"] = beijingHour(m_now, days, 17);
        b["status"] = status;
        b["notes"] = "第一次去，想多玩几个热门项目。";
        b["contact_name"] = "星河旅人";
        event(b, CompanionEvent::Created, m_now - createdAgo);
        return b;
    }

    // An event the client has no label for carries its own words, as the
    // machine records them.
    void event(Json &b, CompanionEvent type, qint64 at, const char *description = nullptr)
    {
        // With no description the record gets an empty text. The bytes are decoded as UTF-8
        // because the literals are Chinese.
        b["events"].push_back(companionEventRecord(
            type, at, description ? QString::fromUtf8(description) : QString()));
        // The version is the number of events so far, so a field changed without an event leaves
        // it as it was. The completed order below ends with eleven events and version 11.
        b["version"] = b["events"].size();
        b["updated_at"] = at;
    }

    // Names the service person and records the hold. The status stays what order() was given, so
    // the caller has to pick one that fits an assigned order.
    void serve(Json &b, qint64 heldAt)
    {
        b["provider_user_id"] = m_provider;
        b["provider_name"] = "小周";
        event(b, CompanionEvent::CandidateHeld, heldAt);
    }

    // Adds one payment attempt. Only "SUCCEEDED" also sets paid_minor and records an event, both
    // dated a minute after `at`; with another status the order's version and updated_at do not
    // move. The returned reference points into the order's own array, so use it before adding
    // another attempt.
    Json &pay(Json &b, const char *status, qint64 amount, qint64 at)
    {
        Json attempt = Json::object();
        attempt["id"] = m_market.nextId();
        attempt["status"] = status;
        attempt["channel"] = "wechat";
        attempt["amount_minor"] = amount;
        attempt["expires_at"] = at + 30 * kMinute;
        attempt["change_id"] = nullptr;
        attempt["created_at"] = at;
        // Wrapped so that the text is compared; two plain char pointers would compare addresses.
        const bool paid = QLatin1String(status) == QLatin1String("SUCCEEDED");
        attempt["paid_at"] = paid ? Json(at + kMinute) : Json();
        attempt["updated_at"] = paid ? at + kMinute : at;
        b["payment_attempts"].push_back(attempt);
        if (paid) {
            b["paid_minor"] = amount;
            event(b, CompanionEvent::PaymentConfirmed, at + kMinute);
        }
        return b["payment_attempts"].back();
    }

    // Adds a finished refund of the latest attempt, so pay() has to come first. It is requested at
    // `at` and succeeds an hour later, which is also the time of its event.
    void refund(Json &b, qint64 amount, const char *reason, qint64 at)
    {
        const Json &attempt = b["payment_attempts"].back();
        Json row = Json::object();
        row["id"] = m_market.nextId();
        row["status"] = "SUCCEEDED";
        row["amount_minor"] = amount;
        row["reason"] = reason;
        row["payment_id"] = attempt["id"];
        row["channel"] = attempt["channel"];
        row["created_at"] = at;
        row["updated_at"] = at + kHour;
        b["refunds"].push_back(row);
        // The template leaves refunded_minor null, so the first refund sets it and a later one
        // adds to it: null and 5000 give 5000, and another 5000 would give 10000. paid_minor keeps
        // the full amount paid.
        b["refunded_minor"] = b.value("refunded_minor", Json(0)).is_null()
                                  ? amount
                                  : b["refunded_minor"].get<qint64>() + amount;
        event(b, CompanionEvent::RefundSucceeded, at + kHour);
    }

    // Has to match the number of order() calls in seedCompanionMarket: with fewer ids the last
    // takeFirst() would meet an empty list, with more some ids would go unused.
    static constexpr int kOrders = 12;
    CompanionMarket &m_market;
    // Reserved ids not yet given to an order, lowest first.
    QList<qint64> m_orderIds;
    qint64 m_buyer;
    qint64 m_provider;
    qint64 m_now;
};

} // namespace

void seedCompanionMarket(World &world, qint64 now)
{
    CompanionMarket market(world.db());
    const auto buyer = world.users.byPhone(QStringLiteral("13800000001"));
    const auto provider = world.users.byPhone(kDemoMaplePhone);
    // Checked before the account or an order is written, so a market that already has content
    // keeps it, and without both accounts nothing is seeded.
    if (!market.isEmpty() || !buyer || !provider)
        return;
    // Opened before the first change and committed after the last save, so the approval, the
    // profile and the twelve orders become permanent together.
    Database::Transaction transaction(world.db());
    world.db()
        .prepare("UPDATE users SET companion_provider_status = 'approved' WHERE id = ?1")
        .bindAll(provider->id)
        .run();
    market.saveProvider(
        {provider->id,
         QStringLiteral("小周"),
         QStringLiteral("上海本地人，带过两百多组家庭游玩迪士尼，熟悉排队策略和拍照机位。"),
         {QStringLiteral("普通话"), QStringLiteral("英语")},
         true});

    Seeder s(market, buyer->id, provider->id, now);

    // Oldest first: ids and creation times rise together.
    Json completed = s.order(20 * kDay, -10, "COMPLETED");
    // Most orders below share this rhythm: held one hour after creation, accepted after two,
    // payment attempted after three and confirmed a minute later.
    s.serve(completed, now - 20 * kDay + kHour);
    s.event(completed, CompanionEvent::CandidateAccepted, now - 20 * kDay + 2 * kHour);
    s.pay(completed, "SUCCEEDED", 68000, now - 20 * kDay + 3 * kHour);
    completed["service_started_at"] = beijingHour(now, -10, 9);
    completed["service_ended_at"] = beijingHour(now, -10, 17);
    // The event times are read back from the fields, so the history and the order cannot disagree.
    s.event(completed, CompanionEvent::ServiceStart, completed["service_started_at"].get<qint64>());
    s.event(completed, CompanionEvent::ServiceEnd, completed["service_ended_at"].get<qint64>());
    // This is 18:00 Beijing time ten days back, always before the review at now - 9 days: even
    // when seeding runs at midnight, six hours lie between them.
    completed["completed_at"] = completed["service_ended_at"].get<qint64>() + kHour;
    s.event(completed, CompanionEvent::Completed, completed["completed_at"].get<qint64>());
    completed["review"] = {{"id", market.nextId()},
                           {"rating", 5},
                           {"content", "小周很专业，排队时间安排得很好，孩子玩得很开心。"},
                           {"created_at", now - 9 * kDay}};
    s.event(completed, CompanionEvent::ReviewSubmitted, now - 9 * kDay, "已提交服务评价");
    // refund_minor, the ¥50.00 in the text and the refund() call below state the same amount, 5000
    // minor units; change them together.
    completed["disputes"].push_back(
        {{"id", market.nextId()},
         {"status", "resolved"},
         {"reason", "下午有一个项目因临时关闭没能安排，希望部分退款。"},
         {"resolution_text", "经核实项目临时关闭，退还部分服务费 ¥50.00。"},
         {"refund_minor", 5000},
         {"created_at", now - 9 * kDay + kHour},
         {"updated_at", now - 8 * kDay}});
    s.event(completed, CompanionEvent::DisputeOpened, now - 9 * kDay + kHour);
    s.event(completed, CompanionEvent::DisputeResolved, now - 8 * kDay);
    s.refund(completed, 5000, "售后退款", now - 8 * kDay);

    Json cancelled = s.order(15 * kDay, 5, "CANCELLED");
    s.serve(cancelled, now - 15 * kDay + kHour);
    s.event(cancelled, CompanionEvent::CandidateAccepted, now - 15 * kDay + 2 * kHour);
    s.pay(cancelled, "SUCCEEDED", 68000, now - 15 * kDay + 3 * kHour);
    cancelled["cancellation_reason"] = "行程有变，改天再约。";
    s.event(cancelled, CompanionEvent::Cancelled, now - 14 * kDay);
    // Returns the whole 68000 paid above. The refund starts at the moment of cancellation, so its
    // success follows the Cancelled event by an hour.
    s.refund(cancelled, 68000, "预约取消退款", now - 14 * kDay);

    // Closed unpaid: the payment window ended.
    Json closed = s.order(12 * kDay, -5, "CLOSED");
    s.serve(closed, now - 12 * kDay + kHour);
    s.event(closed, CompanionEvent::CandidateAccepted, now - 12 * kDay + 2 * kHour);
    // A "CLOSED" attempt records no payment event and leaves paid_minor null. The reference lets
    // the next line date the attempt's closing to the day the order closed.
    Json &lapsed = s.pay(closed, "CLOSED", 68000, now - 12 * kDay + 3 * kHour);
    lapsed["updated_at"] = now - 11 * kDay;
    closed["status_reason"] = "付款期限已过，预约已关闭。";
    s.event(closed, CompanionEvent::Closed, now - 11 * kDay, "付款期限已过，预约已关闭");

    // Another workflow this client cannot act on.
    Json foreign = s.order(10 * kDay, 6, "BOOKED");
    foreign["workflow"] = "guided_tour_v2";
    foreign["product_title"] = "外滩夜游讲解";
    foreign["product_id"] = "cp-205";
    foreign["service_type"] = "city_tour";
    foreign["service_label"] = "城市导览";
    foreign["location_name"] = "上海外滩";
    s.serve(foreign, now - 10 * kDay + kHour);
    s.event(foreign, CompanionEvent::CandidateAccepted, now - 10 * kDay + 2 * kHour);
    s.pay(foreign, "SUCCEEDED", 68000, now - 10 * kDay + 3 * kHour);

    // The buyer's own offer, served and waiting for confirmation.
    Json offer = s.order(8 * kDay, 0, "AWAITING_COMPLETION");
    // The provider's income is four fifths of the total in all the orders here: 36000 of 45000, as
    // 54400 of 68000 in the template. Keep the three amounts in step.
    offer["pricing_mode"] = "buyer_offer_v1";
    offer["total_minor"] = 45000;
    offer["payable_minor"] = 45000;
    offer["provider_income_minor"] = 36000;
    s.serve(offer, now - 8 * kDay + kHour);
    s.event(offer, CompanionEvent::CandidateAccepted, now - 8 * kDay + 2 * kHour);
    s.pay(offer, "SUCCEEDED", 45000, now - 8 * kDay + 3 * kHour);
    // order() set 09:00 to 17:00 today, which may still lie ahead when seeding runs. These times,
    // from ten hours to two hours ago, keep the service over and its length at the template's 480
    // minutes.
    offer["start_at"] = now - 10 * kHour;
    offer["end_at"] = now - 2 * kHour;
    offer["service_started_at"] = now - 10 * kHour;
    offer["service_ended_at"] = now - 2 * kHour;
    s.event(offer, CompanionEvent::ServiceStart, now - 10 * kHour);
    s.event(offer, CompanionEvent::ServiceEnd, now - 2 * kHour);

    // In service, the buyer asked to stop early.
    Json serving = s.order(6 * kDay, 0, "IN_SERVICE");
    s.serve(serving, now - 6 * kDay + kHour);
    s.event(serving, CompanionEvent::CandidateAccepted, now - 6 * kDay + 2 * kHour);
    s.pay(serving, "SUCCEEDED", 68000, now - 6 * kDay + 3 * kHour);
    // Two hours done and six to go keep the order in service whatever the hour of seeding, again
    // 480 minutes in all.
    serving["start_at"] = now - 2 * kHour;
    serving["end_at"] = now + 6 * kHour;
    serving["service_started_at"] = now - 2 * kHour;
    s.event(serving, CompanionEvent::ServiceStart, now - 2 * kHour);
    // The request stays pending and the order keeps IN_SERVICE. Its service_started_at repeats the
    // order's own value, and it was made 20 minutes ago, well after that start.
    serving["cancellation_requests"].push_back({{"id", market.nextId()},
                                                {"status", "pending"},
                                                {"reason", "孩子有点不舒服，想提前结束。"},
                                                {"version", 1},
                                                {"requested_at", now - 20 * kMinute},
                                                {"service_started_at", now - 2 * kHour}});
    s.event(serving, CompanionEvent::CancellationRequested, now - 20 * kMinute);

    // A direct demand (the buyer's own service and price), booked.
    Json direct = s.order(5 * kDay, 4, "BOOKED");
    direct["source_kind"] = "direct_demand_v1";
    direct["pricing_mode"] = "direct_offer_v1";
    direct["service_type"] = "city_walk";
    direct["service_label"] = "城市漫步陪同";
    direct["location_name"] = "上海武康路";
    direct["product_title"] = "武康路城市漫步";
    direct["product_id"] = "";
    // Moves the end from 17:00 to 12:00; duration_minutes below has to say the same three hours.
    direct["end_at"] = direct["start_at"].get<qint64>() + 3 * kHour;
    direct["duration_minutes"] = 180;
    direct["total_minor"] = 24000;
    direct["payable_minor"] = 24000;
    direct["provider_income_minor"] = 19200;
    s.serve(direct, now - 5 * kDay + kHour);
    s.event(direct, CompanionEvent::CandidateAccepted, now - 5 * kDay + 2 * kHour);
    s.pay(direct, "SUCCEEDED", 24000, now - 5 * kDay + 3 * kHour);

    Json booked = s.order(4 * kDay, 3, "BOOKED");
    s.serve(booked, now - 4 * kDay + kHour);
    s.event(booked, CompanionEvent::CandidateAccepted, now - 4 * kDay + 2 * kHour);
    s.pay(booked, "SUCCEEDED", 68000, now - 4 * kDay + 3 * kHour);

    // Paid by a coupon in full: nothing to pay, only to confirm.
    Json zero = s.order(3 * kDay, 7, "AWAITING_PAYMENT");
    // The discount lowers what the buyer pays, not the income: 24000 is four fifths of 30000
    // although payable_minor is 0. No pay() call follows, so the order has no payment attempt.
    zero["total_minor"] = 30000;
    zero["payable_minor"] = 0;
    zero["provider_income_minor"] = 24000;
    zero["adults"] = 1;
    s.serve(zero, now - 3 * kDay + kHour);
    s.event(zero, CompanionEvent::CandidateAccepted, now - 3 * kDay + 2 * kHour);

    // Paid in the phone app, the channel's answer still open.
    Json paying = s.order(2 * kDay, 8, "AWAITING_PAYMENT");
    // 6000 is taken off the total, and the attempt below is for the payable 52000. Made ten
    // minutes ago, it stays open for another twenty after seeding.
    paying["total_minor"] = 58000;
    paying["payable_minor"] = 52000;
    paying["provider_income_minor"] = 46400;
    s.serve(paying, now - 2 * kDay + kHour);
    s.event(paying, CompanionEvent::CandidateAccepted, now - 2 * kDay + 2 * kHour);
    s.pay(paying, "PENDING", 52000, now - 10 * kMinute);
    paying["quote_expires_at"] = paying["start_at"];

    Json held = s.order(kDay, 9, "CANDIDATE_HELD");
    // Held five minutes ago and ending in ten, a window of fifteen minutes. No acceptance follows,
    // so the version is 2.
    s.serve(held, now - 5 * kMinute);
    held["hold_expires_at"] = now + 10 * kMinute;

    Json matching = s.order(kHour, 10, "MATCHING");

    // Saved when all the documents are finished, as later edits to them would not reach the market
    // by themselves. The pointers avoid copying each document into the list.
    for (const Json *booking : {&completed, &cancelled, &closed, &foreign, &offer, &serving,
                                &direct, &booked, &zero, &paying, &held, &matching})
        market.save(*booking);
    transaction.commit();
}

// Gives each order the same set of keys, so a caller overwrites what differs. Unlike
// Seeder::order, it uses `now` both as the creation time and as the day from which `days` counts.
Json disneyDayOrder(qint64 id, qint64 buyerId, qint64 now, int days)
{
    Json b = Json::object();
    b["id"] = id;
    b["buyer_user_id"] = buyerId;
    b["provider_user_id"] = nullptr;
    b["provider_name"] = "";
    b["status"] = "MATCHING";
    b["version"] = 1;
    b["workflow"] = "scheduled_service_v1";
    b["source_kind"] = "catalogue";
    b["pricing_mode"] = "fixed";
    b["service_type"] = "shanghai_disney";
    b["service_label"] = "上海迪士尼乐园";
    b["location_name"] = "上海迪士尼度假区";
    b["timezone"] = "Asia/Shanghai";
    b["cover_image_url"] = "";
    b["product_title"] = "迪士尼乐园一日同游";
    b["product_id"] = "cp-101";
    b["start_at"] = beijingHour(now, days, 9);
    b["end_at"] = beijingHour(now, days, 17);
    // Null stands for "not happened yet"; Seeder::refund relies on it to recognise the first
    // refund.
    for (const char *key :
         {"hold_expires_at", "quote_expires_at", "service_started_at", "service_ended_at",
          "completed_at", "paid_minor", "refunded_minor", "pending_refund_minor", "review"})
        b[key] = nullptr;
    b["quote_expired"] = false;
    b["status_reason"] = "";
    b["cancellation_reason"] = "";
    b["adults"] = 2;
    b["children"] = 0;
    b["total_minor"] = 68000;
    b["payable_minor"] = 68000;
    b["provider_income_minor"] = 54400;
    b["duration_minutes"] = 480;
    b["max_adults"] = 4;
    b["max_children"] = 2;
    b["advance_minutes"] = 1440;
    b["notes"] = "想多玩几个热门项目。";
    b["rules"] = kDisneyRules;
    b["contact_name"] = "";
    b["contact_phone"] = "138****0001";
    // The lists start as empty arrays, so the helpers can append without checking for them.
    for (const char *list : {"disputes", "payment_attempts", "refunds", "events", "changes",
                             "cancellation_requests", "grants"})
        b[list] = Json::array();
    b["codes"] = Json::object();
    b["created_at"] = now;
    b["updated_at"] = now;
    return b;
}

} // namespace orvat::standin

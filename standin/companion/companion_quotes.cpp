/*
 * Prices a requested outing, keeps the result as a row in companion_quotes and later turns that
 * row into an order. The three quoting methods check the body, build a complete order document and
 * hand it to store, which answers with the quote's wire id. createBooking and requote load the row
 * through usableQuote, pass its order to the machine, mark the coupon used and then link the quote
 * to the new booking. revise changes an existing order and needs no quote. Times are milliseconds
 * since the epoch, compared with the one moment given at construction.
 */
#include "companion_quotes.h"

#include "companion_benefits.h"
#include "world/database.h"
#include "account/user_json.h"
#include "social/social_errors.h"
#include "world/world.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace orvat::standin {

namespace {

constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kHour = 60 * kMinute;
// Minor units are hundredths of a yuan: 100,000,000 of them are the 1,000,000 yuan named in
// offerOf's message.
constexpr qint64 kMaxOfferMinor = 100'000'000;
constexpr qint64 kDirectDemandLead = 12 * kHour;
constexpr int kEarliestBeijingHour = 6;
constexpr qsizetype kMaxLocation = 160;
constexpr qsizetype kMaxNotes = 1000;
constexpr qsizetype kMaxContactName = 50;

// booking_id is NULL while a quote is unused, and markUsed fills it. The document column holds
// JSON with the whole order, the coupon id and the creation time, so booking needs no second price
// calculation.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_quotes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL,
    expires_at INTEGER NOT NULL,
    booking_id INTEGER,
    document TEXT NOT NULL
);
)sql";

const QString kQuotePrefix = QStringLiteral("q-");

ApiError invalid(const QString &message)
{
    return ApiError::invalidParameter(message);
}

// An explicit null counts as a missing key, so callers have one case to test. The pointer refers
// into body and must not outlive it.
const Json *member(const Json &body, const char *key)
{
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

QString text(const Json &body, const char *key, const QString &message)
{
    const Json *value = member(body, key);
    if (!value || !value->is_string())
        throw invalid(message);
    return toQString(value->get<std::string>());
}

// Accepts JSON integers only, so 2.0 or "2" is refused, with the bounds inclusive. An unsigned
// number too large for qint64 turns negative in the conversion and then fails the lower bound,
// which is 0 or 1 for the callers here.
qint64 wholeNumber(const Json &body, const char *key, qint64 min, qint64 max,
                   const QString &message)
{
    const Json *value = member(body, key);
    if (!value || !value->is_number_integer())
        throw invalid(message);
    const qint64 number = value->get<qint64>();
    if (number < min || number > max)
        throw invalid(message);
    return number;
}

// The text must carry a zone, as in "2030-05-01T09:00:00+08:00" or with a final Z. Without one Qt
// would read it as the server's local time, and the same request would mean another moment on
// another machine.
qint64 startOf(const Json &body)
{
    const QString sent = text(body, "start_at", QStringLiteral("请选择出行时间"));
    const QDateTime at = QDateTime::fromString(sent, Qt::ISODateWithMs);
    if (!at.isValid() || at.timeSpec() == Qt::LocalTime)
        throw invalid(QStringLiteral("出行时间格式无效"));
    return at.toMSecsSinceEpoch();
}

// A fixed offset of eight hours is enough, as China keeps no daylight saving time. The result does
// not depend on the server's own zone: 22:00 UTC gives 6.
int beijingHour(qint64 at)
{
    return QDateTime::fromMSecsSinceEpoch(at, QTimeZone(8 * 3600)).time().hour();
}

// Both keys must be present, even for zero children. The numbers are not returned: callers later
// copy them with body.at, which relies on this check having passed.
void requirePeople(const Json &body, int maxAdults, int maxChildren)
{
    wholeNumber(body, "adults", 1, maxAdults,
                QStringLiteral("成人数量需在 1 至 %1 位之间").arg(maxAdults));
    wholeNumber(body, "children", 0, maxChildren,
                QStringLiteral("儿童数量不能超过 %1 位").arg(maxChildren));
}

qint64 offerOf(const Json &body)
{
    return wholeNumber(body, "offered_price_minor", 1, kMaxOfferMinor,
                       QStringLiteral("报价需在 0.01 至 1000000 元之间"));
}

// Bookable on line: the one workflow the clients know, in Beijing time.
void requireBookable(const CompanionProductRecord &product)
{
    if (product.workflow != QLatin1String("scheduled_service_v1") ||
        product.timezone != QLatin1String("Asia/Shanghai"))
        throw stateConflict(QStringLiteral("该服务暂不支持在线预约"));
}

// Between the product's lead time and the end of verified admission.
void requireInWindow(const CompanionProductRecord &product, qint64 start, qint64 now)
{
    // The lead time and duration are in minutes while the admission span is already in
    // milliseconds, so only the first two are scaled.
    const qint64 earliest = now + product.advanceMinutes * kMinute;
    // The whole outing must fit, not just its start. With seven days of admission and a duration
    // of 120 minutes, a request made at noon can start no later than 10:00 on the seventh day.
    // Both bounds themselves are allowed.
    const qint64 latest = now + product.admissionAheadMillis - product.durationMinutes * kMinute;
    if (start < earliest || start > latest)
        throw invalid(QStringLiteral("所选时间已不可预约，请重新选择出行时间"));
}

// Both conditions must hold. Asked at 16:00 Beijing time, twelve hours ahead is 04:00, which is
// still too early in the day, so the first accepted start is 06:00. Asked at 20:00, it is 08:00.
void requireDirectDemandTime(qint64 start, qint64 now)
{
    if (start < now + kDirectDemandLead || beijingHour(start) < kEarliestBeijingHour)
        throw invalid(QStringLiteral("出行日期已不满足提前预约要求，请重新选择"));
}

// The stored order's keys a catalogue product or pricing rule decides.
Json orderOf(const CompanionProductRecord &product, qint64 start, const Json &body)
{
    Json order = Json::object();
    order["service_type"] = toStdString(product.serviceType);
    order["service_label"] = toStdString(product.serviceLabel);
    order["location_name"] = toStdString(product.locationName);
    order["timezone"] = toStdString(product.timezone);
    order["workflow"] = toStdString(product.workflow);
    order["product_title"] = toStdString(product.title);
    order["product_id"] = toStdString(product.id);
    order["start_at"] = start;
    order["end_at"] = start + product.durationMinutes * kMinute;
    order["adults"] = body.at("adults");
    order["children"] = body.at("children");
    // The duration, limits and lead time are copied into the order because revise checks against
    // these stored values and does not look at the catalogue again.
    order["duration_minutes"] = product.durationMinutes;
    order["max_adults"] = product.maxAdults;
    order["max_children"] = product.maxChildren;
    order["advance_minutes"] = product.advanceMinutes;
    order["rules"] = toStdString(product.rules);
    return order;
}

// "q-17" gives 17. A wrong prefix or a tail that is not a number gives 0, which matches no row
// since AUTOINCREMENT ids start at 1, so a malformed id ends in the same "not found" as an unknown
// one.
qint64 quoteIdOf(const QString &wire)
{
    if (!wire.startsWith(kQuotePrefix))
        return 0;
    bool ok = false;
    const qint64 id = wire.mid(kQuotePrefix.size()).toLongLong(&ok);
    return ok ? id : 0;
}

// The limit applies after trimming, and an empty result passes. A caller that needs content must
// test for it, as createBooking does for the name. The key itself must still be present as a
// string.
QString trimmedText(const Json &body, const char *key, qsizetype max, const QString &message)
{
    const QString value = text(body, key, message).trimmed();
    if (value.size() > max)
        throw invalid(message);
    return value;
}

} // namespace

// The moment is fixed here, and expiry and lead times are judged by it. An object kept for longer
// would go on using the old time.
CompanionQuotes::CompanionQuotes(World &world, qint64 now)
    : m_world(world)
    , m_catalog(world.db())
    , m_machine(world, now)
    , m_now(now)
{
    m_world.db().exec(kSchema);
}

// The amount comes from the catalogue and never from the body. The coupon is looked at last, since
// its check needs the product and the price.
OrderedJson CompanionQuotes::quote(qint64 userId, const Json &body)
{
    const QString productId = text(body, "product_id", QStringLiteral("请选择服务"));
    const auto product = CompanionCatalog::product(productId);
    if (!product)
        throw ApiError::notFound(QStringLiteral("服务不存在或已下架"));
    requireBookable(*product);
    const qint64 start = startOf(body);
    requireInWindow(*product, start, m_now);
    requirePeople(body, product->maxAdults, product->maxChildren);
    QString couponId;
    const qint64 total = product->priceMinor;
    const qint64 discount = discountOf(userId, body, product->id, total, &couponId);

    Json order = orderOf(*product, start, body);
    order["source_kind"] = "catalogue";
    order["pricing_mode"] = "fixed";
    order["total_minor"] = total;
    // The clamp keeps a discount larger than the price from giving a negative amount to pay.
    order["payable_minor"] = std::max<qint64>(0, total - discount);
    // The share is taken from the price before the coupon, so a discount does not lower it. For a
    // price of 20000 with 3000 off, the buyer pays 17000 and the income is 16000. Integer division
    // drops fractions: 9999 gives 7999.
    order["provider_income_minor"] = total * 8 / 10;
    return store(userId, order, couponId);
}

// Works like quote, but the total is the buyer's offer. The client must name the rule version it
// showed; if the rule has changed since, the request is refused before the offer is even read.
OrderedJson CompanionQuotes::demandQuote(qint64 userId, const Json &body)
{
    const QString ruleId = text(body, "pricing_rule_id", QStringLiteral("请选择服务与时长"));
    const auto rule = CompanionCatalog::pricingRule(ruleId);
    if (!rule)
        throw ApiError::notFound(QStringLiteral("服务规则不存在"));
    const qint64 version =
        wholeNumber(body, "expected_rule_version", 1, std::numeric_limits<qint64>::max(),
                    QStringLiteral("服务规则版本无效"));
    if (version != rule->version)
        throw versionConflict(QStringLiteral("服务规则已更新，请重新选择"));
    const qint64 offer = offerOf(body);
    requireBookable(*rule);
    const qint64 start = startOf(body);
    requireInWindow(*rule, start, m_now);
    requirePeople(body, rule->maxAdults, rule->maxChildren);
    QString couponId;
    const qint64 discount = discountOf(userId, body, rule->id, offer, &couponId);

    Json order = orderOf(*rule, start, body);
    order["source_kind"] = "catalogue";
    order["pricing_mode"] = "buyer_offer_v1";
    order["total_minor"] = offer;
    order["payable_minor"] = std::max<qint64>(0, offer - discount);
    // The service person gets the full offer here, without the eight-tenths share of quote, and a
    // coupon leaves it unchanged.
    order["provider_income_minor"] = offer;
    return store(userId, order, couponId);
}

// No catalogue product stands behind this quote, so the order is built by hand from the terms and
// the body instead of by orderOf. Coupons play no part: a coupon_id in the body is not read, and
// the amount to pay equals the offer.
OrderedJson CompanionQuotes::directDemandQuote(qint64 userId, const Json &body)
{
    const CompanionDirectDemandTerms terms = m_catalog.directDemandTerms();
    const QString type = text(body, "service_type", QStringLiteral("请选择服务类型"));
    // Points into the local terms, which live until the end of the method.
    const CompanionDirectDemandServiceRecord *service = nullptr;
    for (const CompanionDirectDemandServiceRecord &offered : terms.services)
        if (offered.serviceType == type)
            service = &offered;
    if (!service)
        throw invalid(QStringLiteral("该服务类型暂未开放，请重新选择"));
    const QString location =
        text(body, "location_name", QStringLiteral("请填写服务地点")).trimmed();
    if (location.isEmpty() || location.size() > kMaxLocation)
        throw invalid(QStringLiteral("请填写服务地点"));
    const qint64 minutes =
        wholeNumber(body, "duration_minutes", terms.minDurationMinutes, terms.maxDurationMinutes,
                    QStringLiteral("服务时长需在 %1 至 %2 分钟之间")
                        .arg(terms.minDurationMinutes)
                        .arg(terms.maxDurationMinutes));
    const qint64 start = startOf(body);
    requireDirectDemandTime(start, m_now);
    requirePeople(body, terms.maxAdults, terms.maxChildren);
    const qint64 offer = offerOf(body);
    const qint64 version = wholeNumber(body, "terms_version", 1, std::numeric_limits<qint64>::max(),
                                       QStringLiteral("服务规则版本无效"));
    if (version != terms.termsVersion)
        throw versionConflict(QStringLiteral("服务规则已更新，请重新阅读并确认"));

    Json order = Json::object();
    // revise reads this value to pick the direct demand time rule instead of the stored lead time.
    order["source_kind"] = "direct_demand_v1";
    order["pricing_mode"] = "direct_offer_v1";
    order["service_type"] = toStdString(service->serviceType);
    order["service_label"] = toStdString(service->serviceLabel);
    order["location_name"] = toStdString(location);
    order["timezone"] = "Asia/Shanghai";
    order["workflow"] = "scheduled_service_v1";
    order["product_title"] = toStdString(service->serviceLabel);
    order["product_id"] = "";
    order["start_at"] = start;
    order["end_at"] = start + minutes * kMinute;
    order["adults"] = body.at("adults");
    order["children"] = body.at("children");
    order["total_minor"] = offer;
    order["payable_minor"] = offer;
    order["provider_income_minor"] = offer;
    order["duration_minutes"] = minutes;
    order["max_adults"] = terms.maxAdults;
    order["max_children"] = terms.maxChildren;
    // Twelve hours, stored as 720 minutes.
    order["advance_minutes"] = kDirectDemandLead / kMinute;
    order["rules"] = toStdString(terms.rules);
    order["terms_version"] = terms.termsVersion;
    return store(userId, order, {});
}

// The checks come first and the writes last, so a bad contact field leaves the quote and its
// coupon unused. Price, time and people come from the stored quote; the body adds only the contact
// and the notes.
OrderedJson CompanionQuotes::createBooking(qint64 userId, const Json &body)
{
    const Json quote = usableQuote(userId, body);
    const QString name =
        trimmedText(body, "contact_name", kMaxContactName, QStringLiteral("请填写联系姓名"));
    if (name.isEmpty())
        throw invalid(QStringLiteral("请填写联系姓名"));
    // Eleven digits starting with 1, without a country code, spaces or dashes.
    static const QRegularExpression phonePattern(QStringLiteral("^1\\d{10}$"));
    const QString phone = text(body, "contact_phone", QStringLiteral("请填写有效手机号")).trimmed();
    if (!phonePattern.match(phone).hasMatch())
        throw invalid(QStringLiteral("请填写有效手机号"));
    const QString notes =
        trimmedText(body, "notes", kMaxNotes, QStringLiteral("需求备注最多 1000 字"));

    Json order = quote.at("order");
    order["contact_name"] = toStdString(name);
    order["contact_phone"] = toStdString(phone);
    order["notes"] = toStdString(notes);
    const OrderedJson booking = m_machine.createOrder(order, userId);
    // The machine answers with the id as a string, while booking_id is an integer column.
    const qint64 bookingId = QString::fromStdString(booking["id"].get<std::string>()).toLongLong();
    const QString couponId = toQString(quote.value("coupon_id", std::string()));
    if (!couponId.isEmpty())
        CompanionBenefits(m_world.db()).setCouponStatus(userId, couponId, QStringLiteral("used"));
    markUsed(quote.at("id").get<qint64>(), bookingId);
    return booking;
}

// The quote is checked before the version and status of the old order, so an unusable quote is
// reported first. The old order is closed and committed, and only then is the new one created.
OrderedJson CompanionQuotes::requote(qint64 bookingId, qint64 userId, const Json &body)
{
    Json old = m_machine.buyersOrder(bookingId, userId);
    const Json quote = usableQuote(userId, body);
    const qint64 expected =
        wholeNumber(body, "expected_version", 0, std::numeric_limits<qint64>::max(),
                    QStringLiteral("缺少订单版本"));
    // A buyer acting on an outdated view is refused. An order without a version counts as 0, which
    // is why 0 is an allowed value above.
    if (expected != old.value("version", qint64(0)))
        throw companionStale();
    const QString status = toQString(old.value("status", std::string()));
    if (status != QLatin1String("MATCHING") && status != QLatin1String("AWAITING_PAYMENT"))
        throw stateConflict(QStringLiteral("当前状态不能重新预约"));

    old["status"] = "CLOSED";
    old["status_reason"] = "已按新报价重新预约，原预约关闭";
    old["hold_expires_at"] = nullptr;
    // Attempts still open are closed along with the order, so none stays pending on it. Attempts
    // in another state keep their status and time.
    for (Json &attempt : old["payment_attempts"]) {
        const QString state = toQString(attempt.value("status", std::string()));
        if (state == QLatin1String("CREATED") || state == QLatin1String("PENDING") ||
            state == QLatin1String("UNKNOWN")) {
            attempt["status"] = "CLOSED";
            attempt["updated_at"] = m_now;
        }
    }
    m_machine.commitAsBuyer(old, CompanionEvent::Requoted,
                            QStringLiteral("已按新报价重新预约，原预约关闭"));

    // The contact is taken from the closed order, not from the body, and a key missing there
    // becomes an empty string.
    Json order = quote.at("order");
    for (const char *key : {"contact_name", "contact_phone", "notes"})
        order[key] = old.value(key, std::string());
    const OrderedJson booking = m_machine.createOrder(order, userId);
    const qint64 newId = QString::fromStdString(booking["id"].get<std::string>()).toLongLong();
    const QString couponId = toQString(quote.value("coupon_id", std::string()));
    if (!couponId.isEmpty())
        CompanionBenefits(m_world.db()).setCouponStatus(userId, couponId, QStringLiteral("used"));
    markUsed(quote.at("id").get<qint64>(), newId);
    return booking;
}

// Price, place and duration stay as they were; the new times and numbers of people are held
// against the limits stored in the order itself.
OrderedJson CompanionQuotes::revise(qint64 bookingId, qint64 userId, const Json &body)
{
    Json order = m_machine.buyersOrder(bookingId, userId);
    const qint64 expected =
        wholeNumber(body, "expected_version", 0, std::numeric_limits<qint64>::max(),
                    QStringLiteral("缺少订单版本"));
    if (expected != order.value("version", qint64(0)))
        throw companionStale();
    if (order.value("status", std::string()) != "MATCHING")
        throw stateConflict(QStringLiteral("仅等待接单的预约可以修改"));
    const qint64 start = startOf(body);
    if (order.value("source_kind", std::string()) == "direct_demand_v1")
        requireDirectDemandTime(start, m_now);
    else if (start < m_now + order.value("advance_minutes", qint64(0)) * kMinute)
        throw invalid(QStringLiteral("所选时间已不可预约，请重新选择出行时间"));
    requirePeople(body, int(order.value("max_adults", qint64(0))),
                  int(order.value("max_children", qint64(0))));
    const QString notes =
        trimmedText(body, "notes", kMaxNotes, QStringLiteral("需求备注最多 1000 字"));

    order["start_at"] = start;
    // The end is derived again from the stored duration, so moving the start to 10:00 with 360
    // minutes gives 16:00.
    order["end_at"] = start + order.value("duration_minutes", qint64(0)) * kMinute;
    order["adults"] = body.at("adults");
    order["children"] = body.at("children");
    order["notes"] = toStdString(notes);
    return m_machine.commitAsBuyer(order, CompanionEvent::DemandRevised);
}

// The row is written without a booking_id, which is what marks it as unused. The order document
// stays on the server, and the answer carries only the id, amounts, coupon and expiry.
OrderedJson CompanionQuotes::store(qint64 userId, const Json &order, const QString &couponId)
{
    const qint64 expires = m_now + m_catalog.quoteLifeMillis();
    Json document = Json::object();
    document["order"] = order;
    document["coupon_id"] = toStdString(couponId);
    document["created_at"] = m_now;
    m_world.db()
        .prepare("INSERT INTO companion_quotes (user_id, expires_at, document) VALUES (?1, ?2, ?3)")
        .bindAll(userId, expires, QString::fromUtf8(toJsonBytes(document)))
        .run();
    const qint64 id = m_world.db().lastInsertId();

    OrderedJson json = OrderedJson::object();
    json["id"] = toStdString(kQuotePrefix + QString::number(id));
    json["total_minor"] = order.at("total_minor").get<qint64>();
    json["payable_minor"] = order.at("payable_minor").get<qint64>();
    // Derived from the two amounts and not from the coupon, so it shows what was really taken off:
    // 8000 off a total of 5000 gives a payable amount of 0 and a discount of 5000.
    json["discount_minor"] =
        order.at("total_minor").get<qint64>() - order.at("payable_minor").get<qint64>();
    json["coupon_id"] = couponId.isEmpty() ? OrderedJson() : OrderedJson(toStdString(couponId));
    json["expires_at"] = isoUtc(expires);
    return json;
}

// The caller's quote named by `quote_id`, still valid, never used.
Json CompanionQuotes::usableQuote(qint64 userId, const Json &body)
{
    const qint64 id = quoteIdOf(text(body, "quote_id", QStringLiteral("请先核算费用")));
    auto row = m_world.db().prepare(
        "SELECT expires_at, booking_id, document FROM companion_quotes WHERE id = ?1 "
        "AND user_id = ?2");
    // Filtering by user as well makes another account's quote look the same as one that does not
    // exist.
    row.bindAll(id, userId);
    if (!row.next())
        throw ApiError::notFound(QStringLiteral("报价不存在，请重新核算费用"));
    if (!row.isNull(1))
        throw stateConflict(QStringLiteral("该报价已用于预约，请重新核算费用"));
    // A quote is already expired at the exact moment of expires_at.
    if (row.integer(0) <= m_now)
        throw stateConflict(QStringLiteral("报价已过期，请重新核算并确认费用"));
    Json quote = parseJson(row.text(2).toUtf8());
    // The id is not part of the stored document; it is added as a number for the later markUsed
    // call.
    quote["id"] = id;
    // A coupon spent elsewhere since the quote no longer counts.
    const QString couponId = toQString(quote.value("coupon_id", std::string()));
    if (!couponId.isEmpty()) {
        // Quoting does not reserve a coupon, so two quotes may count the same one. The first
        // booking marks it used, and the second quote then fails here.
        const auto coupon = CompanionBenefits(m_world.db()).coupon(userId, couponId);
        if (!coupon || coupon->status != QLatin1String("available"))
            throw stateConflict(QStringLiteral("优惠券已使用，请重新核算费用"));
    }
    return quote;
}

// Returns 0 and leaves couponId untouched when no coupon is sent, so the caller's empty string
// means "none". A coupon that was sent but cannot be used is an error, never a silent full price.
// The output is set only after the checks have passed.
qint64 CompanionQuotes::discountOf(qint64 userId, const Json &body, const QString &productId,
                                   qint64 total, QString *couponId) const
{
    const Json *sent = member(body, "coupon_id");
    if (!sent)
        return 0;
    if (!sent->is_string() || sent->get<std::string>().empty())
        throw invalid(QStringLiteral("优惠券不可用"));
    const QString id = toQString(sent->get<std::string>());
    const auto coupon = CompanionBenefits(m_world.db()).coupon(userId, id);
    if (!coupon)
        throw invalid(QStringLiteral("优惠券不可用"));
    if (const auto refusal = CompanionBenefits::refusal(*coupon, productId, total, m_now))
        throw invalid(*refusal);
    *couponId = id;
    return CompanionBenefits::discountFor(*coupon, total);
}

// Setting booking_id is what makes usableQuote refuse the quote from then on.
void CompanionQuotes::markUsed(qint64 quoteId, qint64 bookingId)
{
    m_world.db()
        .prepare("UPDATE companion_quotes SET booking_id = ?1 WHERE id = ?2")
        .bindAll(bookingId, quoteId)
        .run();
}

} // namespace orvat::standin

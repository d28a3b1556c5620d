/*
 * Serves the marketplace's offer from two sources: product and pricing-rule lists fixed in code,
 * and a name/value table holding the few integers that can change at run time. The lists are built
 * on first use and shared by all instances, so looking up a product needs no database.
 * Direct-demand terms are put together again on each call from fixed limits and two settings, so a
 * changed setting shows in the next answer. A setting without a row falls back to a default given
 * by its reader, which lets an empty table work without seeding. The constructor creates the table
 * that both setting helpers rely on.
 */
#include "companion_catalog.h"

#include "world/database.h"
#include "account/user_json.h"

namespace orvat::standin {

namespace {

// The LL suffix keeps the arithmetic in 64 bits. One day is 86,400,000 ms, but the 60 days below
// come to 5,184,000,000 ms, more than a 32-bit int can hold.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
constexpr qint64 kAdmissionAhead = 60 * kDay;

// The primary key on `name` is what lets setSetting() replace a value instead of adding a second
// row. IF NOT EXISTS keeps the stored values when a catalogue is opened on a database that already
// has the table.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_catalog_settings (
    name TEXT PRIMARY KEY,
    value INTEGER NOT NULL
);
)sql";

const QString kScheduled = QStringLiteral("scheduled_service_v1");
const QString kShanghai = QStringLiteral("Asia/Shanghai");

const QString kDisneyRules = QStringLiteral(
    "服务开始前 24 小时可免费取消；服务开始后需接单人员同意才能取消，按实际服务时长收费。");
const QString kWalkRules =
    QStringLiteral("服务开始前 12 小时可免费取消；遇恶劣天气可协商改期，雨具请自备。");
const QString kMuseumRules = QStringLiteral(
    "门票由购买人自行预约；服务开始前 12 小时可免费取消，迟到超过 30 分钟视为已开始服务。");

// Fills the fields that records share and leaves `version` at its default of 1; entries that
// differ are adjusted by the caller afterwards. The five numbers convert to each other silently,
// so their order matters: p-101 passes 480 minutes, a price of 68000, 4 adults, 2 children and
// 1440 minutes of advance notice.
CompanionProductRecord record(const char *id, const char *type, const char *label,
                              const char *location, const char *title, const char *description,
                              int minutes, qint64 price, int adults, int children, int advance,
                              const QString &rules)
{
    CompanionProductRecord p;
    p.id = QString::fromLatin1(id);
    p.serviceType = QString::fromLatin1(type);
    // Labels hold Chinese text and must be read as UTF-8; fromLatin1, enough for the ASCII ids,
    // would turn each byte into a character of its own.
    p.serviceLabel = QString::fromUtf8(label);
    p.locationName = QString::fromUtf8(location);
    p.timezone = kShanghai;
    p.workflow = kScheduled;
    p.title = QString::fromUtf8(title);
    p.description = QString::fromUtf8(description);
    p.durationMinutes = minutes;
    p.priceMinor = price;
    p.maxAdults = adults;
    p.maxChildren = children;
    p.advanceMinutes = advance;
    // A span is stored, not an instant, because the record is built once and then kept for the
    // life of the process; productJson() adds it to the time of reading.
    p.admissionAheadMillis = kAdmissionAhead;
    p.rules = rules;
    return p;
}

QList<CompanionProductRecord> makeProducts()
{
    QList<CompanionProductRecord> all;
    all << record("p-101", "shanghai_disney", "上海迪士尼乐园", "上海迪士尼度假区",
                  "迪士尼乐园一日同游",
                  "从入园到烟花全程陪同，熟悉排队策略、快速通行和拍照机位，适合第一次去的家庭。",
                  480, 68000, 4, 2, 1440, kDisneyRules);
    all << record("p-102", "shanghai_disney", "上海迪士尼乐园", "上海迪士尼度假区",
                  "迪士尼夜场烟花陪同", "傍晚入园，安排晚间巡游和烟花的观看位置。", 240, 32000, 4,
                  2, 720, kDisneyRules);
    all << record("p-201", "city_walk", "城市漫步陪同", "外滩与南京东路", "外滩城市漫步",
                  "沿外滩万国建筑群慢慢走，讲讲老上海的故事，顺路尝几家本地小吃。", 180, 18000, 6,
                  3, 120, kWalkRules);
    all << record("p-301", "museum_visit", "博物馆讲解陪同", "上海博物馆东馆", "上海博物馆讲解陪同",
                  "青铜、书画和陶瓷三条主线，按同行人的兴趣安排讲解。", 240, 26000, 5, 2, 240,
                  kMuseumRules);
    CompanionProductRecord custom =
        record("p-401", "custom_trip", "定制行程", "长三角周边", "私人定制长途行程",
               "跨城的多日行程，由平台顾问另行沟通安排。", 600, 150000, 4, 2, 2880, kWalkRules);
    // Replaces the workflow set by record(), making this the one product outside the scheduled
    // workflow.
    custom.workflow = QStringLiteral("guided_tour_v2");
    all << custom;
    CompanionProductRecord tokyo =
        record("p-501", "city_walk", "城市漫步陪同", "东京浅草", "东京浅草城市漫步",
               "浅草寺到隅田川沿岸的半日漫步，当地时间安排。", 180, 30000, 4, 2, 120, kWalkRules);
    // Replaces the Shanghai zone set by record(), so the client receives the zone of the place
    // where this service happens.
    tokyo.timezone = QStringLiteral("Asia/Tokyo");
    all << tokyo;
    return all;
}

QList<CompanionProductRecord> makeRules()
{
    QList<CompanionProductRecord> all;
    CompanionProductRecord disney = record(
        "r-101", "shanghai_disney", "上海迪士尼乐园", "上海迪士尼度假区", "迪士尼自主报价一日同游",
        "按您的出价发布需求，接单人员认可后确认。", 480, 60000, 4, 2, 1440, kDisneyRules);
    // Pricing rules carry versions above the default 1, so a caller that assumes version 1 for
    // them names the wrong one.
    disney.version = 3;
    CompanionProductRecord walk =
        record("r-201", "city_walk", "城市漫步陪同", "上海市区", "城市漫步自主报价",
               "半天市区漫步，价格由您决定。", 180, 15000, 6, 3, 240, kWalkRules);
    walk.version = 2;
    all << disney << walk;
    return all;
}

// Scans in list order and returns a copy, so callers can't alter the shared list. With a duplicate
// id the first entry would win; an unknown id gives nullopt, not an error.
std::optional<CompanionProductRecord> findIn(const QList<CompanionProductRecord> &list,
                                             const QString &id)
{
    for (const CompanionProductRecord &item : list)
        if (item.id == id)
            return item;
    return std::nullopt;
}

} // namespace

CompanionCatalog::CompanionCatalog(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

const QList<CompanionProductRecord> &CompanionCatalog::products()
{
    // Built on the first call, and the returned reference stays valid until the process ends.
    // Building it late also matters because makeProducts() reads the file-level strings above,
    // which must have been initialised by then.
    static const QList<CompanionProductRecord> all = makeProducts();
    return all;
}

const QList<CompanionProductRecord> &CompanionCatalog::pricingRules()
{
    static const QList<CompanionProductRecord> all = makeRules();
    return all;
}

std::optional<CompanionProductRecord> CompanionCatalog::product(const QString &id)
{
    return findIn(products(), id);
}

std::optional<CompanionProductRecord> CompanionCatalog::pricingRule(const QString &id)
{
    return findIn(pricingRules(), id);
}

CompanionDirectDemandTerms CompanionCatalog::directDemandTerms() const
{
    CompanionDirectDemandTerms terms;
    terms.services << CompanionDirectDemandServiceRecord{
        QStringLiteral("city_walk"), QStringLiteral("城市漫步陪同"), QStringLiteral("上海市区")};
    // Any value above 1 opens the second service: 2 and 5 both give two, while 1, 0 or a negative
    // number leaves only the city walk, which can't be closed.
    if (setting("direct_demand_services", 2) > 1)
        terms.services << CompanionDirectDemandServiceRecord{QStringLiteral("shanghai_disney"),
                                                             QStringLiteral("上海迪士尼乐园"),
                                                             QStringLiteral("上海迪士尼度假区")};
    terms.minDurationMinutes = 60;
    terms.maxDurationMinutes = 720;
    terms.maxAdults = 6;
    terms.maxChildren = 4;
    terms.termsVersion = setting("terms_version", 1);
    terms.rules = QStringLiteral("报价全额计入工作人员报酬。服务开始前 12 "
                                 "小时可免费取消；确认人员后再付款，付款后按退改规则处理。");
    return terms;
}

qint64 CompanionCatalog::quoteLifeMillis() const
{
    return setting("quote_life_ms", kDefaultQuoteLifeMillis);
}

void CompanionCatalog::setQuoteLifeMillis(qint64 millis)
{
    setSetting("quote_life_ms", millis);
}

void CompanionCatalog::setDirectDemandServices(int count)
{
    setSetting("direct_demand_services", count);
}

void CompanionCatalog::setTermsVersion(qint64 version)
{
    setSetting("terms_version", version);
}

OrderedJson CompanionCatalog::productJson(const CompanionProductRecord &product, qint64 now)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = toStdString(product.id);
    json["service_type"] = toStdString(product.serviceType);
    json["service_label"] = toStdString(product.serviceLabel);
    json["location_name"] = toStdString(product.locationName);
    json["timezone"] = toStdString(product.timezone);
    // Plain http is all the stand-in serves, and the client paints its own art for that.
    json["cover_image_url"] = "";
    json["workflow"] = toStdString(product.workflow);
    json["version"] = product.version;
    json["status"] = "active";
    json["title"] = toStdString(product.title);
    json["description"] = toStdString(product.description);
    json["duration_minutes"] = product.durationMinutes;
    json["price_minor"] = product.priceMinor;
    json["max_adults"] = product.maxAdults;
    json["max_children"] = product.maxChildren;
    json["advance_minutes"] = product.advanceMinutes;
    // Moves with each read: a product read on 2 March shows 1 May at the same UTC time, 60 days
    // on.
    json["admission_verified_until"] = isoUtc(now + product.admissionAheadMillis);
    json["rules"] = toStdString(product.rules);
    return json;
}

OrderedJson CompanionCatalog::directDemandOptionsJson() const
{
    const CompanionDirectDemandTerms terms = directDemandTerms();
    OrderedJson items = OrderedJson::array();
    for (const CompanionDirectDemandServiceRecord &service : terms.services) {
        OrderedJson item = OrderedJson::object();
        item["service_type"] = toStdString(service.serviceType);
        item["service_label"] = toStdString(service.serviceLabel);
        item["location_name"] = toStdString(service.locationName);
        // The service record has no zone of its own, so each item gets the Shanghai one.
        item["timezone"] = toStdString(kShanghai);
        items.push_back(item);
    }
    OrderedJson json = OrderedJson::object();
    json["items"] = items;
    // The whole list goes out in one page, so there is never a cursor to follow.
    json["next_cursor"] = nullptr;
    json["min_duration_minutes"] = terms.minDurationMinutes;
    json["max_duration_minutes"] = terms.maxDurationMinutes;
    json["max_adults"] = terms.maxAdults;
    json["max_children"] = terms.maxChildren;
    json["terms_version"] = terms.termsVersion;
    json["rules"] = toStdString(terms.rules);
    return json;
}

qint64 CompanionCatalog::setting(const char *name, qint64 fallback) const
{
    auto row = m_db.prepare("SELECT value FROM companion_catalog_settings WHERE name = ?1");
    row.bindAll(QString::fromLatin1(name));
    // Only a missing row gives the fallback; a stored 0 is returned as 0.
    return row.next() ? row.integer(0) : fallback;
}

void CompanionCatalog::setSetting(const char *name, qint64 value)
{
    // Works whether or not the setting has a row, and setting it again leaves a single row with
    // the latest value.
    m_db.prepare("INSERT OR REPLACE INTO companion_catalog_settings (name, value) VALUES (?1, ?2)")
        .bindAll(QString::fromLatin1(name), value)
        .run();
}

} // namespace orvat::standin

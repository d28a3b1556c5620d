/*
 * Keeps invite campaigns, codes, invitations and appeals in four SQLite tables. A code ties an
 * account to a campaign; bind turns a code into an invitation that carries its own copy of the
 * reward, and the invitation lists, the pending total and the appeals read from there. Nothing
 * here updates an invitation or an appeal once it is inserted. Times are epoch milliseconds passed
 * in by the caller and leave as UTC text.
 */
#include "companion_wallet.h"

#include "companion_withdrawals.h"
#include "world/database.h"
#include "http/api_error.h"
#include "world/world.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUuid>

namespace orvat::standin {

namespace {

// Runs at each construction, hence IF NOT EXISTS; a table that already exists is not altered by an
// edit here. The position columns record insertion order for sorting. The UNIQUE installation_id
// backs the rule of one invitation per installation, and invitee_id and first_open_at may be null
// because saveInvitation does not set them.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_invite_campaigns (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    rules TEXT NOT NULL,
    reward_minor INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_invite_codes (
    code TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL,
    campaign_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_invitations (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    inviter_id INTEGER NOT NULL,
    invitee_id INTEGER,
    campaign_id TEXT NOT NULL,
    status TEXT NOT NULL,
    reward_minor INTEGER NOT NULL,
    reason TEXT NOT NULL,
    installation_id TEXT NOT NULL UNIQUE,
    first_open_at INTEGER,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_benefit_appeals (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL,
    resource_type TEXT NOT NULL,
    resource_id TEXT NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL,
    resolution TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
)sql";

// The 64-bit type matters: 30 days is 2,592,000,000 ms, more than a 32-bit int holds.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
constexpr qint64 kCodeLifetime = 30 * kDay;

QString isoText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// The prefix shows the kind of record: "inv-" or "apl-" followed by a 36-character UUID.
QString newId(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Eight characters without the easily confused 0/O and 1/I.
QString newCode()
{
    // 32 characters, so eight of them give 32^8, about 1.1 trillion codes. Capitals only, which is
    // what bind's toUpper relies on; a lower-case letter added here would yield codes that can't
    // be matched.
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString code;
    for (int i = 0; i < 8; ++i)
        code.append(alphabet.at(int(QRandomGenerator::global()->bounded(alphabet.size()))));
    return code;
}

} // namespace

CompanionWallet::CompanionWallet(Database &db)
    : m_db(db)
{
    // The tables must exist before another method prepares a statement on them.
    m_db.exec(kSchema);
}

// The first save of an id wins: a later call with the same id changes neither the texts, the
// reward nor the expiry.
void CompanionWallet::saveCampaign(const QString &id, const QString &title, const QString &rules,
                                   qint64 rewardMinor, qint64 expiresAt)
{
    m_db.prepare("INSERT OR IGNORE INTO companion_invite_campaigns "
                 "(id, title, rules, reward_minor, expires_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(id, title, rules, rewardMinor, expiresAt)
        .run();
}

QList<OrderedJson> CompanionWallet::campaigns(qint64 now) const
{
    // A campaign that expires exactly now is left out. The filter is what lets each row below
    // carry the fixed status "active".
    auto row = m_db.prepare("SELECT id, title, rules, reward_minor, expires_at FROM "
                            "companion_invite_campaigns WHERE expires_at > ?1 ORDER BY position");
    row.bindAll(now);
    QList<OrderedJson> all;
    while (row.next()) {
        OrderedJson json = OrderedJson::object();
        json["id"] = row.text(0);
        json["title"] = row.text(1);
        json["status"] = "active";
        json["rules"] = row.text(2);
        json["reward_minor"] = row.integer(3);
        json["expires_at"] = isoText(row.integer(4));
        all.append(json);
    }
    return all;
}

// Each call adds a code; earlier codes of the same user stay usable until their own expiry.
OrderedJson CompanionWallet::createCode(qint64 userId, const QString &campaignId, qint64 now)
{
    auto campaign = m_db.prepare("SELECT rules, expires_at FROM companion_invite_campaigns "
                                 "WHERE id = ?1 AND expires_at > ?2");
    campaign.bindAll(campaignId, now);
    if (!campaign.next())
        throw ApiError::notFound(QStringLiteral("邀请活动不存在或已结束"));
    const QString rules = campaign.text(0);
    // A code never outlives its campaign: with 90 days left it lasts 30, with 10 days left it
    // lasts 10. bind depends on this, as it checks the code's expiry and not the campaign's.
    const qint64 expiresAt = std::min(campaign.integer(1), now + kCodeLifetime);
    QString code = newCode();
    // Draws again until the code is free. Lapsed codes count as taken too, since the code is the
    // table's primary key and old rows stay.
    for (;;) {
        auto taken = m_db.prepare("SELECT 1 FROM companion_invite_codes WHERE code = ?1");
        taken.bindAll(code);
        if (!taken.next())
            break;
        code = newCode();
    }
    m_db.prepare("INSERT INTO companion_invite_codes (code, user_id, campaign_id, created_at, "
                 "expires_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bindAll(code, userId, campaignId, now, expiresAt)
        .run();
    OrderedJson json = OrderedJson::object();
    json["code"] = code;
    json["rules"] = rules;
    json["expires_at"] = isoText(expiresAt);
    return json;
}

QList<OrderedJson> CompanionWallet::invitations(qint64 userId) const
{
    // Newest means inserted last, not the latest created_at, so rows saved with back-dated times
    // keep their insertion order.
    auto row = m_db.prepare("SELECT id, status, reward_minor, reason, created_at FROM "
                            "companion_invitations WHERE inviter_id = ?1 ORDER BY position DESC");
    row.bindAll(userId);
    QList<OrderedJson> all;
    while (row.next()) {
        OrderedJson json = OrderedJson::object();
        json["id"] = row.text(0);
        json["status"] = row.text(1);
        json["reward_minor"] = row.integer(2);
        json["reason"] = row.text(3);
        json["created_at"] = isoText(row.integer(4));
        all.append(json);
    }
    return all;
}

// Stores an invitation as given, without bind's checks. A repeated id or installation is skipped
// silently and the existing row stays as it is.
void CompanionWallet::saveInvitation(const QString &id, qint64 inviterId, const QString &campaignId,
                                     const QString &status, qint64 rewardMinor,
                                     const QString &reason, const QString &installationId,
                                     qint64 createdAt)
{
    m_db.prepare("INSERT OR IGNORE INTO companion_invitations (id, inviter_id, campaign_id, "
                 "status, reward_minor, reason, installation_id, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bindAll(id, inviterId, campaignId, status, rewardMinor, reason, installationId, createdAt)
        .run();
}

void CompanionWallet::bind(qint64 userId, const QString &code, const QString &installationId,
                           qint64 firstOpenAt, qint64 now)
{
    // The join fetches the reward at the moment of binding. An unknown code and one past its
    // expiry both find no row and get the same error.
    auto found = m_db.prepare(
        "SELECT c.user_id, c.campaign_id, k.reward_minor FROM companion_invite_codes c "
        "JOIN companion_invite_campaigns k ON k.id = c.campaign_id "
        "WHERE c.code = ?1 AND c.expires_at > ?2");
    // Forgives stray spaces and lower case: " abcd2345 " is looked up as "ABCD2345".
    found.bindAll(code.trimmed().toUpper(), now);
    if (!found.next())
        throw ApiError(400, 40020, QStringLiteral("邀请码无效或已过期"));
    const qint64 inviterId = found.integer(0);
    const QString campaignId = found.text(1);
    const qint64 reward = found.integer(2);
    if (inviterId == userId)
        throw ApiError(400, 40021, QStringLiteral("不能填写自己的邀请码"));
    // Either match refuses: the same installation under another account, or the same account on
    // another installation. The table's constraint covers only the installation, so the rule of
    // one per invitee rests on this query. Rows with a null invitee never match on that side.
    auto bound = m_db.prepare(
        "SELECT 1 FROM companion_invitations WHERE installation_id = ?1 OR invitee_id = ?2");
    bound.bindAll(installationId, userId);
    if (bound.next())
        throw ApiError(409, 40922, QStringLiteral("已填写过邀请来源，不能重复填写"));
    // Enters as pending_review, so it counts in the inviter's pendingReward at once. The copied
    // reward stays fixed for this invitation.
    m_db.prepare("INSERT INTO companion_invitations (id, inviter_id, invitee_id, campaign_id, "
                 "status, reward_minor, reason, installation_id, first_open_at, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, 'pending_review', ?5, '', ?6, ?7, ?8)")
        .bindAll(newId("inv-"), inviterId, userId, campaignId, reward, installationId, firstOpenAt,
                 now)
        .run();
}

qint64 CompanionWallet::pendingReward(qint64 userId) const
{
    // SUM over no rows is NULL in SQL, which COALESCE turns into 0. With rewards of 2000 credited,
    // 2000 rejected and 3000 pending_review, the result is 3000.
    auto row = m_db.prepare("SELECT COALESCE(SUM(reward_minor), 0) FROM companion_invitations "
                            "WHERE inviter_id = ?1 AND status = 'pending_review'");
    row.bindAll(userId);
    return row.next() ? row.integer(0) : 0;
}

// Lists the user's appeals in every status, last inserted first.
QList<OrderedJson> CompanionWallet::appeals(qint64 userId) const
{
    auto row = m_db.prepare("SELECT id, status, reason, resolution, created_at, resource_type, "
                            "resource_id FROM companion_benefit_appeals WHERE user_id = ?1 "
                            "ORDER BY position DESC");
    row.bindAll(userId);
    QList<OrderedJson> all;
    while (row.next()) {
        OrderedJson json = OrderedJson::object();
        json["id"] = row.text(0);
        json["status"] = row.text(1);
        json["reason"] = row.text(2);
        json["resolution"] = row.text(3);
        json["created_at"] = isoText(row.integer(4));
        json["resource_type"] = row.text(5);
        json["resource_id"] = row.text(6);
        all.append(json);
    }
    return all;
}

// Covers withdrawals as well as invitations. Ownership is settled first, then whether an appeal is
// already open, and only then is a row written.
void CompanionWallet::appeal(qint64 userId, const QString &resourceType, const QString &resourceId,
                             const QString &reason, qint64 now)
{
    // Stays false for an unknown resource type, which therefore ends in the same 404 as a record
    // of someone else.
    bool owned = false;
    if (resourceType == QLatin1String("invitation")) {
        // The inviter owns the invitation; the invitee can't appeal it.
        auto own =
            m_db.prepare("SELECT 1 FROM companion_invitations WHERE id = ?1 AND inviter_id = ?2");
        own.bindAll(resourceId, userId);
        owned = own.next();
    } else if (resourceType == QLatin1String("withdrawal")) {
        // Building this object also creates the withdrawal tables if needed, so the lookup works
        // before any withdrawal was made. The lookup itself ignores the owner, hence the
        // comparison after it.
        const auto withdrawal = CompanionWithdrawals(m_db).withdrawal(resourceId);
        owned = withdrawal && withdrawal->userId == userId;
    }
    if (!owned)
        throw ApiError::notFound(QStringLiteral("没有可申诉的记录"));
    // These three statuses count as open. One that is "resolved" does not, so the same record can
    // be appealed again after that.
    auto open = m_db.prepare("SELECT 1 FROM companion_benefit_appeals WHERE user_id = ?1 AND "
                             "resource_type = ?2 AND resource_id = ?3 AND "
                             "status IN ('requested', 'processing', 'pending_review')");
    open.bindAll(userId, resourceType, resourceId);
    if (open.next())
        throw ApiError(409, 40923, QStringLiteral("该记录已有处理中的申诉"));
    saveAppeal(userId, resourceType, resourceId, QStringLiteral("pending_review"), reason, {}, now);
}

// Each call gets a fresh id and adds a row, so repeating it duplicates the appeal; appeal does the
// check for an open one before coming here.
void CompanionWallet::saveAppeal(qint64 userId, const QString &resourceType,
                                 const QString &resourceId, const QString &status,
                                 const QString &reason, const QString &resolution, qint64 createdAt)
{
    m_db.prepare("INSERT INTO companion_benefit_appeals (id, user_id, resource_type, "
                 "resource_id, status, reason, resolution, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)")
        .bindAll(newId("apl-"), userId, resourceType, resourceId, status, reason, resolution,
                 createdAt)
        .run();
}

void seedCompanionWallet(World &world, qint64 now)
{
    // Constructed first because it makes the tables that the query further down reads.
    CompanionWallet wallet(world.db());
    wallet.saveCampaign(QStringLiteral("camp-spring"), QStringLiteral("春季邀请季"),
                        QStringLiteral("新用户下载并首次打开后填写你的邀请码，经平台审核与复核后"
                                       "发放奖励；同一设备只计一次。"),
                        2000, now + 90 * kDay);
    wallet.saveCampaign(QStringLiteral("camp-walk"), QStringLiteral("城市漫步同行礼"),
                        QStringLiteral("活动期内邀请的新用户首次打开即计入，奖励不要求下单。"),
                        3000, now + 30 * kDay);
    // Without this account the campaigns are still in place, but no invitations or appeal are
    // added.
    const auto buyer = world.users.byPhone(QStringLiteral("13800000001"));
    if (!buyer)
        return;
    // The invitations would survive a repeat, as their ids are fixed and duplicates are ignored.
    // The appeal would not: its id is new each time, so without this check each run would add
    // another.
    auto seeded = world.db().prepare("SELECT 1 FROM companion_invitations WHERE id = 'inv-seed-1'");
    if (seeded.next())
        return;
    wallet.saveInvitation(QStringLiteral("inv-seed-1"), buyer->id, QStringLiteral("camp-spring"),
                          QStringLiteral("credited"), 2000, {}, QStringLiteral("seed-install-1"),
                          now - 20 * kDay);
    wallet.saveInvitation(QStringLiteral("inv-seed-2"), buyer->id, QStringLiteral("camp-spring"),
                          QStringLiteral("rejected"), 2000,
                          QStringLiteral("同一设备已参与过邀请活动"),
                          QStringLiteral("seed-install-2"), now - 12 * kDay);
    wallet.saveInvitation(QStringLiteral("inv-seed-3"), buyer->id, QStringLiteral("camp-walk"),
                          QStringLiteral("pending_review"), 3000, {},
                          QStringLiteral("seed-install-3"), now - 2 * kDay);
    wallet.saveAppeal(buyer->id, QStringLiteral("invitation"), QStringLiteral("inv-seed-2"),
                      QStringLiteral("resolved"), QStringLiteral("朋友是第一次安装"),
                      QStringLiteral("经复核，该设备此前已登记，维持原结论"), now - 10 * kDay);
}

} // namespace orvat::standin

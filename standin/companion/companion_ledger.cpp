/*
 * Keeps cash and points as signed rows and works out each balance by summing them, so no balance
 * is stored anywhere. A second table holds the figures the rows cannot give, together with a
 * version number per user. Adding a row ends in touch, which goes through saveAccount, so the
 * version rises for new rows and for changed figures alike. The seeding uses the same add and
 * saveAccount calls, and leaves alone users who have rows already.
 */
#include "companion_ledger.h"

#include "world/database.h"
#include "account/user_json.h"
#include "world/world.h"

#include <QUuid>
#include <initializer_list>
#include <optional>

namespace orvat::standin {

namespace {

// The position column settles the order of rows with the same time. The index on user and asset
// serves the balance and list queries, which filter on both.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_ledger (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL,
    asset TEXT NOT NULL,
    delta INTEGER NOT NULL,
    reason TEXT NOT NULL,
    event TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS companion_ledger_by_user ON companion_ledger (user_id, asset);
CREATE TABLE IF NOT EXISTS companion_ledger_accounts (
    user_id INTEGER PRIMARY KEY,
    version INTEGER NOT NULL,
    frozen_cash_minor INTEGER NOT NULL,
    cash_debt_minor INTEGER NOT NULL,
    frozen_points INTEGER NOT NULL,
    points_debt INTEGER NOT NULL,
    cash_channel_enabled INTEGER NOT NULL,
    withdrawal_restricted INTEGER NOT NULL
);
)sql";

// The LL suffix makes the products 64-bit, so spans of many days in milliseconds do not overflow
// an int.
constexpr qint64 kHour = 60LL * 60 * 1000;
constexpr qint64 kDay = 24 * kHour;

// Reads by position and depends on the column order of the SELECT in rows.
CompanionLedgerRow rowFrom(const Statement &row)
{
    CompanionLedgerRow r;
    r.id = row.text(0);
    r.userId = row.integer(1);
    r.asset = row.text(2);
    r.delta = row.integer(3);
    r.reason = row.text(4);
    r.event = row.text(5);
    r.createdAt = row.integer(6);
    return r;
}

} // namespace

CompanionLedger::CompanionLedger(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

CompanionLedgerRow CompanionLedger::add(qint64 userId, const QString &asset, qint64 delta,
                                        const QString &reason, qint64 now, const QString &event)
{
    CompanionLedgerRow row;
    // Takes the first 16 of the 32 hex digits of a random UUID; the UNIQUE column would refuse a
    // repeat.
    row.id = QStringLiteral("led-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    row.userId = userId;
    row.asset = asset;
    row.delta = delta;
    row.reason = reason;
    row.event = event;
    row.createdAt = now;
    m_db.prepare("INSERT INTO companion_ledger (id, user_id, asset, delta, reason, event, "
                 "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(row.id, userId, asset, delta, reason, event, now)
        .run();
    // The insert and this raise are separate statements with no transaction opened here, so a
    // caller that needs both or neither must wrap the call.
    touch(userId);
    return row;
}

qint64 CompanionLedger::balance(qint64 userId, const QString &asset) const
{
    // SUM over no rows is NULL, which COALESCE turns into 0. Rows of 18000, 26000, 2000 and -1000
    // fen give 45000, or ¥450.00.
    auto row = m_db.prepare("SELECT COALESCE(SUM(delta), 0) FROM companion_ledger "
                            "WHERE user_id = ?1 AND asset = ?2");
    row.bindAll(userId, asset);
    return row.next() ? row.integer(0) : 0;
}

QList<CompanionLedgerRow> CompanionLedger::rows(qint64 userId, const QString &asset) const
{
    // Rows may be added with past times, as the seeding does, so created_at leads and position
    // only breaks ties.
    auto row = m_db.prepare("SELECT id, user_id, asset, delta, reason, event, created_at "
                            "FROM companion_ledger WHERE user_id = ?1 AND asset = ?2 "
                            "ORDER BY created_at DESC, position DESC");
    row.bindAll(userId, asset);
    QList<CompanionLedgerRow> all;
    while (row.next())
        all.append(rowFrom(row));
    return all;
}

bool CompanionLedger::hasRows(qint64 userId) const
{
    // One row of either asset is enough, so an account with points but no cash counts as having
    // rows.
    auto row = m_db.prepare("SELECT 1 FROM companion_ledger WHERE user_id = ?1 LIMIT 1");
    row.bindAll(userId);
    return row.next();
}

bool CompanionLedger::hasEvent(qint64 userId, const QString &event, const QString &reason) const
{
    // Event and reason must both match exactly, while asset and amount are not compared. A caller
    // using this to credit once has to build the same reason text each time.
    auto row = m_db.prepare("SELECT 1 FROM companion_ledger WHERE user_id = ?1 AND event = ?2 "
                            "AND reason = ?3 LIMIT 1");
    row.bindAll(userId, event, reason);
    return row.next();
}

CompanionLedgerAccount CompanionLedger::account(qint64 userId) const
{
    auto row = m_db.prepare("SELECT version, frozen_cash_minor, cash_debt_minor, frozen_points, "
                            "points_debt, cash_channel_enabled, withdrawal_restricted "
                            "FROM companion_ledger_accounts WHERE user_id = ?1");
    row.bindAll(userId);
    // A user without a stored row gets the defaults, version 1 and a closed cash channel, and
    // nothing is written.
    CompanionLedgerAccount a;
    if (!row.next())
        return a;
    a.version = row.integer(0);
    a.frozenCashMinor = row.integer(1);
    a.cashDebtMinor = row.integer(2);
    a.frozenPoints = row.integer(3);
    a.pointsDebt = row.integer(4);
    a.cashChannelEnabled = row.integer(5) != 0;
    a.withdrawalRestricted = row.integer(6) != 0;
    return a;
}

void CompanionLedger::saveAccount(qint64 userId, const CompanionLedgerAccount &a)
{
    // Counts on from the stored version and ignores the one passed in, so an outdated copy cannot
    // set it back. The first save for a user writes 2, since the default is 1.
    const qint64 version = account(userId).version + 1;
    // One statement serves new and known users; `excluded` names the values that the insert tried
    // to write.
    m_db.prepare("INSERT INTO companion_ledger_accounts (user_id, version, frozen_cash_minor, "
                 "cash_debt_minor, frozen_points, points_debt, cash_channel_enabled, "
                 "withdrawal_restricted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                 "ON CONFLICT(user_id) DO UPDATE SET version = excluded.version, "
                 "frozen_cash_minor = excluded.frozen_cash_minor, "
                 "cash_debt_minor = excluded.cash_debt_minor, "
                 "frozen_points = excluded.frozen_points, points_debt = excluded.points_debt, "
                 "cash_channel_enabled = excluded.cash_channel_enabled, "
                 "withdrawal_restricted = excluded.withdrawal_restricted")
        .bindAll(userId, version, a.frozenCashMinor, a.cashDebtMinor, a.frozenPoints, a.pointsDebt,
                 qint64(a.cashChannelEnabled ? 1 : 0), qint64(a.withdrawalRestricted ? 1 : 0))
        .run();
}

void CompanionLedger::touch(qint64 userId)
{
    // Writes the figures back as they were, so only the version moves. A user without a row gets
    // one with the defaults.
    saveAccount(userId, account(userId));
}

OrderedJson CompanionLedger::rowJson(const CompanionLedgerRow &r)
{
    // An empty event goes out as null. The user id is left out.
    OrderedJson json = OrderedJson::object();
    json["id"] = toStdString(r.id);
    json["reason"] = toStdString(r.reason);
    json["delta"] = r.delta;
    json["asset"] = toStdString(r.asset);
    json["event"] = r.event.isEmpty() ? OrderedJson(nullptr) : OrderedJson(toStdString(r.event));
    json["created_at"] = isoUtc(r.createdAt);
    return json;
}

CompanionLedgerRow addCompanionPoints(Database &db, qint64 userId, qint64 delta,
                                      const QString &reason, qint64 now)
{
    // The sign of `delta` is the caller's to choose. No event is given, so the row's event shows
    // as null.
    return CompanionLedger(db).add(userId, QString::fromLatin1(kLedgerPoints), delta, reason, now);
}

void seedCompanionLedger(World &world, qint64 now)
{
    CompanionLedger ledger(world.db());
    struct Seed
    {
        const char *asset;
        qint64 delta;
        const char *reason;
        const char *event;
        qint64 ago;
    };
    // The account's id when its rows were made now.
    const auto seed = [&](const char *phone,
                          std::initializer_list<Seed> rows) -> std::optional<qint64> {
        // An unknown phone or an account with any row gives no id, which also skips the follow-up
        // that opens the cash channel.
        const auto user = world.users.byPhone(QString::fromLatin1(phone));
        if (!user || ledger.hasRows(user->id))
            return std::nullopt;
        // Each row passes through add and raises the version, so six rows take a new account from
        // 1 to 7. For the second account the points come to 2000 + 800 + 500 - 300 = 3000.
        for (const Seed &s : rows)
            ledger.add(user->id, QString::fromLatin1(s.asset), s.delta, QString::fromUtf8(s.reason),
                       now - s.ago, QString::fromLatin1(s.event));
        return user->id;
    };
    // ¥450.00 of income after a fee correction, and some points.
    const auto provider =
        seed("13800000004",
             {
                 {kLedgerCash, 18000, "服务收入 · 外滩城市漫步", "settlement_credited", 9 * kDay},
                 {kLedgerCash, 26000, "服务收入 · 博物馆讲解陪同", "settlement_credited", 5 * kDay},
                 {kLedgerCash, 2000, "邀请奖励", "invitation_credited", 3 * kDay},
                 {kLedgerCash, -1000, "平台服务费调整", "adjustment", 2 * kDay},
                 {kLedgerPoints, 600, "完成服务奖励", "", 5 * kDay},
                 {kLedgerPoints, 200, "好评奖励", "", 4 * kDay},
             });
    // Only once: what the control sets later stays.
    if (provider) {
        // Read back after the rows are in, so that saving changes the cash channel alone and keeps
        // the other figures.
        CompanionLedgerAccount account = ledger.account(*provider);
        account.cashChannelEnabled = true;
        ledger.saveAccount(*provider, account);
    }
    // The credited invitation reward and points enough for the mall.
    seed("13800000001",
         {
             {kLedgerCash, 2000, "邀请奖励 · 春季邀请季", "invitation_credited", 20 * kDay},
             {kLedgerPoints, 2000, "新用户注册奖励", "", 30 * kDay},
             {kLedgerPoints, 800, "完成订单奖励", "", 15 * kDay},
             {kLedgerPoints, 500, "邀请好友奖励", "", 20 * kDay - kHour},
             {kLedgerPoints, -300, "积分过期", "", 2 * kDay},
         });
}

} // namespace orvat::standin

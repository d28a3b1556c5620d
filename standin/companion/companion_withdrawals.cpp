/*
 * Handles payouts from the cash ledger: the accounts money can go to, the applications, and the
 * credit for finished orders. apply takes the amount out of the cash balance and adds it to the
 * account's frozen sum; settle later releases the frozen sum and, on failure, books the amount
 * back. The ledger and the withdrawal tables share one database, and ledger objects are made on it
 * as needed. creditCompanionSettlement is the way service income enters that same cash balance.
 */
#include "companion_withdrawals.h"

#include "companion_ledger.h"
#include "companion_machine.h"
#include "world/database.h"
#include "http/api_error.h"
#include "account/user_json.h"
#include "world/world.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

namespace orvat::standin {

namespace {

// The withdrawal keeps its own copy of the recipient's label, so relabelling the recipient later
// leaves past withdrawals as they were.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS companion_withdrawal_recipients (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL,
    status TEXT NOT NULL,
    label TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS companion_withdrawals (
    position INTEGER PRIMARY KEY AUTOINCREMENT,
    id TEXT NOT NULL UNIQUE,
    user_id INTEGER NOT NULL,
    amount_minor INTEGER NOT NULL,
    recipient_id TEXT NOT NULL,
    recipient_label TEXT NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    version INTEGER NOT NULL
);
)sql";

// The order here is the order of the indexes in withdrawalFrom; change both together.
constexpr const char *kColumns = "id, user_id, amount_minor, recipient_id, recipient_label, "
                                 "status, reason, created_at, version";

// 10000 minor units are 100 yuan, both the smallest amount and the step.
constexpr qint64 kStepMinor = 10000;

// Reads the current row, so next() must have returned true before the call.
CompanionWithdrawalRecord withdrawalFrom(const Statement &row)
{
    CompanionWithdrawalRecord w;
    w.id = row.text(0);
    w.userId = row.integer(1);
    w.amountMinor = row.integer(2);
    w.recipientId = row.text(3);
    w.recipientLabel = row.text(4);
    w.status = row.text(5);
    w.reason = row.text(6);
    w.createdAt = row.integer(7);
    w.version = row.integer(8);
    return w;
}

// Shifts the instant by eight hours and takes the date in UTC, so the host's time zone plays no
// part. 15:59 UTC becomes 23:59 on the same day, while 16:00 UTC is already midnight of the next.
QDate beijingDay(qint64 epochMillis)
{
    constexpr qint64 kBeijingOffset = 8LL * 60 * 60 * 1000;
    return QDateTime::fromMSecsSinceEpoch(epochMillis + kBeijingOffset, Qt::UTC).date();
}

ApiError refused(int code, const char *message)
{
    return ApiError(409, code, QString::fromUtf8(message));
}

} // namespace

CompanionWithdrawals::CompanionWithdrawals(Database &db)
    : m_db(db)
{
    m_db.exec(kSchema);
}

// Saving a known id updates its status and label; its owner and its place in the list stay.
void CompanionWithdrawals::saveRecipient(const CompanionRecipientRecord &r)
{
    m_db.prepare("INSERT INTO companion_withdrawal_recipients (id, user_id, status, label) "
                 "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(id) DO UPDATE SET "
                 "status = excluded.status, label = excluded.label")
        .bindAll(r.id, r.userId, r.status, r.label)
        .run();
}

// Returns unverified recipients too; apply checks the status itself.
QList<CompanionRecipientRecord> CompanionWithdrawals::recipients(qint64 userId) const
{
    auto row = m_db.prepare("SELECT id, user_id, status, label FROM "
                            "companion_withdrawal_recipients WHERE user_id = ?1 ORDER BY position");
    row.bindAll(userId);
    QList<CompanionRecipientRecord> all;
    while (row.next())
        all.append({row.text(0), row.integer(1), row.text(2), row.text(3)});
    return all;
}

QList<CompanionWithdrawalRecord> CompanionWithdrawals::withdrawals(qint64 userId) const
{
    // The position breaks ties between withdrawals with the same timestamp. The text is kept in a
    // named variable because constData points into it.
    const QByteArray sql = QByteArray("SELECT ") + kColumns +
                           " FROM companion_withdrawals WHERE user_id = ?1 "
                           "ORDER BY created_at DESC, position DESC";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(userId);
    QList<CompanionWithdrawalRecord> all;
    while (row.next())
        all.append(withdrawalFrom(row));
    return all;
}

// Finds a withdrawal whoever owns it, so a caller acting for a user has to compare userId.
std::optional<CompanionWithdrawalRecord> CompanionWithdrawals::withdrawal(const QString &id) const
{
    const QByteArray sql =
        QByteArray("SELECT ") + kColumns + " FROM companion_withdrawals WHERE id = ?1";
    auto row = m_db.prepare(sql.constData());
    row.bindAll(id);
    if (!row.next())
        return std::nullopt;
    return withdrawalFrom(row);
}

// Any withdrawal of the same Beijing day counts, whatever became of it: one that failed this
// morning still blocks another until midnight.
bool CompanionWithdrawals::usedToday(qint64 userId, qint64 now) const
{
    const QDate today = beijingDay(now);
    for (const CompanionWithdrawalRecord &w : withdrawals(userId)) {
        if (beijingDay(w.createdAt) == today)
            return true;
    }
    return false;
}

// The checks run in a fixed order and the first that fails decides the error. All of them come
// before the first write, so a refused application leaves no trace.
CompanionWithdrawalRecord CompanionWithdrawals::apply(qint64 userId, qint64 amountMinor,
                                                      const QString &recipientId,
                                                      qint64 expectedVersion, qint64 now)
{
    CompanionLedger ledger(m_db);
    CompanionLedgerAccount account = ledger.account(userId);
    // The version is the ledger account's, as the client last saw it; a mismatch means the client
    // decided on outdated figures.
    if (account.version != expectedVersion)
        throw companionStale();
    if (!account.cashChannelEnabled)
        throw ApiError(503, 50304, QStringLiteral("提现渠道暂不可用"));
    if (account.withdrawalRestricted)
        throw ApiError(403, 40341, QStringLiteral("提现资格受限，请联系平台处理"));
    if (account.cashDebtMinor > 0)
        throw refused(40931, "存在待抵扣款项，暂不可提现");
    if (usedToday(userId, now))
        throw refused(40932, "今日已申请提现，请明日再试");
    // 20000 passes and 25000 fails on the remainder. The lower bound is needed as well, because 0
    // and -10000 leave no remainder.
    if (amountMinor < kStepMinor || amountMinor % kStepMinor != 0)
        throw ApiError::invalidParameter(QStringLiteral("提现金额须为100元整数倍"));
    if (amountMinor > ledger.balance(userId, QString::fromLatin1(kLedgerCash)))
        throw refused(40933, "可提现余额不足");
    std::optional<CompanionRecipientRecord> recipient;
    // Searches the user's own recipients only, so an id belonging to someone else ends as not
    // found.
    for (const CompanionRecipientRecord &r : recipients(userId)) {
        if (r.id == recipientId)
            recipient = r;
    }
    if (!recipient)
        throw ApiError::notFound(QStringLiteral("收款账户不存在"));
    if (recipient->status != QLatin1String("verified"))
        throw refused(40934, "请选择已核验收款账户");

    CompanionWithdrawalRecord w;
    // The first 16 of the UUID's 32 hex digits, which with the prefix makes 19 characters.
    w.id = QStringLiteral("wd-") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    w.userId = userId;
    w.amountMinor = amountMinor;
    w.recipientId = recipient->id;
    w.recipientLabel = recipient->label;
    w.status = QStringLiteral("requested");
    w.reason = QStringLiteral("预计次日到账");
    w.createdAt = now;
    m_db.prepare("INSERT INTO companion_withdrawals (id, user_id, amount_minor, recipient_id, "
                 "recipient_label, status, reason, created_at, version) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
        .bindAll(w.id, userId, amountMinor, w.recipientId, w.recipientLabel, w.status, w.reason,
                 now, w.version)
        .run();
    // The amount leaves the cash balance now, not at payout, so it can't be spent twice. From a
    // balance of 50000, applying for 20000 leaves 30000, with 20000 more frozen.
    ledger.add(userId, QString::fromLatin1(kLedgerCash), -amountMinor,
               QStringLiteral("提现申请冻结"), now, QStringLiteral("withdrawal_frozen"));
    // Read again after the ledger entry, so that the save starts from the current account and not
    // from the copy loaded for the checks.
    account = ledger.account(userId);
    account.frozenCashMinor += amountMinor;
    ledger.saveAccount(userId, account);
    return w;
}

bool CompanionWithdrawals::settle(const QString &id, const QString &status, const QString &reason,
                                  qint64 now)
{
    const auto w = withdrawal(id);
    // Only a requested withdrawal can be settled. A repeated call returns false before touching
    // the ledger, so a failed payout is not refunded twice.
    if (!w || w->status != QLatin1String("requested"))
        return false;
    // A given reason is kept; an empty one gets a standard text, the failure wording for any
    // status other than "paid".
    const QString why = reason.isEmpty()
                            ? (status == QLatin1String("paid") ? QStringLiteral("已打款至收款账户")
                                                               : QStringLiteral("渠道打款失败"))
                            : reason;
    m_db.prepare("UPDATE companion_withdrawals SET status = ?2, reason = ?3, "
                 "version = version + 1 WHERE id = ?1")
        .bindAll(id, status, why)
        .run();
    CompanionLedger ledger(m_db);
    // Only a failure books money back; for a paid one the debit made by apply stands. After
    // applying for 20000 from 50000, failure restores 50000 and payment leaves 30000.
    if (status == QLatin1String("failed"))
        ledger.add(w->userId, QString::fromLatin1(kLedgerCash), w->amountMinor,
                   QStringLiteral("提现失败退回"), now, QStringLiteral("withdrawal_returned"));
    CompanionLedgerAccount account = ledger.account(w->userId);
    // The frozen sum falls on payment and failure alike and stops at 0: 15000 frozen less 20000
    // gives 0, not a negative sum.
    account.frozenCashMinor = std::max<qint64>(0, account.frozenCashMinor - w->amountMinor);
    ledger.saveAccount(w->userId, account);
    return true;
}

// The owner's id is left out of the answer.
OrderedJson CompanionWithdrawals::withdrawalJson(const CompanionWithdrawalRecord &w)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = toStdString(w.id);
    json["version"] = w.version;
    json["amount_minor"] = w.amountMinor;
    json["status"] = toStdString(w.status);
    json["recipient_id"] = toStdString(w.recipientId);
    json["recipient_label"] = toStdString(w.recipientLabel);
    json["reason"] = toStdString(w.reason);
    json["created_at"] = isoUtc(w.createdAt);
    return json;
}

OrderedJson CompanionWithdrawals::recipientJson(const CompanionRecipientRecord &r)
{
    OrderedJson json = OrderedJson::object();
    json["id"] = toStdString(r.id);
    json["status"] = toStdString(r.status);
    json["recipient_label"] = toStdString(r.label);
    return json;
}

// Credits the income to whoever the order names as provider at the time of the call. An order with
// no provider or without a positive whole-number income is passed over silently.
void creditCompanionSettlement(Database &db, const Json &booking, qint64 now)
{
    const auto provider = booking.find("provider_user_id");
    const auto income = booking.find("provider_income_minor");
    if (provider == booking.end() || !provider->is_number_integer() || income == booking.end() ||
        !income->is_number_integer() || income->get<qint64>() <= 0)
        return;
    const auto title = booking.find("product_title");
    const auto id = booking.find("id");
    // This text is also the key for the check below, with the order's id telling two orders of the
    // same title apart. Rewording it would make orders already credited look new, and they would
    // be paid again.
    const QString reason =
        QStringLiteral("服务收入 · %1（订单 %2）")
            .arg(title != booking.end() && title->is_string()
                     ? QString::fromStdString(title->get<std::string>())
                     : QStringLiteral("陪同服务"))
            .arg(id != booking.end() && id->is_number_integer() ? id->get<qint64>() : 0);
    CompanionLedger ledger(db);
    const QString event = QStringLiteral("settlement_credited");
    // Makes the credit happen once per order: the same event and reason for the same provider
    // means it is already booked.
    if (ledger.hasEvent(provider->get<qint64>(), event, reason))
        return;
    ledger.add(provider->get<qint64>(), QString::fromLatin1(kLedgerCash), income->get<qint64>(),
               reason, now, event);
}

// Can run repeatedly without adding rows, since the ids are fixed, but each run puts the listed
// statuses and labels back.
void seedCompanionWithdrawals(World &world)
{
    CompanionWithdrawals withdrawals(world.db());
    struct Seed
    {
        const char *phone;
        const char *id;
        const char *status;
        const char *label;
    };
    const Seed seeds[] = {
        {"13800000004", "rcp-4001", "verified", "招商银行储蓄卡 尾号6621"},
        {"13800000004", "rcp-4002", "pending_review", "支付宝 ***8821"},
        {"13800000001", "rcp-1001", "verified", "工商银行储蓄卡 尾号3018"},
        {"13800000001", "rcp-1002", "pending_review", "微信零钱 ***07"},
    };
    for (const Seed &s : seeds) {
        // A missing account skips its own entries and leaves the rest to be seeded.
        const auto user = world.users.byPhone(QString::fromLatin1(s.phone));
        if (!user)
            continue;
        // The labels hold Chinese text and need UTF-8; the other fields are plain ASCII, for which
        // Latin-1 is enough.
        withdrawals.saveRecipient({QString::fromLatin1(s.id), user->id,
                                   QString::fromLatin1(s.status), QString::fromUtf8(s.label)});
    }
}

} // namespace orvat::standin

/*
 * Two control routes act on companion money: one settles a withdrawal as paid or failed, the other
 * edits an account's ledger switches, debts and cash. Each does its work in one transaction and
 * builds its answer after the commit. A request that is refused on the way throws and never
 * reaches that commit.
 */
#include "companion_income_control.h"

#include "http/endpoint_context.h"
#include "http/json_body.h"
#include "companion/companion_ledger.h"
#include "companion/companion_withdrawals.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

// Nullopt means the key is absent, and the caller then keeps the stored value. A null is not a
// boolean, so it is refused rather than treated as absent.
std::optional<bool> flagOf(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end())
        return std::nullopt;
    if (!it->is_boolean())
        throw ApiError::invalidParameter(QStringLiteral("%1 无效").arg(QLatin1String(key)));
    return it->get<bool>();
}

// Follows the same rule for whole amounts: 5 passes, while 5.0, which is parsed as floating point,
// and "5" are refused.
std::optional<qint64> amountOf(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end())
        return std::nullopt;
    if (!it->is_number_integer())
        throw ApiError::invalidParameter(QStringLiteral("%1 无效").arg(QLatin1String(key)));
    return it->get<qint64>();
}

Reply settle(EndpointContext &m, const RouteContext &route)
{
    const Json body = jsonObjectBody(route.request);
    const auto status = body.find("status");
    // A missing or non-string status becomes an empty text, which the check below refuses with the
    // same error as an unknown word.
    const QString text = status != body.end() && status->is_string()
                             ? QString::fromStdString(status->get<std::string>())
                             : QString();
    if (text != QLatin1String("paid") && text != QLatin1String("failed"))
        throw ApiError::invalidParameter(QStringLiteral("status 无效"));
    const auto reason = body.find("reason");
    // The reason is optional and never fails the request: a non-string counts as empty, and a
    // longer text is cut to its first 200 UTF-16 units.
    const QString why = reason != body.end() && reason->is_string()
                            ? QString::fromStdString(reason->get<std::string>()).left(200)
                            : QString();
    Database::Transaction transaction(m.world.db());
    if (!CompanionWithdrawals(m.world.db()).settle(route.params.value(0), text, why, m.now()))
        throw ApiError::notFound(QStringLiteral("没有处理中的提现"));
    transaction.commit();
    OrderedJson data = OrderedJson::object();
    data["id"] = toStdString(route.params.value(0));
    data["status"] = toStdString(text);
    return Reply::data(data);
}

// Loads the account's figures, overwrites just those the body names and saves the whole record, so
// a key left out keeps its value.
Reply account(EndpointContext &m, const RouteContext &route)
{
    const auto user = m.world.users.byPhone(route.params.value(0));
    if (!user)
        throw ApiError::notFound(QStringLiteral("账号不存在"));
    const Json body = jsonObjectBody(route.request);
    Database::Transaction transaction(m.world.db());
    CompanionLedger ledger(m.world.db());
    CompanionLedgerAccount figures = ledger.account(user->id);
    if (const auto v = flagOf(body, "cash_channel_enabled"))
        figures.cashChannelEnabled = *v;
    if (const auto v = flagOf(body, "withdrawal_restricted"))
        figures.withdrawalRestricted = *v;
    // Debts have a floor of zero: -50 is stored as 0, not refused.
    if (const auto v = amountOf(body, "cash_debt_minor"))
        figures.cashDebtMinor = std::max<qint64>(0, *v);
    if (const auto v = amountOf(body, "points_debt"))
        figures.pointsDebt = std::max<qint64>(0, *v);
    ledger.saveAccount(user->id, figures);
    // Cash goes in as a ledger row instead of a figure. It isn't clamped, so a negative amount is
    // entered as it stands, and 0 adds no row. A wrong type is noticed only here, after
    // saveAccount, but still before the commit.
    if (const auto v = amountOf(body, "add_cash_minor"); v && *v != 0)
        ledger.add(user->id, QString::fromLatin1(kLedgerCash), *v, QStringLiteral("平台调整"),
                   m.now(), QStringLiteral("adjustment"));
    transaction.commit();
    OrderedJson data = OrderedJson::object();
    // Asked from the ledger again, because figures was loaded before the save and the added row.
    data["version"] = ledger.account(user->id).version;
    return Reply::data(data);
}

} // namespace

void addCompanionIncomeControlRoutes(Router &router, EndpointContext &context)
{
    EndpointContext *m = &context;
    router.add("POST", QStringLiteral("/control/companion/withdrawals/{id}"), Access::Public,
               [m](const RouteContext &r) { return settle(*m, r); });
    router.add("POST", QStringLiteral("/control/companion/cash-accounts/{phone}"), Access::Public,
               [m](const RouteContext &r) { return account(*m, r); });
}

} // namespace orvat::standin

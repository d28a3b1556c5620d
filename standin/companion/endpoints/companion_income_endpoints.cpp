/*
 * Serves the money side of the companion wallet: the ledger of one asset, the withdrawals, the
 * recipients and the application for a withdrawal. The three lists work alike: they load the
 * user's records, turn each into JSON and let companionPage cut out the page. The application goes
 * through companionWrite, with its fields read inside the callback.
 */
#include "companion_income_endpoints.h"

#include "companion_page.h"
#include "companion_write.h"
#include "http/endpoint_context.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/query_values.h"
#include "companion/companion_ledger.h"
#include "companion/companion_withdrawals.h"
#include "world/database.h"

namespace orvat::standin {

namespace {

constexpr int kPage = 20;

Reply ledger(const EndpointContext &m, const RouteContext &route)
{
    const QString asset = route.request.queryValue(QStringLiteral("asset")).value_or(QString());
    // There is no default asset: a request without one is refused like one with an unknown name,
    // before the user or the ledger is read.
    if (asset != QLatin1String(kLedgerCash) && asset != QLatin1String(kLedgerPoints))
        throw ApiError::invalidParameter(QStringLiteral("asset 只能是 cash 或 points"));
    const UserRecord user = m.currentUser(route);
    QList<OrderedJson> all;
    for (const CompanionLedgerRow &row : CompanionLedger(m.world.db()).rows(user.id, asset))
        all.append(CompanionLedger::rowJson(row));
    // The asset is part of the list name, so cash and points have separate cursor scopes and a
    // cursor from one ledger does not fit the other.
    return companionPage(m, route, QStringLiteral("ledger-") + asset, kPage, all);
}

Reply withdrawals(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    QList<OrderedJson> all;
    for (const CompanionWithdrawalRecord &w :
         CompanionWithdrawals(m.world.db()).withdrawals(user.id))
        all.append(CompanionWithdrawals::withdrawalJson(w));
    return companionPage(m, route, QStringLiteral("withdrawals"), kPage, all);
}

Reply recipients(const EndpointContext &m, const RouteContext &route)
{
    const UserRecord user = m.currentUser(route);
    QList<OrderedJson> all;
    for (const CompanionRecipientRecord &r : CompanionWithdrawals(m.world.db()).recipients(user.id))
        all.append(CompanionWithdrawals::recipientJson(r));
    return companionPage(m, route, QStringLiteral("recipients"), kPage, all);
}

// Reads a required JSON integer. 5 is accepted, while 5.0, "5", null and a missing key all raise
// the invalid-field error for that key. Only the type is checked, not the range.
qint64 integerField(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer())
        throw Fields(body).invalid(key);
    return it->get<qint64>();
}

Reply apply(EndpointContext &m, const RouteContext &route)
{
    return companionWrite(m, route, [&m](qint64 userId, const Json &body) {
        // The fields are read in this order, so with several bad ones the error names the first:
        // amount, then recipient, then version.
        const qint64 amount = integerField(body, "amount_minor");
        const QString recipient = Fields(body).text("recipient_id", 128);
        const qint64 version = integerField(body, "expected_version");
        // The answer is the withdrawal just made, in the same shape as the entries of the list.
        return CompanionWithdrawals::withdrawalJson(
            CompanionWithdrawals(m.world.db()).apply(userId, amount, recipient, version, m.now()));
    });
}

} // namespace

void addCompanionIncomeRoutes(Router &router, EndpointContext &context)
{
    // The handlers copy this pointer and run long after this function has returned, so the context
    // must outlive the router.
    EndpointContext *m = &context;
    for (const QString &base :
         {QStringLiteral("/api/v1/companion"), QStringLiteral("/api/v2/companion")}) {
        router.add("GET", base + QStringLiteral("/benefits/ledger"), Access::SignedIn,
                   [m](const RouteContext &r) { return ledger(*m, r); });
        router.add("GET", base + QStringLiteral("/withdrawals"), Access::SignedIn,
                   [m](const RouteContext &r) { return withdrawals(*m, r); });
        router.add("POST", base + QStringLiteral("/withdrawals"), Access::SignedIn,
                   [m](const RouteContext &r) { return apply(*m, r); });
        router.add("GET", base + QStringLiteral("/withdrawal-recipients"), Access::SignedIn,
                   [m](const RouteContext &r) { return recipients(*m, r); });
    }
}

} // namespace orvat::standin

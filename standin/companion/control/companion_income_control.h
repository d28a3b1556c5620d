#pragma once

namespace orvat::standin {

class Router;
struct EndpointContext;

// The payout channel's side of withdrawals and the account's switches (served
// with --control); nothing contacts a bank:
//
//   POST /control/companion/withdrawals/{id} {status: "paid" | "failed",
//       reason?: text}: settles an open withdrawal; a failure gives the cash back.
//   POST /control/companion/cash-accounts/{phone} {cash_channel_enabled?,
//       withdrawal_restricted?, cash_debt_minor?, points_debt?, add_cash_minor?}:
//       sets what the account summary reports; add_cash_minor is a ledger row.
void addCompanionIncomeControlRoutes(Router &router, EndpointContext &context);

} // namespace orvat::standin

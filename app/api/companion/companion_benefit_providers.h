#pragma once

#include "app/api/client/http_request.h"
#include "app/models/companion/companion_benefit.h"
#include "app/models/companion/companion_page.h"
#include "app/models/companion/companion_selectable_coupon.h"
#include "companion_path.h"
#include "framework/state/provider.h"

#include <QString>
#include <optional>
#include <utility>

namespace orvat {

// The benefits account summary of the signed-in user (v1 "/benefits/account").
// Screens invalidate it after every benefits write that succeeded.
QCoro::Task<CompanionAccount> loadCompanionAccount(Ref ref);
inline const FutureProvider<CompanionAccount> companionAccountProvider(loadCompanionAccount,
                                                                       AutoDispose);

// One cursor page of a benefits list. `path` may carry its own query
// ("/benefits/ledger?asset=cash").
struct CompanionBenefitQuery
{
    QString path;
    std::optional<QString> cursor;

    friend bool operator==(const CompanionBenefitQuery &, const CompanionBenefitQuery &) = default;
};
size_t qHash(const CompanionBenefitQuery &query, size_t seed = 0) noexcept;

// The request of a benefits page: the path without its query, and that query's
// items (a repeated key as a list) with `cursor` set when one is given, so the
// cursor is a parameter of its own and never text glued to the path.
std::pair<CompanionPath, QueryParameters>
companionBenefitRequest(const QString &path, const std::optional<QString> &cursor);

// Screens invalidate the whole family after every benefits write that succeeded.
QCoro::Task<CompanionPage<CompanionBenefitItem>>
loadCompanionBenefitItems(Ref ref, CompanionBenefitQuery query);
inline const FutureProviderFamily<CompanionPage<CompanionBenefitItem>, CompanionBenefitQuery>
    companionBenefitItemsProvider(loadCompanionBenefitItems, AutoDispose);

// One page of the user's coupons for the coupon picker (GET "/coupons", the
// cursor sent only when given).
QCoro::Task<CompanionPage<CompanionSelectableCoupon>>
loadCompanionSelectableCoupons(Ref ref, std::optional<QString> cursor);
inline const FutureProviderFamily<CompanionPage<CompanionSelectableCoupon>, std::optional<QString>>
    companionSelectableCouponsProvider(loadCompanionSelectableCoupons, AutoDispose);

} // namespace orvat

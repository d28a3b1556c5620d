/*
 * Reads the benefits account, the benefits lists and the coupons for the picker through the
 * companion repository. Each loader watches the repository's provider, so a new repository makes
 * it read again, then starts one request and awaits it. A list path is first split into a bare
 * path and its parameters.
 */
#include "companion_benefit_providers.h"

#include "companion_providers.h"
#include "framework/json/json.h"

#include <QHashFunctions>
#include <QUrlQuery>

namespace orvat {

// Whether a cursor is present is hashed besides its text, because operator== tells a missing
// cursor from an empty one while value_or() gives "" for both.
size_t qHash(const CompanionBenefitQuery &query, size_t seed) noexcept
{
    return qHashMulti(seed, query.path, query.cursor.has_value(), query.cursor.value_or(QString()));
}

std::pair<CompanionPath, QueryParameters>
companionBenefitRequest(const QString &path, const std::optional<QString> &cursor)
{
    // For "/benefits/ledger?asset=cash" the mark is 16: the path becomes "/benefits/ledger" and
    // the query {"asset": "cash"}. Without a "?" it is -1 and the path stays whole.
    const qsizetype mark = path.indexOf(QLatin1Char('?'));
    QueryParameters query = QueryParameters::object();
    if (mark >= 0) {
        const QUrlQuery own(path.mid(mark + 1));
        // The first value of a key is stored as a string, the second turns it into a list and
        // further ones are appended: "a=1&a=2&a=3" ends as ["1", "2", "3"].
        for (const auto &[key, value] : own.queryItems(QUrl::FullyDecoded)) {
            const std::string name = toStdString(key);
            if (!query.contains(name))
                query[name] = toStdString(value);
            else if (query[name].is_array())
                query[name].push_back(toStdString(value));
            else
                query[name] = QueryParameters::array({query[name], toStdString(value)});
        }
    }
    // Set after the path's own items, so a given cursor replaces one that the path's query
    // carried.
    if (cursor)
        query["cursor"] = toStdString(*cursor);
    return {CompanionPath(mark >= 0 ? path.left(mark) : path), std::move(query)};
}

QCoro::Task<CompanionAccount> loadCompanionAccount(Ref ref)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending =
        repository->read(QStringLiteral("/benefits/account"), &CompanionAccount::fromJson);
    CompanionAccount account = co_await std::move(pending);
    co_return account;
}

QCoro::Task<CompanionPage<CompanionBenefitItem>>
loadCompanionBenefitItems(Ref ref, CompanionBenefitQuery query)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    auto [path, parameters] = companionBenefitRequest(query.path, query.cursor);
    auto pending =
        repository->page(std::move(path), &CompanionBenefitItem::fromJson, std::move(parameters));
    CompanionPage<CompanionBenefitItem> page = co_await std::move(pending);
    co_return page;
}

QCoro::Task<CompanionPage<CompanionSelectableCoupon>>
loadCompanionSelectableCoupons(Ref ref, std::optional<QString> cursor)
{
    const auto repository = ref.watch(companionRepositoryProvider);
    QueryParameters query = QueryParameters::object();
    if (cursor)
        query["cursor"] = toStdString(*cursor);
    auto pending = repository->page(QStringLiteral("/coupons"),
                                    &CompanionSelectableCoupon::fromJson, std::move(query));
    CompanionPage<CompanionSelectableCoupon> page = co_await std::move(pending);
    co_return page;
}

} // namespace orvat

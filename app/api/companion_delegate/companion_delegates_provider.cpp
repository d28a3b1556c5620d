/*
 * Loads the received delegate grants for a provider and posts the decision on one of them. The
 * version that came with a loaded grant travels back in the decision body, so the service can tell
 * which state of the grant was decided on.
 */
#include "companion_delegates_provider.h"

#include "app/api/companion/companion_providers.h"

namespace orvat {

QCoro::Task<CompanionPage<CompanionDelegateGrant>> loadCompanionDelegates(Ref ref)
{
    // Watched rather than read, so the list depends on the repository provider; the local keeps
    // this repository alive until the page has arrived.
    const auto repository = ref.watch(companionRepositoryProvider);
    auto pending =
        repository->page(CompanionPath("/delegate-grants"), &CompanionDelegateGrant::fromJson);
    CompanionPage<CompanionDelegateGrant> page = co_await std::move(pending);
    co_return page;
}

OrderedJson companionDelegateDecisionBody(const CompanionDelegateGrant &grant,
                                          const QString &decision)
{
    OrderedJson body = OrderedJson::object();
    body["expected_version"] = grant.version;
    body["decision"] = decision.toStdString();
    return body;
}

// All parameters are taken by value and so live in the coroutine while the command is pending. For
// a grant with id 15 the path becomes "/delegate-grants/15/decisions".
QCoro::Task<> decideCompanionDelegateGrant(std::shared_ptr<CompanionRepository> repository,
                                           CompanionDelegateGrant grant, QString decision,
                                           QString idempotencyKey)
{
    CompanionPath path("/delegate-grants");
    path.id(grant.id).then(QStringLiteral("/decisions"));
    co_await repository->command(std::move(path), companionDelegateDecisionBody(grant, decision),
                                 std::move(idempotencyKey));
}

} // namespace orvat

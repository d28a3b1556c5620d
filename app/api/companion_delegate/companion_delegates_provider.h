#pragma once

#include "app/models/companion/companion_page.h"
#include "app/models/companion_delegate/companion_delegate_grant.h"
#include "framework/state/provider.h"

#include <QString>
#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

class CompanionRepository;

// The invitations this account received to be an on-site contact: the first
// page of GET /delegate-grants.
QCoro::Task<CompanionPage<CompanionDelegateGrant>> loadCompanionDelegates(Ref ref);
inline const FutureProvider<CompanionPage<CompanionDelegateGrant>>
    companionDelegatesProvider(loadCompanionDelegates, AutoDispose);

// The decision on a grant: POST /delegate-grants/{id}/decisions with the
// grant's version and "accept" or "reject", under `idempotencyKey`.
QCoro::Task<> decideCompanionDelegateGrant(std::shared_ptr<CompanionRepository> repository,
                                           CompanionDelegateGrant grant, QString decision,
                                           QString idempotencyKey);
// The body of that decision, in the order it is sent (and keyed by the runner).
OrderedJson companionDelegateDecisionBody(const CompanionDelegateGrant &grant,
                                          const QString &decision);

} // namespace orvat

#pragma once

#include "app/api/creator/creator_profile_repository.h"
#include "app/models/creator/creator_homepage.h"
#include "app/session/session_isolated_async_notifier.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The signed-in creator's homepage document (intro and featured works),
// kept for the whole run and dropped with the session.
class CreatorHomepageViewModel : public SessionIsolatedAsyncNotifier<CreatorHomepage>
{
public:
    // A versioned save: loading beside the previous document while it runs,
    // then the saved one; a failure shows beside the previous document and
    // is rethrown. Nothing is published once the session changed, but the
    // caller still gets the saved document.
    QCoro::Task<CreatorHomepage> save(qint64 version, QList<qint64> featuredPostIds, QString intro);

protected:
    QCoro::Task<CreatorHomepage> fetchForSession() override;

private:
    static QCoro::Task<CreatorHomepage>
    fetching(std::shared_ptr<CreatorProfileRepository> repository);
    static QCoro::Task<CreatorHomepage> saving(CreatorHomepageViewModel *self,
                                               NotifierLifetime alive, SessionIdentity identity,
                                               AsyncValue<CreatorHomepage> previous,
                                               std::shared_ptr<CreatorProfileRepository> repository,
                                               qint64 version, QList<qint64> featuredPostIds,
                                               QString intro);
};

inline const AsyncNotifierProvider<CreatorHomepageViewModel> creatorHomepageViewModelProvider;

} // namespace orvat

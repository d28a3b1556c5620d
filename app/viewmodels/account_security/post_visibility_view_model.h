#pragma once

#include "app/api/mine/mine_privacy_repository.h"
#include "app/session/session_isolated_async_notifier.h"
#include "post_visibility.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// Who can see my posts, for the signed-in account, while a screen shows it.
class PostVisibilityViewModel : public AutoDisposeSessionIsolatedAsyncNotifier<PostVisibility>
{
public:
    // Loading with the previous value while the service saves; then the
    // value the service answers. A failure shows beside the previous value
    // and is rethrown. Nothing is published once the session changed.
    QCoro::Task<> save(PostVisibility visibility);

protected:
    QCoro::Task<PostVisibility> fetchForSession() override;

private:
    static QCoro::Task<PostVisibility> fetching(std::shared_ptr<MinePrivacyRepository> repository);
    static QCoro::Task<> saving(PostVisibilityViewModel *self, NotifierLifetime alive,
                                SessionIdentity identity, AsyncValue<PostVisibility> previous,
                                std::shared_ptr<MinePrivacyRepository> repository,
                                PostVisibility visibility);
};

inline const AsyncNotifierProvider<PostVisibilityViewModel>
    postVisibilityViewModelProvider(AutoDispose);

} // namespace orvat

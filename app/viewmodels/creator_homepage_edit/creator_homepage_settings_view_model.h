#pragma once

#include "app/api/creator/creator_profile_repository.h"
#include "app/models/creator/creator_homepage_settings.h"
#include "app/session/session_isolated_async_notifier.h"

#include <memory>
#include <qcoro/qcorotask.h>

namespace orvat {

// The signed-in creator's homepage settings (cover, pinned works, links,
// entry community), kept for the whole run and dropped with the session.
class CreatorHomepageSettingsViewModel
    : public SessionIsolatedAsyncNotifier<CreatorHomepageSettings>
{
public:
    // The versioned save of CreatorHomepageViewModel::save, for the settings.
    QCoro::Task<CreatorHomepageSettings> save(CreatorHomepageSettingsUpdate update);
    QCoro::Task<> refresh();

protected:
    QCoro::Task<CreatorHomepageSettings> fetchForSession() override;

private:
    static QCoro::Task<CreatorHomepageSettings>
    fetching(std::shared_ptr<CreatorProfileRepository> repository);
    static QCoro::Task<CreatorHomepageSettings>
    saving(CreatorHomepageSettingsViewModel *self, NotifierLifetime alive, SessionIdentity identity,
           AsyncValue<CreatorHomepageSettings> previous,
           std::shared_ptr<CreatorProfileRepository> repository,
           CreatorHomepageSettingsUpdate update);
};

inline const AsyncNotifierProvider<CreatorHomepageSettingsViewModel>
    creatorHomepageSettingsViewModelProvider;

} // namespace orvat

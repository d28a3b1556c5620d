/*
 * Loads and saves the homepage settings through the repository and publishes the progress as the
 * notifier's state. The public calls gather what they need from the notifier and pass it to static
 * coroutines, which can then outlive it. A save publishes a reloading state, then the saved
 * settings or an error.
 */
#include "creator_homepage_settings_view_model.h"

#include "app/api/mine/mine_repository_provider.h"

namespace orvat {

QCoro::Task<CreatorHomepageSettings> CreatorHomepageSettingsViewModel::fetchForSession()
{
    return fetching(ref().read(creatorProfileRepositoryProvider));
}

QCoro::Task<CreatorHomepageSettings>
CreatorHomepageSettingsViewModel::fetching(std::shared_ptr<CreatorProfileRepository> repository)
{
    auto reading = repository->fetchCreatorHomepageSettings();
    co_return co_await std::move(reading);
}

QCoro::Task<CreatorHomepageSettings>
CreatorHomepageSettingsViewModel::save(CreatorHomepageSettingsUpdate update)
{
    // `state()` is taken before the save publishes anything, so a failure can be shown beside the
    // value that stood before it.
    return saving(this, lifetime(), currentSessionIdentity(), state(),
                  ref().read(creatorProfileRepositoryProvider), std::move(update));
}

QCoro::Task<> CreatorHomepageSettingsViewModel::refresh()
{
    return refreshForCurrentSession();
}

QCoro::Task<CreatorHomepageSettings> CreatorHomepageSettingsViewModel::saving(
    CreatorHomepageSettingsViewModel *self, NotifierLifetime alive, SessionIdentity identity,
    AsyncValue<CreatorHomepageSettings> previous,
    std::shared_ptr<CreatorProfileRepository> repository, CreatorHomepageSettingsUpdate update)
{
    self->publishIfCurrent(identity, previous.reloading());
    try {
        auto sending = repository->updateCreatorHomepageSettings(std::move(update));
        CreatorHomepageSettings saved = co_await std::move(sending);
        // `self` is a plain pointer and may dangle after the await, so `alive` is tested before it
        // is used.
        if (alive)
            self->publishIfCurrent(identity, AsyncValue<CreatorHomepageSettings>::data(saved));
        co_return saved;
    } catch (...) {
        if (alive)
            self->publishIfCurrent(
                identity, AsyncValue<CreatorHomepageSettings>::error(std::current_exception())
                              .withPreviousValue(previous));
        throw;
    }
}

} // namespace orvat

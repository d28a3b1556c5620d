/*
 * Reads and writes the post visibility inside the account's privacy settings. The API words are
 * turned into the enum on the way in and back on the way out, so the published state never holds a
 * raw string. Saving runs in a static coroutine that keeps the repository, session identity and
 * earlier value as its own parameters while the request is open.
 */
#include "post_visibility_view_model.h"

#include "app/api/mine/mine_repository_provider.h"

namespace orvat {

QCoro::Task<PostVisibility> PostVisibilityViewModel::fetchForSession()
{
    return fetching(ref().read(minePrivacyRepositoryProvider));
}

QCoro::Task<PostVisibility>
PostVisibilityViewModel::fetching(std::shared_ptr<MinePrivacyRepository> repository)
{
    auto reading = repository->fetchSettings();
    const MinePrivacySettings settings = co_await std::move(reading);
    co_return postVisibilityFromApi(settings.postVisibility);
}

QCoro::Task<> PostVisibilityViewModel::save(PostVisibility visibility)
{
    return saving(this, lifetime(), currentSessionIdentity(), state(),
                  ref().read(minePrivacyRepositoryProvider), visibility);
}

QCoro::Task<> PostVisibilityViewModel::saving(PostVisibilityViewModel *self, NotifierLifetime alive,
                                              SessionIdentity identity,
                                              AsyncValue<PostVisibility> previous,
                                              std::shared_ptr<MinePrivacyRepository> repository,
                                              PostVisibility visibility)
{
    // Needs no alive test: nothing has been awaited yet, so the caller's object still exists.
    self->publishIfCurrent(identity, previous.reloading());
    try {
        auto sending = repository->updatePostVisibility(postVisibilityApiValue(visibility));
        const MinePrivacySettings saved = co_await std::move(sending);
        // Publishes what the service answered, not the requested value; if it answers "public" to
        // a request for "private", everyone is shown.
        if (alive)
            self->publishIfCurrent(identity, AsyncValue<PostVisibility>::data(
                                                 postVisibilityFromApi(saved.postVisibility)));
    } catch (...) {
        if (alive)
            self->publishIfCurrent(identity,
                                   AsyncValue<PostVisibility>::error(std::current_exception())
                                       .withPreviousValue(previous));
        // Rethrown even when the view model is gone, so whoever awaits save() still learns of the
        // failure.
        throw;
    }
}

} // namespace orvat

/*
 * Fetches the homepage document and sends edits of its intro and featured works, keeping the
 * notifier's state in step with the request. Work after the await runs in static coroutines that
 * own their arguments, including a shared hold on the repository, so a request can finish after
 * the notifier is gone.
 */
#include "creator_homepage_view_model.h"

#include "app/api/mine/mine_repository_provider.h"

namespace orvat {

QCoro::Task<CreatorHomepage> CreatorHomepageViewModel::fetchForSession()
{
    return fetching(ref().read(creatorProfileRepositoryProvider));
}

QCoro::Task<CreatorHomepage>
CreatorHomepageViewModel::fetching(std::shared_ptr<CreatorProfileRepository> repository)
{
    auto reading = repository->fetchCreatorHomepage();
    co_return co_await std::move(reading);
}

QCoro::Task<CreatorHomepage>
CreatorHomepageViewModel::save(qint64 version, QList<qint64> featuredPostIds, QString intro)
{
    // The session identity is fixed at the call; results are later published against it, not
    // against whoever is signed in when the answer arrives.
    return saving(this, lifetime(), currentSessionIdentity(), state(),
                  ref().read(creatorProfileRepositoryProvider), version, std::move(featuredPostIds),
                  std::move(intro));
}

QCoro::Task<CreatorHomepage>
CreatorHomepageViewModel::saving(CreatorHomepageViewModel *self, NotifierLifetime alive,
                                 SessionIdentity identity, AsyncValue<CreatorHomepage> previous,
                                 std::shared_ptr<CreatorProfileRepository> repository,
                                 qint64 version, QList<qint64> featuredPostIds, QString intro)
{
    self->publishIfCurrent(identity, previous.reloading());
    try {
        auto sending = repository->updateCreatorHomepage(version, std::move(featuredPostIds),
                                                         std::move(intro));
        CreatorHomepage saved = co_await std::move(sending);
        // A notifier destroyed during the await only loses the publishing: the caller still
        // receives the document, or the exception below.
        if (alive)
            self->publishIfCurrent(identity, AsyncValue<CreatorHomepage>::data(saved));
        co_return saved;
    } catch (...) {
        if (alive)
            self->publishIfCurrent(identity,
                                   AsyncValue<CreatorHomepage>::error(std::current_exception())
                                       .withPreviousValue(previous));
        // The state alone would not tell the caller that its save failed, so the exception goes on
        // to it as well.
        throw;
    }
}

} // namespace orvat

/*
 * Loads and saves the account's contact discovery switch through its repository. The entry methods
 * gather the session identity, lifetime and repository, then hand them to static coroutines that
 * carry them as parameters across the wait. A save publishes loading, awaits the answer, then
 * publishes data or an error, each tied to the identity taken at its start.
 */
#include "contact_discovery_view_model.h"

namespace orvat {

QCoro::Task<ContactDiscoverySettings> ContactDiscoveryViewModel::fetchForSession()
{
    return fetching(ref().read(contactDiscoveryRepositoryProvider));
}

// Holds the repository while its call runs.
QCoro::Task<ContactDiscoverySettings>
ContactDiscoveryViewModel::fetching(std::shared_ptr<ContactDiscoveryRepository> repository)
{
    auto reading = repository->fetch();
    co_return co_await std::move(reading);
}

QCoro::Task<> ContactDiscoveryViewModel::save(bool discoverable)
{
    const AsyncValue<ContactDiscoverySettings> current = state();
    // The value held now becomes the fallback shown with a failure, so a save starts only from one
    // that is not loading.
    if (current.isLoading())
        return ignored();
    return saving(this, lifetime(), currentSessionIdentity(), current,
                  ref().read(contactDiscoveryRepositoryProvider), discoverable);
}

QCoro::Task<> ContactDiscoveryViewModel::ignored()
{
    co_return;
}

QCoro::Task<> ContactDiscoveryViewModel::saving(
    ContactDiscoveryViewModel *self, NotifierLifetime alive, SessionIdentity identity,
    AsyncValue<ContactDiscoverySettings> previous,
    std::shared_ptr<ContactDiscoveryRepository> repository, bool discoverable)
{
    self->publishIfCurrent(identity, previous.reloading());
    try {
        auto sending = repository->save(discoverable);
        const ContactDiscoverySettings saved = co_await std::move(sending);
        // The view model may be gone after the wait, so alive is tested before self is touched.
        if (alive)
            self->publishIfCurrent(identity, AsyncValue<ContactDiscoverySettings>::data(saved));
    } catch (...) {
        if (alive)
            self->publishIfCurrent(
                identity, AsyncValue<ContactDiscoverySettings>::error(std::current_exception())
                              .withPreviousValue(previous));
        throw;
    }
}

} // namespace orvat

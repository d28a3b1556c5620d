/*
 * Unregisters push at most once with success per generation. clean() returns at once when the
 * current generation is done, and otherwise starts or joins the one running attempt. The provider
 * calls renew() when a reported identity has a non-empty user id.
 */
#include "tim_push_cleanup.h"

#include "app/session/session_store.h"
#include "tim_push_client.h"
#include "tim_push_client_provider.h"

namespace orvat {

namespace {

QCoro::Task<> nothingLeft()
{
    co_return;
}

bool signedIn(const SessionIdentity &identity)
{
    return identity.userId && !identity.userId->isEmpty();
}

} // namespace

TimPushCleanup::TimPushCleanup(std::shared_ptr<TimPushClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<> TimPushCleanup::clean()
{
    if (m_cleaned && !m_running.isRunning())
        return nothingLeft();
    // Empty unless a shared_ptr owns this object, and then no run could ever record its success.
    // The client is held strongly because the run needs it even if this object goes away.
    const std::weak_ptr<TimPushCleanup> weak = weak_from_this();
    const std::shared_ptr<TimPushClient> client = m_client;
    const quint64 generation = m_generation;
    return m_running.start([weak, client, generation] {
        return unregister(weak, client, generation);
    }).result();
}

void TimPushCleanup::renew()
{
    ++m_generation;
    m_cleaned = false;
}

QCoro::Task<> TimPushCleanup::unregister(std::weak_ptr<TimPushCleanup> weak,
                                         std::shared_ptr<TimPushClient> client, quint64 generation)
{
    co_await client->unregisterPush();
    const auto self = weak.lock();
    // A run started at generation 3 that ends after renew() made it 4 leaves m_cleaned false, so
    // the next clean() unregisters again.
    if (self && self->m_generation == generation)
        self->m_cleaned = true;
}

std::shared_ptr<TimPushCleanup> makeTimPushCleanup(Ref &ref)
{
    auto cleanup = std::make_shared<TimPushCleanup>(ref.watch(timPushClientProvider));
    const std::weak_ptr<TimPushCleanup> weak = cleanup;
    ref.listen(sessionIdentityProvider,
               [weak](const SessionIdentity *, const SessionIdentity &next) {
                   const auto self = weak.lock();
                   if (self && signedIn(next))
                       self->renew();
               });
    return cleanup;
}

} // namespace orvat

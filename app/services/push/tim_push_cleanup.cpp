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
    if (m_running.isValid())
        return m_running.result();
    if (m_cleaned)
        return nothingLeft();
    const quint64 run = ++m_runs;
    SharedTask<void> running(unregister(weak_from_this(), m_client, m_generation));
    // One that ended at once is no longer running.
    if (!running.isDone()) {
        m_running = running;
        m_runningId = run;
        const std::weak_ptr<TimPushCleanup> weak = weak_from_this();
        running.whenDone([weak, run] {
            if (const auto self = weak.lock())
                self->ended(run);
        });
    }
    return running.result();
}

void TimPushCleanup::renew()
{
    ++m_generation;
    m_cleaned = false;
}

void TimPushCleanup::ended(quint64 run)
{
    if (m_runningId != run)
        return;
    m_runningId = 0;
    m_running = SharedTask<void>();
}

QCoro::Task<> TimPushCleanup::unregister(std::weak_ptr<TimPushCleanup> weak,
                                         std::shared_ptr<TimPushClient> client, quint64 generation)
{
    co_await client->unregisterPush();
    const auto self = weak.lock();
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

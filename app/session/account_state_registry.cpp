/*
 * Keeps the per-account clean-up steps in one rank-sorted list per phase and runs them on request.
 * Registration puts each step in its place, so running is a plain walk from front to back. Cache
 * clearings are started together and handed back as tasks, invalidations run synchronously, and
 * the push, notification and IM phases share runInOrder(), which awaits one step before starting
 * the next.
 */
#include "account_state_registry.h"

#include <algorithm>

namespace orvat {

namespace {

// The clearing is taken by value, so the callable lives in this coroutine's frame until its task
// is done, whatever happens to the registry.
QCoro::Task<> startText(AccountStateRegistry::TextCacheClearing clearing, Ref ref,
                        QString accountId)
{
    co_await clearing(std::move(ref), std::move(accountId));
}

QCoro::Task<> startNumber(AccountStateRegistry::NumberCacheClearing clearing, Ref ref,
                          qint64 accountId)
{
    co_await clearing(std::move(ref), accountId);
}

} // namespace

template <typename T>
void AccountStateRegistry::insert(std::vector<Ranked<T>> &phase, int rank, T step)
{
    // After every step of a lower or equal rank.
    const auto at = std::upper_bound(phase.begin(), phase.end(), rank,
                                     [](int r, const Ranked<T> &entry) { return r < entry.rank; });
    phase.insert(at, Ranked<T>{rank, std::move(step)});
}

void AccountStateRegistry::addTextCacheClearing(int rank, TextCacheClearing clearing)
{
    // Just one of the two callables is filled in; startCacheClearings() tests the text one to know
    // which form to call.
    insert(m_caches, rank, CacheClearing{std::move(clearing), {}});
}

void AccountStateRegistry::addNumberCacheClearing(int rank, NumberCacheClearing clearing)
{
    insert(m_caches, rank, CacheClearing{{}, std::move(clearing)});
}

void AccountStateRegistry::addPushCleanup(int rank, Step step)
{
    insert(m_push, rank, std::move(step));
}

void AccountStateRegistry::addNotificationCleanup(int rank, Step step)
{
    insert(m_notifications, rank, std::move(step));
}

void AccountStateRegistry::addInvalidation(int rank, Invalidation invalidation)
{
    insert(m_invalidations, rank, std::move(invalidation));
}

void AccountStateRegistry::addImDisconnect(int rank, Step step)
{
    insert(m_im, rank, std::move(step));
}

std::vector<QCoro::Task<>> AccountStateRegistry::startCacheClearings(const Ref &ref,
                                                                     qint64 accountId) const
{
    // Started inside coroutines, so a step that fails at once fails its own
    // task and never keeps the others from starting.
    std::vector<QCoro::Task<>> started;
    for (const Ranked<CacheClearing> &cache : m_caches) {
        if (cache.step.text)
            started.push_back(startText(cache.step.text, ref, QString::number(accountId)));
        else
            started.push_back(startNumber(cache.step.number, ref, accountId));
    }
    return started;
}

void AccountStateRegistry::invalidateAccountState(const Ref &ref) const
{
    for (const Ranked<Invalidation> &invalidation : m_invalidations)
        invalidation.step(ref);
}

QCoro::Task<> AccountStateRegistry::cleanPush(Ref ref) const
{
    // stepsOf() copies the steps out of the registry before the run starts, so the returned task
    // does not depend on the registry staying alive or unchanged.
    return runInOrder(stepsOf(m_push), std::move(ref));
}

QCoro::Task<> AccountStateRegistry::cleanNotifications(Ref ref) const
{
    return runInOrder(stepsOf(m_notifications), std::move(ref));
}

QCoro::Task<> AccountStateRegistry::disconnectIm(Ref ref) const
{
    return runInOrder(stepsOf(m_im), std::move(ref));
}

std::vector<AccountStateRegistry::Step>
AccountStateRegistry::stepsOf(const std::vector<Ranked<Step>> &phase)
{
    std::vector<Step> steps;
    for (const Ranked<Step> &entry : phase)
        steps.push_back(entry.step);
    return steps;
}

// The steps are taken by value because the frame must own them across each co_await.
QCoro::Task<> AccountStateRegistry::runInOrder(std::vector<Step> steps, Ref ref)
{
    std::exception_ptr firstFailure;
    for (const Step &step : steps) {
        try {
            co_await step(ref);
        } catch (...) {
            // Only the first exception is kept. If steps 1 and 2 of three fail, step 3 still runs
            // and the failure of step 1 is thrown at the end.
            if (!firstFailure)
                firstFailure = std::current_exception();
        }
    }
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}

} // namespace orvat

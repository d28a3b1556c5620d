/*
 * Keeps the sign-out's work as function objects in arrays indexed by enum value, and runs them on
 * request. The setters fill the slots; startCacheClearings() and invalidateAccountState() walk the
 * arrays from index 0 and pass over empty slots. Cache clearings come back as running tasks for
 * the caller to await, while invalidations are plain calls made on the spot.
 */
#include "account_state_registry.h"

#include <stdexcept>

namespace orvat {

namespace {

// The function object is taken by value, so the coroutine frame keeps it and its captures alive
// while the clearing is suspended.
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

bool AccountStateRegistry::takesDecimalText(AccountCache cache)
{
    // With no default case, the compiler can warn when a new cache has not been given a form.
    switch (cache) {
    case AccountCache::primaryPage:
    case AccountCache::groupSummary:
    case AccountCache::homeContent:
    case AccountCache::currentUser:
    case AccountCache::chatRead:
        return true;
    case AccountCache::friendList:
    case AccountCache::notificationPreferences:
    case AccountCache::groupCreationDraft:
        return false;
    }
    return false;
}

void AccountStateRegistry::setTextCacheClearing(AccountCache cache, TextCacheClearing clearing)
{
    if (!takesDecimalText(cache))
        throw std::logic_error("this cache takes the account id as an integer");
    // The enum value is the index, so kAccountCacheCount has to grow with the enum. Filling a slot
    // again replaces what it held.
    m_textClearings[static_cast<int>(cache)] = std::move(clearing);
}

void AccountStateRegistry::setNumberCacheClearing(AccountCache cache, NumberCacheClearing clearing)
{
    if (takesDecimalText(cache))
        throw std::logic_error("this cache takes the account id as decimal text");
    m_numberClearings[static_cast<int>(cache)] = std::move(clearing);
}

void AccountStateRegistry::setInvalidation(AccountStateHolder holder, Invalidation invalidation)
{
    m_invalidations[static_cast<int>(holder)] = std::move(invalidation);
}

std::vector<QCoro::Task<>> AccountStateRegistry::startCacheClearings(const Ref &ref,
                                                                     qint64 accountId) const
{
    // Started inside coroutines, so a step that fails at once fails its own
    // task and never keeps the others from starting.
    std::vector<QCoro::Task<>> started;
    // QCoro tasks start eagerly, so each clearing runs up to its first suspension here. The
    // setters let a cache into one array only: for account 42, primaryPage would get the text "42"
    // and friendList the integer 42.
    for (int slot = 0; slot < kAccountCacheCount; ++slot) {
        if (m_textClearings[slot])
            started.push_back(startText(m_textClearings[slot], ref, QString::number(accountId)));
        else if (m_numberClearings[slot])
            started.push_back(startNumber(m_numberClearings[slot], ref, accountId));
    }
    return started;
}

void AccountStateRegistry::invalidateAccountState(const Ref &ref) const
{
    for (const Invalidation &invalidation : m_invalidations)
        if (invalidation)
            invalidation(ref);
}

QCoro::Task<> AccountStateRegistry::cleanPush(Ref ref) const
{
    return runStep(m_pushCleanup, std::move(ref));
}

QCoro::Task<> AccountStateRegistry::cleanNotifications(Ref ref) const
{
    return runStep(m_notificationCleanup, std::move(ref));
}

QCoro::Task<> AccountStateRegistry::disconnectIm(Ref ref) const
{
    return runStep(m_imDisconnect, std::move(ref));
}

// Takes the step by value for the same reason as startText(); an empty step gives a task that is
// already complete.
QCoro::Task<> AccountStateRegistry::runStep(Step step, Ref ref)
{
    if (step)
        co_await step(std::move(ref));
}

} // namespace orvat

#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <vector>

namespace orvat {

// What a sign-out clears, rebuilds and disconnects for the ending account.
// Each area that keeps state for the signed-in account adds its steps in a
// file of its own; the module root calls those files (app/main/
// account_state_wiring.cpp). The sign-out runs the steps phase by phase:
//
//   caches         cleared for the ending account, all started together, twice
//   push           cleaned up after the server sign-out
//   notifications  cleaned up after push
//   invalidations  providers rebuilt empty for the next session, one by one
//   im             disconnected last
//
// Within a phase steps run by rank, lower first; equal ranks keep the order
// they were added in. So the order never depends on who joined first, and a
// new area takes its place by its rank (docs/architecture.md lists them).
// Steps get the Ref of the sign-out.
//
//   void registerHomeAccountState(AccountStateRegistry &registry)
//   {
//       registry.addTextCacheClearing(400, clearHomeContent);
//       registry.addInvalidation(700, homeViewModelProvider);
//   }
class AccountStateRegistry
{
public:
    using Step = std::function<QCoro::Task<>(Ref ref)>;
    using TextCacheClearing = std::function<QCoro::Task<>(Ref ref, QString accountId)>;
    using NumberCacheClearing = std::function<QCoro::Task<>(Ref ref, qint64 accountId)>;
    using Invalidation = std::function<void(const Ref &ref)>;

    // A cache that takes the account id as decimal text, or as an integer.
    void addTextCacheClearing(int rank, TextCacheClearing clearing);
    void addNumberCacheClearing(int rank, NumberCacheClearing clearing);
    void addPushCleanup(int rank, Step step);
    void addNotificationCleanup(int rank, Step step);
    void addInvalidation(int rank, Invalidation invalidation);
    template <typename P>
    requires(!std::is_invocable_v<const P &, const Ref &>) void addInvalidation(int rank,
                                                                                const P &provider)
    {
        // Providers are program-long constants, so the pointer stays good.
        addInvalidation(rank, [p = &provider](const Ref &ref) { ref.invalidate(*p); });
    }
    void addImDisconnect(int rank, Step step);

    // Every cache clearing, started now, by rank.
    std::vector<QCoro::Task<>> startCacheClearings(const Ref &ref, qint64 accountId) const;
    // Every invalidation, by rank.
    void invalidateAccountState(const Ref &ref) const;

    // The steps of a phase one after another, by rank; all run, and the first
    // failure is the phase's. An empty phase completes at once.
    QCoro::Task<> cleanPush(Ref ref) const;
    QCoro::Task<> cleanNotifications(Ref ref) const;
    QCoro::Task<> disconnectIm(Ref ref) const;

private:
    template <typename T> struct Ranked
    {
        int rank;
        T step;
    };
    template <typename T> static void insert(std::vector<Ranked<T>> &phase, int rank, T step);
    static std::vector<Step> stepsOf(const std::vector<Ranked<Step>> &phase);
    static QCoro::Task<> runInOrder(std::vector<Step> steps, Ref ref);

    struct CacheClearing
    {
        TextCacheClearing text;
        NumberCacheClearing number;
    };
    std::vector<Ranked<CacheClearing>> m_caches;
    std::vector<Ranked<Step>> m_push;
    std::vector<Ranked<Step>> m_notifications;
    std::vector<Ranked<Invalidation>> m_invalidations;
    std::vector<Ranked<Step>> m_im;
};

// Empty: nothing per account to clean up. The module root overrides it with
// the areas' registrations (app/main/account_state_wiring.cpp).
inline const Provider<std::shared_ptr<AccountStateRegistry>>
    accountStateRegistryProvider([](Ref &) { return std::make_shared<AccountStateRegistry>(); });

} // namespace orvat

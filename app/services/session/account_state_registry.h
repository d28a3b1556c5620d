#pragma once

#include "framework/state/provider.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <type_traits>

namespace orvat {

// Per-account caches a sign-out clears for the ending account, all at once.
enum class AccountCache {
    primaryPage,             // takes the account id as decimal text
    friendList,              // integer
    groupSummary,            // decimal text
    homeContent,             // decimal text
    notificationPreferences, // integer
    groupCreationDraft,      // integer
    currentUser,             // decimal text
    chatRead,                // decimal text
};
inline constexpr int kAccountCacheCount = 8;

// State holders a sign-out rebuilds empty for the next session, in this order.
enum class AccountStateHolder {
    mineViewModel,
    mineRefreshStatus,
    creatorHomepageViewModel,
    creatorHomepageSettingsViewModel,
    creatorSettingsViewModel,
    postVisibilityViewModel,
    homeViewModel,
    discoverViewModel,
    creatorDetailViewModel,
    treasureCreatorsViewModel,
    onboardingViewModel,
    imConversations,
    notificationRepository,
    notificationPreferencesRepository,
    notificationPreferencesViewModel,
    messageCenterSummary,
    friends,
    incomingFriendRequestCount,
    friendContactMatches,
    chatGroupConversationProfiles,
    chatGroupCreationDraft,
    chatGroupTitleOverrides,
    chatGroupNoticeOverrides,
    chatGroupAvatarOverrides,
    chatGroupConversationProfileOverrides,
    chatGroupMembershipProfileRefreshes,
    chatGroupMembershipRefresh,
};
inline constexpr int kAccountStateHolderCount = 27;

// What a sign-out must clear, invalidate and disconnect, by fixed slot, so the
// order of the steps never depends on who joined first. Each area fills its
// slots in makeAccountStateRegistry(); an empty slot has nothing to do and
// completes at once. Steps get the Ref of the sign-out to reach their providers.
//
//   registry->setTextCacheClearing(AccountCache::currentUser, clearCurrentUser);
//   registry->setInvalidation(AccountStateHolder::homeViewModel, homeViewModelProvider);
class AccountStateRegistry
{
public:
    using Step = std::function<QCoro::Task<>(Ref ref)>;
    using TextCacheClearing = std::function<QCoro::Task<>(Ref ref, QString accountId)>;
    using NumberCacheClearing = std::function<QCoro::Task<>(Ref ref, qint64 accountId)>;
    using Invalidation = std::function<void(const Ref &ref)>;

    // Whether `cache` takes the account id as decimal text (else as an integer).
    static bool takesDecimalText(AccountCache cache);

    // Fail with std::logic_error when the slot takes the id in the other form.
    void setTextCacheClearing(AccountCache cache, TextCacheClearing clearing);
    void setNumberCacheClearing(AccountCache cache, NumberCacheClearing clearing);

    void setInvalidation(AccountStateHolder holder, Invalidation invalidation);
    template <typename P>
    requires(!std::is_invocable_v<const P &, const Ref &>) void setInvalidation(
        AccountStateHolder holder, const P &provider)
    {
        // Providers are program-long constants, so the pointer stays good.
        setInvalidation(holder, [p = &provider](const Ref &ref) { ref.invalidate(*p); });
    }

    void setPushCleanup(Step step) { m_pushCleanup = std::move(step); }
    void setNotificationCleanup(Step step) { m_notificationCleanup = std::move(step); }
    void setImDisconnect(Step step) { m_imDisconnect = std::move(step); }

    // Every filled cache slot, started now, in slot order.
    std::vector<QCoro::Task<>> startCacheClearings(const Ref &ref, qint64 accountId) const;
    // Every filled holder slot, in slot order.
    void invalidateAccountState(const Ref &ref) const;

    QCoro::Task<> cleanPush(Ref ref) const;
    QCoro::Task<> cleanNotifications(Ref ref) const;
    QCoro::Task<> disconnectIm(Ref ref) const;

private:
    static QCoro::Task<> runStep(Step step, Ref ref);

    std::array<TextCacheClearing, kAccountCacheCount> m_textClearings;
    std::array<NumberCacheClearing, kAccountCacheCount> m_numberClearings;
    std::array<Invalidation, kAccountStateHolderCount> m_invalidations;
    Step m_pushCleanup;
    Step m_notificationCleanup;
    Step m_imDisconnect;
};

// The one place areas join the sign-out (account_state_wiring.cpp).
std::shared_ptr<AccountStateRegistry> makeAccountStateRegistry(Ref &ref);
inline const Provider<std::shared_ptr<AccountStateRegistry>>
    accountStateRegistryProvider(makeAccountStateRegistry);

} // namespace orvat

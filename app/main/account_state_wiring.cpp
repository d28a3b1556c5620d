/*
 * Builds the registry of per-account steps and puts it behind accountStateRegistryProvider. The
 * factory makes one empty registry, passes it by reference through the register function of each
 * area in turn, and returns it filled. accountStateWiring() wraps that factory in a single
 * override, which appWiring() adds to the application's container.
 */
#include "account_state_wiring.h"

#include "app/api/friend/friend_account_state.h"
#include "app/managers/ov_user_account_state.h"
#include "app/services/chat_cache/chat_read_cache_account_state.h"
#include "app/services/chat_group/chat_group_account_state.h"
#include "app/services/im/im_account_state.h"
#include "app/services/offline/primary_page_account_state.h"
#include "app/services/push/push_account_state.h"
#include "app/session/account_state_registry.h"
#include "app/stores/friend/friend_contact_account_state.h"
#include "app/stores/messages/messages_account_state.h"
#include "app/viewmodels/account_security/account_security_account_state.h"
#include "app/viewmodels/creator_homepage_edit/creator_homepage_edit_account_state.h"
#include "app/viewmodels/creator_settings/creator_settings_account_state.h"
#include "app/viewmodels/discover/discover_account_state.h"
#include "app/viewmodels/home/home_account_state.h"
#include "app/viewmodels/mine/mine_account_state.h"
#include "app/viewmodels/notification_settings/notification_settings_account_state.h"
#include "app/viewmodels/onboarding/onboarding_account_state.h"
#include "app/viewmodels/search/search_account_state.h"

namespace orvat {

namespace {

// Each area adds its own steps, at their ranks; the order of these calls does
// not matter. An area that keeps per-account state adds its line here.
std::shared_ptr<AccountStateRegistry> makeAppAccountStateRegistry(Ref &)
{
    // The registry is shared from the start, but the areas below get only a plain reference, so
    // each adds to this same object without taking a share in its ownership. An area whose line is
    // missing here has no steps in the registry this factory returns.
    auto registry = std::make_shared<AccountStateRegistry>();
    registerPrimaryPageAccountState(*registry);
    registerCurrentUserAccountState(*registry);
    registerImAccountState(*registry);
    registerPushAccountState(*registry);
    registerOnboardingAccountState(*registry);
    registerChatReadCacheAccountState(*registry);
    registerFriendAccountState(*registry);
    registerFriendContactAccountState(*registry);
    registerMessagesAccountState(*registry);
    registerChatGroupAccountState(*registry);
    registerDiscoverAccountState(*registry);
    registerHomeAccountState(*registry);
    registerMineAccountState(*registry);
    registerSearchAccountState(*registry);
    registerNotificationSettingsAccountState(*registry);
    registerAccountSecurityAccountState(*registry);
    registerCreatorHomepageEditAccountState(*registry);
    registerCreatorSettingsAccountState(*registry);
    return registry;
}

} // namespace

std::vector<Override> accountStateWiring()
{
    // Hands over the factory itself and not a finished registry, so calling accountStateWiring()
    // registers nothing yet.
    return {accountStateRegistryProvider.overrideWith(makeAppAccountStateRegistry)};
}

} // namespace orvat

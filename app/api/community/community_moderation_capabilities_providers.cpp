/*
 * Reads the viewer's moderation capabilities in two ways: one goes straight to the network client
 * and rejects malformed flags, the other asks the repository for a single lenient flag. Both watch
 * the session identity first, so a change of user starts a new read.
 */
#include "community_moderation_capabilities_providers.h"

#include "app/api/client/network_client.h"
#include "app/api/client/network_client_provider.h"
#include "app/api/community/community_moderation_repository.h"
#include "app/core/errors/format_exception.h"
#include "app/core/json/api_decoders.h"
#include "app/session/session_store.h"

#include <memory>

namespace orvat {

namespace {

// A missing key and a wrong type fail alike: `"can_hide": 1` throws even when `enabled` is fine,
// so no half-read answer gets out.
CommunityModerationCapabilities strictCapabilities(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const auto enabled = object.find("enabled");
    const auto canHide = object.find("can_hide");
    if (enabled == object.end() || !enabled->is_boolean() || canHide == object.end() ||
        !canHide->is_boolean())
        throw FormatException(QStringLiteral("Invalid moderation capabilities"));
    return {enabled->get<bool>(), canHide->get<bool>()};
}

// The client is taken by value, so the coroutine frame shares its ownership until the reply
// arrives.
QCoro::Task<Json> readCapabilityData(std::shared_ptr<NetworkClient> client)
{
    co_return co_await client->requestData(QStringLiteral("/me/moderation-capabilities"), "GET");
}

} // namespace

QCoro::Task<CommunityModerationCapabilities> readCommunityModerationCapabilities(Ref ref)
{
    // Watched only for the dependency; the value itself is not used.
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
    // Decoded here rather than through the client, so the format error keeps
    // its own words instead of the client's generic reply error.
    const Json data = co_await readCapabilityData(client);
    co_return strictCapabilities(data);
}

QCoro::Task<bool> readCommunityModerationCanHide(Ref ref)
{
    ref.watch(sessionIdentityProvider);
    const std::shared_ptr<CommunityModerationRepository> repository =
        ref.watch(communityModerationRepositoryProvider);
    co_return co_await repository->canHide();
}

} // namespace orvat

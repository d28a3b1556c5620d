/*
 * Builds the loader on the session's repository and clock, and disposes it when the provider lets
 * it go.
 */
#include "post_media_loader_provider.h"

#include "app/api/post/post_media_repository.h"
#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"

namespace orvat {

std::shared_ptr<PostMediaLoader> makePostMediaLoader(Ref &ref)
{
    // The value is unused; watching it makes an identity change rebuild the loader.
    ref.watch(sessionIdentityProvider);
    auto loader = std::make_shared<PostMediaLoader>(ref.watch(postMediaRepositoryProvider),
                                                    ref.watch(clockProvider));
    ref.onDispose([loader] { loader->dispose(); });
    return loader;
}

} // namespace orvat

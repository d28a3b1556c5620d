#include "im_account_state.h"

#include "app/core/platform/platform_providers.h"
#include "app/services/im/sdk/im_media_cache.h"
#include "app/session/account_state_registry.h"
#include "im_connection_controller.h"

namespace orvat {

namespace {

// Their places in the sign-out (docs/architecture.md): the media after the
// chat read cache (800) among the text caches, the connection in the IM phase.
constexpr int kImMediaRank = 900;
constexpr int kImConnectionRank = 100;

// Plain copies of chat media must not outlive the encrypted chat cache. Runs
// with the caches, so once more after the IM logout has ended every download.
QCoro::Task<> removeImMedia(Ref ref, QString)
{
    try {
        co_await ref.read(imMediaCacheProvider).removeAccountMedia();
    } catch (...) {
        ref.read(loggerProvider)
            .log(QStringLiteral("im.media"), QStringLiteral("operation=remove result=failed"));
        throw;
    }
}

QCoro::Task<> disconnectIm(Ref ref)
{
    co_await ref.read(imConnectionStateProvider.notifier()).disconnect();
}

} // namespace

void registerImAccountState(AccountStateRegistry &registry)
{
    registry.addTextCacheClearing(kImMediaRank, removeImMedia);
    registry.addImDisconnect(kImConnectionRank, disconnectIm);
}

} // namespace orvat

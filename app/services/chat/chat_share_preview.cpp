/*
 * Loads share previews for the signed-in session through a bounded queue. loadChatSharePreview
 * checks the session and the token, takes the session's loader and waits for its answer under a
 * time limit. One cancellation token ties the request to both the time limit and the provider's
 * disposal.
 */
#include "chat_share_preview.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "framework/async/with_timeout.h"

#include <tuple>

namespace orvat {

namespace {
using SessionKey = std::tuple<bool, QString, qint64>;

// Only these three values are compared, so other session changes rebuild nothing. The generation
// tells two sign-ins of the same user apart: going from 4 to 5 changes the key although the id is
// equal.
SessionKey sessionKeyOf(const SessionState &state)
{
    return {state.isAuthenticated(), state.userId.value_or(QString()), state.generation};
}

// Owns its repository pointer, which keeps the repository alive until the request ends.
QCoro::Task<std::optional<ChatSharePreview>>
loadFromRepository(std::shared_ptr<ChatSharePreviewRepository> repository, QString token,
                   CancellationToken cancel)
{
    co_return co_await repository->load(std::move(token), std::move(cancel));
}
} // namespace

ChatSharePreviewLoader::ChatSharePreviewLoader(
    std::shared_ptr<ChatSharePreviewRepository> repository)
    : m_queue(
          [repository](QString token, CancellationToken cancel) {
              return loadFromRepository(repository, std::move(token), std::move(cancel));
          },
          {maxInFlight, std::nullopt})
{}

QCoro::Task<std::optional<ChatSharePreview>> ChatSharePreviewLoader::load(QString token,
                                                                          CancellationToken cancel)
{
    return m_queue.load(std::move(token), std::move(cancel));
}

std::shared_ptr<ChatSharePreviewLoader> makeChatSharePreviewLoader(Ref &ref)
{
    if (!std::get<0>(ref.watch(sessionStoreProvider.select(sessionKeyOf))))
        return nullptr;
    return std::make_shared<ChatSharePreviewLoader>(ref.watch(chatSharePreviewRepositoryProvider));
}

QCoro::Task<std::optional<ChatSharePreview>> loadChatSharePreview(Ref ref, QString token)
{
    // Rebuilt, and so reloaded, by every change of account or sign-in.
    const bool authenticated = std::get<0>(ref.watch(sessionStoreProvider.select(sessionKeyOf)));
    if (!authenticated || !isChatShareToken(token))
        co_return std::nullopt;
    // Held in the coroutine frame so that the loader and its queue live through the wait, even if
    // the provider replaces them.
    const std::shared_ptr<ChatSharePreviewLoader> loader =
        ref.watch(chatSharePreviewLoaderProvider);
    const std::shared_ptr<Clock> clock = ref.watch(clockProvider);
    if (!loader)
        co_return std::nullopt;

    CancellationToken cancel;
    ref.onDispose([cancel]() mutable { cancel.cancel(); });
    auto pending = loader->load(token, cancel);
    try {
        // The limit runs from the call, not from the start of the request: after 3 seconds in the
        // queue, 2 are left.
        auto preview = co_await withTimeout(std::move(pending), kChatSharePreviewTimeLimit, *clock);
        co_return preview;
    } catch (const TimeoutException &) {
        // Ends the abandoned load as timed out; the card then gets nothing.
        cancel.timeOut();
    }
    co_return std::nullopt;
}

} // namespace orvat

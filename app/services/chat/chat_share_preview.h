#pragma once

#include "app/api/chat/chat_share_preview_repository.h"
#include "app/models/chat/chat_share_preview.h"
#include "app/models/chat/chat_share_reference.h"
#include "framework/async/cancellation_token.h"
#include "framework/state/provider.h"
#include "preview_request_queue.h"

#include <chrono>
#include <memory>
#include <optional>

namespace orvat {

// The share-link cards of one account: at most three requests at a time,
// the rest waiting in order. A failed or cancelled load gives nothing.
class ChatSharePreviewLoader
{
public:
    static constexpr int maxInFlight = 3;

    explicit ChatSharePreviewLoader(std::shared_ptr<ChatSharePreviewRepository> repository);

    QCoro::Task<std::optional<ChatSharePreview>> load(QString token, CancellationToken cancel);

    int inFlight() const { return m_queue.inFlight(); }
    int waiting() const { return m_queue.waiting(); }

private:
    PreviewRequestQueue<ChatSharePreview> m_queue;
};

// One loader per signed-in session (account and sign-in); none when signed out.
std::shared_ptr<ChatSharePreviewLoader> makeChatSharePreviewLoader(Ref &ref);
inline const Provider<std::shared_ptr<ChatSharePreviewLoader>>
    chatSharePreviewLoaderProvider(makeChatSharePreviewLoader);

// How long one card may take, waiting included.
inline constexpr std::chrono::milliseconds kChatSharePreviewTimeLimit{5000};

// The card of a share token while a screen shows it: nothing when signed out,
// for a malformed token, on failure or after 5 seconds. The load is cancelled
// when the last screen stops watching; a new sign-in loads it again.
QCoro::Task<std::optional<ChatSharePreview>> loadChatSharePreview(Ref ref, QString token);
inline const FutureProviderFamily<std::optional<ChatSharePreview>, QString>
    chatSharePreviewProvider(loadChatSharePreview, AutoDispose);

} // namespace orvat

#pragma once

#include "app/api/chat/web_page_preview_repository.h"
#include "framework/async/cancellation_token.h"
#include "framework/async/clock.h"
#include "framework/state/provider.h"
#include "preview_request_queue.h"

#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace orvat {

// Whether the service may be asked to preview `address`: not when it has a
// query or a fragment, a path word about signing in, paying, confirming or
// deleting, or a path segment that looks like a token (32 or more of [A-Za-z0-9_-]).
bool canPreviewWebPage(const QUrl &address);

// The web-page cards of one signed-in identity: at most 3 requests at a time
// and 32 waiting (a further request gives nothing at once), each given 6
// seconds before its request is cancelled. Every failure gives nothing.
class WebPagePreviewLoader
{
public:
    static constexpr int maxInFlight = 3;
    static constexpr int maxWaiting = 32;
    static constexpr std::chrono::milliseconds timeLimit{6000};

    WebPagePreviewLoader(std::shared_ptr<WebPagePreviewRepository> repository,
                         std::shared_ptr<Clock> clock);

    QCoro::Task<std::optional<WebPagePreview>> load(QString url, CancellationToken cancel);

    int inFlight() const { return m_queue.inFlight(); }
    int waiting() const { return m_queue.waiting(); }

private:
    PreviewRequestQueue<WebPagePreview> m_queue;
};

std::shared_ptr<WebPagePreviewLoader> makeWebPagePreviewLoader(Ref &ref);
inline const Provider<std::shared_ptr<WebPagePreviewLoader>>
    webPagePreviewLoaderProvider(makeWebPagePreviewLoader);

// The card of a link while a screen shows it: nothing when signed out, for a
// link longer than 2048 characters, one the chat would not open, one that may
// not be previewed, or on any failure. The load is cancelled when the last
// screen stops watching; a new sign-in loads it again.
QCoro::Task<std::optional<WebPagePreview>> loadWebPagePreview(Ref ref, QString link);
inline const FutureProviderFamily<std::optional<WebPagePreview>, QString>
    webPagePreviewProvider(loadWebPagePreview, AutoDispose);

} // namespace orvat

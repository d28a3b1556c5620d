/*
 * Decides which links may be previewed and loads their cards under a queue limit and a time limit.
 * loadWebPagePreview() checks the session and the link, then passes it to the loader of the
 * current identity. The loader's queue runs loadWithin(), which turns a timeout into an empty
 * result. One cancellation token per watched link ties its disposal to its request, whether that
 * is still queued or already running.
 */
#include "web_page_preview.h"

#include "app/core/platform/platform_providers.h"
#include "app/session/session_store.h"
#include "app/utils/chat_message_links.h"
#include "framework/async/with_timeout.h"

#include <QRegularExpression>
#include <tuple>

namespace orvat {

namespace {
constexpr qsizetype kLongestLink = 2048;

using SessionKey = std::tuple<QString, bool, qint64>;

// Changes to other session fields leave this key equal.
SessionKey sessionKeyOf(const SessionState &state)
{
    return {state.userId.value_or(QString()), state.isAuthenticated(), state.generation};
}

// The time limit starts when the queue runs the request, so time spent waiting for a slot does not
// count.
QCoro::Task<std::optional<WebPagePreview>>
loadWithin(std::shared_ptr<WebPagePreviewRepository> repository, std::shared_ptr<Clock> clock,
           QString url, CancellationToken cancel)
{
    auto pending = repository->load(std::move(url), cancel);
    try {
        auto preview =
            co_await withTimeout(std::move(pending), WebPagePreviewLoader::timeLimit, *clock);
        co_return preview;
    } catch (const TimeoutException &) {
        // Ends the HTTP request too.
        cancel.timeOut();
    }
    co_return std::nullopt;
}
} // namespace

bool canPreviewWebPage(const QUrl &address)
{
    // A word counts only between separators or at an end of the path: "/user/reset-password" is
    // refused, while "/authors" passes because "auth" is followed by a letter.
    static const QRegularExpression sensitiveWord(
        QStringLiteral("(^|[/._-])(login|signin|signup|auth|oauth2?|callback|password|reset|"
                       "payments?|pay|checkout|activate|verify|confirm|unsubscribe|logout|delete|"
                       "accept|invite)([/._-]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tokenSegment(QStringLiteral("/[A-Za-z0-9_-]{32,}(/|$)"));
    if (address.hasQuery() || address.hasFragment())
        return false;
    const QString path = address.path(QUrl::FullyEncoded);
    return !sensitiveWord.match(path).hasMatch() && !tokenSegment.match(path).hasMatch();
}

WebPagePreviewLoader::WebPagePreviewLoader(std::shared_ptr<WebPagePreviewRepository> repository,
                                           std::shared_ptr<Clock> clock)
    : m_queue(
          [repository, clock](QString url, CancellationToken cancel) {
              return loadWithin(repository, clock, std::move(url), std::move(cancel));
          },
          {maxInFlight, maxWaiting})
{}

QCoro::Task<std::optional<WebPagePreview>> WebPagePreviewLoader::load(QString url,
                                                                      CancellationToken cancel)
{
    return m_queue.load(std::move(url), std::move(cancel));
}

std::shared_ptr<WebPagePreviewLoader> makeWebPagePreviewLoader(Ref &ref)
{
    // Watched only for its changes: a new identity gets a new loader with an empty queue.
    ref.watch(sessionIdentityProvider);
    return std::make_shared<WebPagePreviewLoader>(ref.watch(webPagePreviewRepositoryProvider),
                                                  ref.watch(clockProvider));
}

QCoro::Task<std::optional<WebPagePreview>> loadWebPagePreview(Ref ref, QString link)
{
    // Rebuilt, and so reloaded, by every change of account or sign-in.
    const bool authenticated = std::get<1>(ref.watch(sessionStoreProvider.select(sessionKeyOf)));
    if (!authenticated || link.size() > kLongestLink || !chatWebUri(link))
        co_return std::nullopt;
    // The text as written, not the address the chat would make of it.
    if (!canPreviewWebPage(QUrl(link)))
        co_return std::nullopt;
    // This local pointer keeps the queue alive across the co_await, even if the provider drops its
    // loader meanwhile.
    const std::shared_ptr<WebPagePreviewLoader> loader = ref.watch(webPagePreviewLoaderProvider);

    CancellationToken cancel;
    // Registered before the load starts, so disposal can cancel it at any stage.
    ref.onDispose([cancel]() mutable { cancel.cancel(); });
    auto pending = loader->load(link, cancel);
    auto preview = co_await std::move(pending);
    co_return preview;
}

} // namespace orvat

/*
 * Lets a caller proceed at once unless a remote update for its scope is still unaccepted, in which
 * case the update page is pushed and awaited. The answer is then read again from the same state,
 * so closing the page without accepting yields false.
 */
#include "ensure_remote_legal_scope.h"

#include "app/components/navigation/pushed_page_route.h"
#include "app/services/legal/legal_runtime_provider.h"
#include "framework/widgets/provider_scope.h"
#include "remote_legal_update_page.h"

#include <QPointer>

namespace orvat {

QCoro::Task<bool> ensureRemoteLegalScope(QWidget *context, QString scope,
                                         std::shared_ptr<LegalRuntime> runtime)
{
    if (!runtime) {
        if (ProviderContainer *container = ProviderScope::containerOf(context))
            runtime = container->read(legalRuntimeProvider);
    }
    const auto state = runtime ? runtime->remoteState() : nullptr;
    // Without a runtime or remote state there is nothing to accept, so the scope passes.
    if (!state)
        co_return true;
    const auto update = state->forScope(scope);
    if (!update || state->accepted(*update))
        co_return true;

    auto *page = new RemoteLegalUpdatePage(state, *update, {});
    // Guarded, because the completion could be called after the page was destroyed.
    QPointer<QWidget> shown(page);
    page->setCompletion([shown] {
        if (shown)
            closePushedPage(shown);
    });
    // A "bootstrap" update cannot be dismissed with back; other scopes can be left unaccepted.
    const PushedPageBack back = update->scopeKey() == QLatin1String("bootstrap")
                                    ? PushedPageBack::Refused
                                    : PushedPageBack::Allowed;
    auto showing = pushPageOver(context, page, back);
    co_await std::move(showing);
    co_return state->accepted(*update);
}

} // namespace orvat

#include "pushed_page_route.h"

#include "app/components/common/overlay/orvat_overlay_context.h"
#include "framework/routing/overlay_layer.h"
#include "framework/routing/router.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

namespace {

QCoro::Task<std::any> awaitResult(QPointer<OverlayEntry> entry)
{
    if (!entry)
        co_return std::any();
    auto closing = entry->result();
    co_return co_await std::move(closing);
}

// A route page pushed from the pushed page (or from the page below it) is shown
// in front of it: the pushed page steps aside until its own page is on top
// again, and goes when that page leaves its navigator.
void stepAsideForRoutesAbove(OverlayEntry *entry, const QWidget *context)
{
    Router *router = Router::of(context);
    QWidget *origin = router ? router->topPage() : nullptr;
    if (!origin)
        return;
    QPointer<QWidget> base(origin);
    QObject::connect(router, &Router::locationChanged, entry, [entry, router, base] {
        if (base)
            entry->setSuspended(router->topPage() != base);
    });
    QObject::connect(origin, &QObject::destroyed, entry, [entry] { entry->dismiss(); });
}

QCoro::Task<> awaitClosed(QCoro::Task<std::any> result)
{
    co_await std::move(result);
}

} // namespace

QCoro::Task<> pushPageOver(QWidget *context, QWidget *page, PushedPageBack back)
{
    return awaitClosed(pushPageForResult(context, page, back));
}

QCoro::Task<std::any> pushPageForResult(QWidget *context, QWidget *page, PushedPageBack back)
{
    OverlayLayer *layer = rootOverlayLayer(context);
    // Opened from the window itself (a menu, a shortcut): its application's layer.
    if (!layer && context)
        layer = context->window()->findChild<OverlayLayer *>();
    if (!layer) {
        delete page;
        return awaitResult(nullptr);
    }
    OverlayOptions options;
    options.barrier = OverlayBarrier::Modal;
    options.barrierColor = Qt::transparent;
    options.placement = OverlayPlacement::fill();
    options.cover = OverlayCover::Page;
    if (back == PushedPageBack::Allowed)
        options.dismissOn = DismissTrigger::BackAction;
    QPointer<OverlayEntry> entry = layer->insert(page, options);
    stepAsideForRoutesAbove(entry, context);
    return awaitResult(entry);
}

bool closePushedPage(QWidget *widget, std::any result)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        OverlayLayer *layer = OverlayLayer::of(w);
        if (!layer)
            return false;
        for (OverlayEntry *entry : layer->entries()) {
            QWidget *content = entry->content();
            if (content && (content == widget || content->isAncestorOf(widget))) {
                entry->dismiss(std::move(result));
                return true;
            }
        }
        // An entry of an outer layer may hold the layer's host.
        w = layer->host();
    }
    return false;
}

} // namespace orvat

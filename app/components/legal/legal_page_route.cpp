/*
 * Shows a page as an entry of an overlay layer and closes it again from any widget inside it.
 * Pushing hands the page to the layer and returns a task that finishes with the entry's result;
 * closing searches outwards from the widget for the entry that contains it.
 */
#include "legal_page_route.h"

#include "app/components/common/overlay/orvat_overlay_context.h"
#include "framework/routing/overlay_layer.h"

#include <QPointer>
#include <QWidget>

namespace orvat {

namespace {

QCoro::Task<> awaitClosed(QPointer<OverlayEntry> entry)
{
    if (!entry)
        co_return;
    auto closing = entry->result();
    co_await std::move(closing);
}

} // namespace

QCoro::Task<> pushLegalPage(QWidget *context, QWidget *page, LegalPageBack back)
{
    OverlayLayer *layer = rootOverlayLayer(context);
    // Opened from the window itself (a menu, a shortcut): its application's layer.
    if (!layer && context)
        layer = context->window()->findChild<OverlayLayer *>();
    // The caller gives up the page in either case: with no layer to take it, it is deleted and the
    // returned task finishes at once.
    if (!layer) {
        delete page;
        return awaitClosed(nullptr);
    }
    OverlayOptions options;
    options.barrier = OverlayBarrier::Modal;
    options.barrierColor = Qt::transparent;
    options.placement = OverlayPlacement::fill();
    options.cover = OverlayCover::Page;
    if (back == LegalPageBack::Allowed)
        options.dismissOn = DismissTrigger::BackAction;
    QPointer<OverlayEntry> entry = layer->insert(page, options);
    return awaitClosed(entry);
}

bool closeLegalPage(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        OverlayLayer *layer = OverlayLayer::of(w);
        if (!layer)
            return false;
        // The entry's content may be the widget itself or one of its ancestors. Returning straight
        // after dismiss() keeps the loop from going on over the entries once one has been
        // dismissed.
        for (OverlayEntry *entry : layer->entries()) {
            QWidget *content = entry->content();
            if (content && (content == widget || content->isAncestorOf(widget))) {
                entry->dismiss();
                return true;
            }
        }
        // An entry of an outer layer may hold the layer's host.
        w = layer->host();
    }
    return false;
}

} // namespace orvat

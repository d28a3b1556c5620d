#include "orvat_toast.h"

#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "orvat_overlay_context.h"
#include "orvat_toast_host.h"
#include "orvat_toast_message.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace orvat {

namespace {

// A control as tall as this or less reads as a button; taller ones are whole
// cards to tap, which a toast may lie over.
constexpr int kControlHeight = 64;

// The visible buttons of the window `content` shows in, in `host`'s coordinates.
QList<QRect> buttonsUnder(const QWidget *content, const QWidget *host)
{
    QList<QRect> rects;
    const QWidget *window = host->window();
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->height() <= kControlHeight &&
            !content->isAncestorOf(button))
            // Through the screen: `host` need not hold the button (a page
            // leaving at sign-out is no longer under it).
            rects << QRect(host->mapFromGlobal(button->mapToGlobal(QPoint())), button->size());
    }
    return rects;
}

// The toast centred, or, where that would cover a button (the one the user
// just pressed, often), the nearest place up or down the area that covers none.
QRect clearOfButtons(const QRect &centred, const QWidget *content, const QWidget *host,
                     const QRect &area)
{
    if (!host)
        return centred;
    const QList<QRect> buttons = buttonsUnder(content, host);
    const auto clear = [&buttons](const QRect &rect) {
        return std::none_of(buttons.cbegin(), buttons.cend(),
                            [&rect](const QRect &button) { return button.intersects(rect); });
    };
    if (clear(centred))
        return centred;
    constexpr int step = 8;
    for (int offset = step; offset < area.height(); offset += step) {
        for (const int dy : {offset, -offset}) {
            const QRect moved = centred.translated(0, dy);
            if (area.contains(moved) && clear(moved))
                return moved;
        }
    }
    return centred;
}

} // namespace

namespace OrvatToast {

void show(const QWidget *context, const QString &message, std::optional<OrvatToastType> type,
          std::chrono::milliseconds duration)
{
    if (auto *presenter = OrvatToastPresenter::of(context))
        presenter->show(message, type, duration);
}

void activateSystemNotice(const QWidget *context)
{
    if (auto *presenter = OrvatToastPresenter::of(context))
        presenter->activateSystemNotice();
    else if (ProviderContainer *container = ProviderScope::containerOf(context))
        container->read(toastSystemNoticeProvider.notifier()).setState(true);
}

void clearSystemNotice(const QWidget *context)
{
    if (auto *presenter = OrvatToastPresenter::of(context))
        presenter->clearSystemNotice();
    else if (ProviderContainer *container = ProviderScope::containerOf(context))
        container->read(toastSystemNoticeProvider.notifier()).setState(false);
}

} // namespace OrvatToast

OrvatToastPresenter::OrvatToastPresenter(OverlayLayer *layer)
    : QObject(layer)
    , m_layer(layer)
{
    setObjectName(QStringLiteral("orvat-toast-presenter"));
}

OrvatToastPresenter *OrvatToastPresenter::of(const QWidget *context)
{
    OrvatToastHost *host = OrvatToastHost::around(context);
    OverlayLayer *layer = host ? host->layer() : rootOverlayLayer(context);
    if (!layer)
        return nullptr;
    if (auto *presenter =
            layer->findChild<OrvatToastPresenter *>(QString(), Qt::FindDirectChildrenOnly))
        return presenter;
    return new OrvatToastPresenter(layer);
}

OrvatToastMessage *OrvatToastPresenter::show(const QString &message,
                                             std::optional<OrvatToastType> type,
                                             std::chrono::milliseconds duration)
{
    if (isSystemNoticeActive() || !m_layer)
        return nullptr;
    removeCurrent();

    // The entry is known only after the insert; the toast's timer may fire
    // late (a replaced toast's, before its deletion), so it removes the entry
    // only while that entry is still the current one.
    auto entryOfToast = std::make_shared<QPointer<OverlayEntry>>();
    QPointer<OrvatToastPresenter> self(this);
    auto onDismiss = [self, entryOfToast] {
        if (!self || !*entryOfToast || self->m_current != *entryOfToast)
            return;
        self->removeCurrent();
    };
    auto *toast = new OrvatToastMessage(message, type.value_or(inferOrvatToastType(message)),
                                        duration, overlayClock(m_layer), std::move(onDismiss));

    OverlayOptions options = OverlayOptions::notice();
    options.placement = OverlayPlacement(
        [host = QPointer<QWidget>(m_layer->host())](const QRect &area, const QWidget *content) {
            return clearOfButtons(static_cast<const OrvatToastMessage *>(content)->placeIn(area),
                                  content, host, area);
        });
    *entryOfToast = m_layer->insert(toast, options);
    m_current = *entryOfToast;
    return toast;
}

void OrvatToastPresenter::dismiss(const OrvatToastMessage *toast)
{
    if (toast && currentToast() == toast)
        removeCurrent();
}

void OrvatToastPresenter::activateSystemNotice()
{
    if (ProviderContainer *container = ProviderScope::containerOf(m_layer))
        container->read(toastSystemNoticeProvider.notifier()).setState(true);
    removeCurrent();
}

void OrvatToastPresenter::clearSystemNotice()
{
    if (ProviderContainer *container = ProviderScope::containerOf(m_layer))
        container->read(toastSystemNoticeProvider.notifier()).setState(false);
}

bool OrvatToastPresenter::isSystemNoticeActive() const
{
    ProviderContainer *container = ProviderScope::containerOf(m_layer);
    return container && container->read(toastSystemNoticeProvider);
}

OrvatToastMessage *OrvatToastPresenter::currentToast() const
{
    if (!m_current || m_current->isDismissed())
        return nullptr;
    return static_cast<OrvatToastMessage *>(m_current->content());
}

void OrvatToastPresenter::removeCurrent()
{
    QPointer<OverlayEntry> current = m_current;
    m_current = nullptr;
    if (current)
        current->dismiss();
}

} // namespace orvat

#include "orvat_toast.h"

#include "framework/routing/overlay_layer.h"
#include "framework/widgets/provider_scope.h"
#include "orvat_overlay_context.h"
#include "orvat_toast_host.h"
#include "orvat_toast_message.h"

#include <QWidget>

namespace orvat {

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
    options.placement = OverlayPlacement([](const QRect &area, const QWidget *content) {
        return static_cast<const OrvatToastMessage *>(content)->placeIn(area);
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

#include "primary_offline_notice.h"

#include "app/services/offline/primary_page_cache_provider.h"
#include "framework/widgets/provider_scope.h"

namespace orvat {

PrimaryOfflineNotice::PrimaryOfflineNotice(QString section, QString view, QWidget *parent)
    : ConsumerWidget(parent)
    , m_section(std::move(section))
    , m_view(std::move(view))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PrimaryOfflineNotice::setView(QString view)
{
    if (view == m_view)
        return;
    m_view = std::move(view);
    announce();
}

void PrimaryOfflineNotice::rebuild()
{
    // Built before it was placed in the page: the first show builds it again.
    if (!ProviderScope::containerOf(this))
        return;
    watch(primaryPageCacheProvider);
    announce();
}

void PrimaryOfflineNotice::showEvent(QShowEvent *event)
{
    ConsumerWidget::showEvent(event);
    watcher().updateNow();
}

void PrimaryOfflineNotice::announce()
{
    // A sub-view that is not on screen says nothing.
    if (!isVisible())
        return;
    if (const auto cache = read(primaryPageCacheProvider))
        cache->showView(m_section, m_view.isEmpty() ? m_section : m_view);
}

} // namespace orvat

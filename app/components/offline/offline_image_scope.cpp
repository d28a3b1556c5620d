/*
 * Wraps one child widget and keeps a degraded flag that can be read in two ways: isDegraded()
 * walks up the parents from a given widget, and publish() copies the flag into the provider
 * container found from the scope. setDegraded() acts only on a change; re-parenting and
 * destruction publish as well, but only while the flag is set.
 */
#include "offline_image_scope.h"

#include "app/components/common/image/offline_image_degraded.h"
#include "framework/widgets/provider_scope.h"

#include <QEvent>
#include <QVBoxLayout>

namespace orvat {

OfflineImageScope::OfflineImageScope(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

OfflineImageScope::~OfflineImageScope()
{
    // Images elsewhere must not stay degraded after the scope is gone.
    if (m_degraded)
        publish(false);
}

void OfflineImageScope::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    // Deleting the old child also takes it out of the layout, so the scope holds one child at a
    // time.
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void OfflineImageScope::setDegraded(bool degraded)
{
    if (m_degraded == degraded)
        return;
    m_degraded = degraded;
    publish(degraded);
    emit degradedChanged(degraded);
}

bool OfflineImageScope::isDegraded(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (const auto *scope = qobject_cast<const OfflineImageScope *>(w))
            return scope->degraded();
    }
    return false;
}

bool OfflineImageScope::event(QEvent *event)
{
    // A scope placed into a provider scope after its flag was set publishes it there.
    if (event->type() == QEvent::ParentChange && m_degraded)
        publish(true);
    return QWidget::event(event);
}

void OfflineImageScope::publish(bool degraded)
{
    // Outside a provider scope this does nothing; the parent-change handler makes up for it later.
    if (ProviderContainer *container = ProviderScope::containerOf(this))
        container->read(offlineImageDegradedProvider.notifier()).setState(degraded);
}

} // namespace orvat

#include "provider_watcher.h"

#include "framework/logging/exception_log_text.h"
#include "framework/logging/logger.h"
#include "framework/widgets/provider_scope.h"

#include <QMetaObject>

namespace orvat {

ProviderWatcher::ProviderWatcher(QWidget *owner, std::function<void()> update)
    : m_owner(owner)
    , m_update(std::move(update))
    , m_context(std::make_unique<QObject>())
{}

ProviderWatcher::~ProviderWatcher() = default;

ProviderContainer &ProviderWatcher::container()
{
    if (!m_container)
        m_container = ProviderScope::containerOf(m_owner);
    if (!m_container)
        throw std::logic_error("widget watches providers outside any ProviderScope");
    return *m_container;
}

void ProviderWatcher::scheduleUpdate()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
            if (m_scheduled)
                updateNow();
        },
        Qt::QueuedConnection);
}

void ProviderWatcher::updateNow()
{
    m_scheduled = false;
    const quint64 generation = ++m_generation;
    try {
        m_update();
    } catch (const std::exception &e) {
        // Keep every subscription: the failing provider's next change retries.
        Logger().log(QStringLiteral("orvat.widgets"),
                     QStringLiteral("update_failed error=%1").arg(exceptionLogText(e)));
        return;
    }
    std::erase_if(m_watches, [generation](const Watch &w) { return w.generation != generation; });
}

} // namespace orvat

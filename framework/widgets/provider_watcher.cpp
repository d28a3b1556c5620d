#include "provider_watcher.h"

#include "framework/logging/exception_log_text.h"
#include "framework/logging/logger.h"
#include "framework/widgets/provider_scope.h"

#include <QEvent>
#include <QMetaObject>

namespace orvat {

// Watches the owner and every widget above it for a new parent: any of them
// may be the one that is put into a scope. Once the owner is in one, the
// update is scheduled; until then each move adds the new widgets above it.
class ProviderWatcher::ScopeWait : public QObject
{
public:
    explicit ScopeWait(ProviderWatcher *watcher)
        : m_watcher(watcher)
    {}
    ~ScopeWait() override { release(); }

    void watchChainOf(QWidget *owner)
    {
        // Widgets already watched stay so (none is taken off during its own event).
        for (QWidget *w = owner; w; w = w->parentWidget()) {
            if (m_chain.contains(w))
                continue;
            w->installEventFilter(this);
            m_chain << w;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange && m_watcher->m_owner) {
            if (ProviderScope::containerOf(m_watcher->m_owner)) {
                release();
                m_watcher->scheduleUpdate();
            } else {
                watchChainOf(m_watcher->m_owner);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void release()
    {
        for (const QPointer<QWidget> &w : std::as_const(m_chain)) {
            if (w)
                w->removeEventFilter(this);
        }
        m_chain.clear();
    }

    ProviderWatcher *m_watcher;
    QList<QPointer<QWidget>> m_chain;
};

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
    if (!m_container && !ProviderScope::containerOf(m_owner)) {
        // Not done: the update runs once the owner is in a scope.
        if (!m_scopeWait)
            m_scopeWait = std::make_unique<ScopeWait>(this);
        m_scopeWait->watchChainOf(m_owner);
        return;
    }
    m_scopeWait.reset();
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

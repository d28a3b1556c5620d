/*
 * Ties a container to a widget subtree: lookups climb the QObject parents to the nearest scope, so
 * an inner scope hides an outer one.
 */
#include "provider_scope.h"

#include <QVBoxLayout>

namespace orvat {

// m_owned is declared before m_container, so it is already filled when its pointer is taken.
ProviderScope::ProviderScope(std::vector<Override> overrides, QWidget *parent)
    : QWidget(parent)
    , m_owned(std::make_unique<ProviderContainer>(std::move(overrides)))
    , m_container(m_owned.get())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ProviderScope::ProviderScope(ProviderContainer &shared, QWidget *parent)
    : QWidget(parent)
    , m_container(&shared)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ProviderScope::~ProviderScope()
{
    // Children first: their watchers unsubscribe from a container that still exists.
    while (!children().isEmpty())
        delete children().constFirst();
}

void ProviderScope::setChild(QWidget *child)
{
    // Without this check, passing the current child again would delete it and then add the
    // dangling pointer to the layout.
    if (m_child == child)
        return;
    delete m_child;
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

ProviderContainer *ProviderScope::containerOf(const QObject *object)
{
    // Starts at the object itself, so a scope yields its own container.
    for (const QObject *o = object; o; o = o->parent()) {
        if (const auto *scope = qobject_cast<const ProviderScope *>(o))
            return scope->m_container;
    }
    return nullptr;
}

} // namespace orvat

/*
 * Keeps widget factories by view type and gives each view it creates the next number as its id.
 */
#include "platform_view_registry.h"

namespace orvat {

PlatformViewRegistry::PlatformViewRegistry(QObject *parent)
    : QObject(parent)
{}

void PlatformViewRegistry::registerViewFactory(const QString &viewType, Factory factory)
{
    // A second factory for the same type replaces the first.
    m_factories.insert(viewType, std::move(factory));
}

bool PlatformViewRegistry::hasViewFactory(const QString &viewType) const
{
    return m_factories.contains(viewType);
}

PlatformViewRegistry::View PlatformViewRegistry::createView(const QString &viewType,
                                                            const QVariant &arguments)
{
    const auto it = m_factories.constFind(viewType);
    if (it == m_factories.constEnd())
        return {};
    // Taken only once a factory is found, so an unknown type uses up no number and returns id 0.
    const int id = m_nextId++;
    return {it.value()(id, arguments), id};
}

} // namespace orvat

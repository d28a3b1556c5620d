/*
 * Read-only queries over one navigator's page records, and the lookup that leads from a widget
 * back to its navigator. Records run bottom first, so the last one is the top page.
 */
#include "navigator_stack.h"

#include "page_record.h"

namespace orvat {

NavigatorStack::NavigatorStack(Router *router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{}

NavigatorStack::~NavigatorStack() = default;

Router *NavigatorStack::router() const
{
    return m_router;
}

QWidget *NavigatorStack::topPage() const
{
    return m_records.empty() ? nullptr : m_records.back()->widget.data();
}

QList<QWidget *> NavigatorStack::pages() const
{
    QList<QWidget *> result;
    for (const auto &record : m_records) {
        // A record whose widget is null is skipped, so this list can be shorter than locations().
        if (record->widget)
            result << record->widget.data();
    }
    return result;
}

QStringList NavigatorStack::locations() const
{
    QStringList result;
    for (const auto &record : m_records)
        result << record->state.uri;
    return result;
}

NavigatorStack *NavigatorStack::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The nearest ancestor carrying the property wins, so a widget in a shell branch finds the
        // branch's navigator before the outer one.
        const QVariant value = w->property(kNavigatorProperty);
        if (value.isValid())
            return value.value<QPointer<NavigatorStack>>();
    }
    return nullptr;
}

} // namespace orvat

/*
 * Ties a part without a QObject to its owner widget, which supplies the window, the parent
 * interface and the origin for screen coordinates.
 */
#include "accessible_part.h"

#include <QWindow>

namespace orvat {

QWindow *AccessiblePart::window() const
{
    return m_owner && m_owner->window() ? m_owner->window()->windowHandle() : nullptr;
}

QAccessibleInterface *AccessiblePart::parent() const
{
    return QAccessible::queryAccessibleInterface(m_owner.data());
}

void *AccessiblePart::interface_cast(QAccessible::InterfaceType type)
{
    // The cast selects the second base class, whose address differs from that of the first.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                : nullptr;
}

QRect AccessiblePart::onScreen(const QRect &local, const QWidget *within) const
{
    const QWidget *base = within ? within : m_owner.data();
    if (!base || local.isNull())
        return {};
    return QRect(base->mapToGlobal(local.topLeft()), local.size());
}

} // namespace orvat
